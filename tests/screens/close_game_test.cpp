// End to end: the player closes the game window, the quit question comes up
// over the dimmed scene in the presented frame, and the answer is carried
// out: yes by a click ends the program, the cancel key keeps it running.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "graphics/device.h"
#include "platform/registry.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// The test game with the dialog's images, the Dialog setting on and no fade.
static void install_dialog_game(const char *name)
{
    std::string dir = make_test_game(name);
    pack_chip_archive(dir, yesno_files());
    install_test_game(dir);
    enable_dialog_without_fades();
}

TEST(CloseGame, YesByClickEndsTheProgram)
{
    install_dialog_game("close-yes");
    ASSERT_TRUE(start_game());
    run_game_frames(3);
    request_window_close();
    run_game_frames(3);
    ASSERT_TRUE(game_running());
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(presented_pixel(200, 190), xrgb(YESNO_BASE_COLOUR));
    EXPECT_EQ(presented_pixel(300, 370), xrgb(YESNO_YES_COLOUR));
    EXPECT_EQ(presented_pixel(100, 100), 0u); // the black scene around it

    // The cursor over yes selects it; the click answers.
    move_mouse(300, 370);
    run_game_frames(2);
    EXPECT_EQ(yesno_dialog.selection, YESNO_YES);
    EXPECT_EQ(presented_pixel(300, 370), xrgb(YESNO_YES_SELECTED_COLOUR));
    press_mouse_button(1, 300, 370);
    release_mouse_button(1, 300, 370);
    run_game_frames(5);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(game_exit_code(), 0);
}

TEST(CloseGame, CancelKeyKeepsThePlayerInTheGame)
{
    install_dialog_game("close-cancel");
    ASSERT_TRUE(start_game());
    run_game_frames(2);
    request_window_close();
    run_game_frames(3);
    ASSERT_TRUE(yesno_dialog.open);
    press_key(SDL_SCANCODE_SPACE);
    run_game_frames(1);
    release_key(SDL_SCANCODE_SPACE);
    run_game_frames(3);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(yesno_visible());
    EXPECT_EQ(presented_pixel(200, 190), 0u);
    // A second close asks again.
    request_window_close();
    run_game_frames(3);
    EXPECT_TRUE(yesno_dialog.open);
    EXPECT_EQ(stop_game(), 0);
}
