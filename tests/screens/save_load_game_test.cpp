// End to end: a story message waits; the save screen opened with F2 saves
// into a slot by a click, the load screen opened with F3 loads it back after
// its question, F8 writes a quick slot, and /l starts the game from a slot.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sys/stat.h>

#include "common/script_vars.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/yesno_dialog.h"
#include "script/script_file.h"
#include "shell/config.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

static const char *story = "    var 1 5 0 3\n"
                           "    message 1 0 15 \"hello\"\n"
                           "idle:\n"
                           "    yield\n"
                           "    jump idle\n";

static void install_save_game(const char *name)
{
    std::string dir = make_test_game(name, story);
    auto files = save_load_files();
    for (auto &f : yesno_files())
        files.push_back(f);
    pack_chip_archive(dir, files);
    install_test_game(dir);
    enable_dialog_without_fades();
}

static void tap_key(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
    run_game_frames(2);
}

static void click_at(int button, int x, int y)
{
    move_mouse(x, y);
    run_game_frames(2);
    press_mouse_button(button, x, y);
    run_game_frames(1);
    release_mouse_button(button, x, y);
    run_game_frames(2);
}

TEST(SaveLoadGame, SaveByClickThenLoadItBack)
{
    install_save_game("save-load-game");
    ASSERT_TRUE(start_game());
    run_game_frames(5);
    ASSERT_TRUE(message_state.waiting);
    EXPECT_EQ(script_vars[5], 3);

    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    int x, y;
    slot_item_point(0, &x, &y);
    move_mouse(x, y);
    run_game_frames(2);
    EXPECT_EQ(save_load_screen.hovered_id, 1);
    EXPECT_EQ(presented_pixel(x, y), xrgb(SL_SHEET_HOVERED));
    click_at(1, x, y);
    ASSERT_TRUE(slot_file_exists(1, 0));
    std::string bytes = read_test_file(slot_file_path(1, 0));
    EXPECT_EQ(bytes.substr(0, 4), "GUXF"); // with the scene's thumbnail
    // Back to the story with a right click.
    click_at(3, 400, 300);
    EXPECT_FALSE(save_load_screen.open);
    run_game_frames(2);

    script_vars[5] = 9;
    tap_key(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    click_at(1, x, y);
    ASSERT_TRUE(yesno_dialog.open);
    run_game_frames(20); // the cursor's move to the dialog ends first
    click_at(1, 300, 370); // yes
    run_game_frames(3);
    EXPECT_FALSE(load_screen_open);
    EXPECT_EQ(script_vars[5], 3);
    EXPECT_TRUE(message_state.waiting);

    // F8: a quick save into slot 101.
    tap_key(SDL_SCANCODE_F8);
    EXPECT_TRUE(slot_file_exists(101, 0));
    EXPECT_EQ(save_load_screen.quick_saved, 1);
    EXPECT_EQ(stop_game(), 0);

    // The saved slot starts a new run with /l; the system file kept it all.
    script_vars[5] = 0;
    ASSERT_TRUE(start_game({"/lsave001.sorvaneSave-Varnholt"}));
    EXPECT_EQ(script_vars[5], 3);
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(save_load_screen.page, 9); // the quick slot is the newest
    EXPECT_EQ(stop_game(), 0);
}
