// The yes/no dialog in the real program, headless on the virtual clock, with
// every pass's presented frame checked against the same pass redrawn whole:
// the still dialog is copied onto the frame from a picture made once, which
// must follow the hovered button, the keys, the screen under it and its
// fades exactly as drawing it again would (over the story, the load screen
// with a slot's thumbnail and the shortcut menu).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>

#include "platform/files.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "tests/support/full_redraw.h"
#include "tests/support/game_driver.h"
#include "tests/support/seam_play.h"
#include "tests/support/test_support.h"

namespace {

// The places of the demo's screens (tools/demo-images/system_screens.cpp).
enum {
    SLOT_X = 32 + 300, SLOT_Y = 102 + 60, // inside item 1's cell
    SLOT_TIME = 1700000000,
    YES_X = YESNO_X + 129, YES_Y = YESNO_Y + 184,
    NO_X = YESNO_X + 289, NO_Y = YESNO_Y + 184,
    // The shortcut menu's "title" item.
    TITLE_ITEM_X = 168 + 158 + 74, TITLE_ITEM_Y = 316 + 24,
    SETTLE = 40,
};

// The window at the bottom and the confirmations on.
void start_demo()
{
    install_test_game(SORVANE_BINARY_DIR "/game");
    write_seam_settings();
    ASSERT_TRUE(start_game());
}

void tap(const PassRunner &pass, int scancode)
{
    press_key(scancode);
    pass(1);
    release_key(scancode);
    pass(SETTLE);
}

void click(const PassRunner &pass, int button, int x, int y)
{
    move_mouse(x, y);
    pass(2);
    press_mouse_button(button, x, y);
    pass(1);
    release_mouse_button(button, x, y);
    pass(SETTLE);
}

// The file of slot 1 as the save screen writes it over the story, kept in
// the test's folder with its time set to SLOT_TIME (the load screen shows
// the time, which would differ between plays saved at other minutes).
std::string save_slot_once()
{
    start_demo();
    run_game_frames(150);
    press_key(SDL_SCANCODE_F2);
    run_game_frames(SETTLE);
    release_key(SDL_SCANCODE_F2);
    move_mouse(SLOT_X, SLOT_Y);
    run_game_frames(2);
    press_mouse_button(1, SLOT_X, SLOT_Y);
    run_game_frames(1);
    release_mouse_button(1, SLOT_X, SLOT_Y);
    run_game_frames(SETTLE);
    char path[300];
    std::string slot, kept = make_test_folder("dialog-passes") + "/slot1";
    EXPECT_TRUE(make_slot_path(1, 0, path, sizeof path));
    EXPECT_TRUE(resolve_game_path(path, &slot));
    stop_game();
    EXPECT_EQ(system(("cp '" + slot + "' '" + kept + "'").c_str()), 0);
    const timeval times[2] = {{SLOT_TIME, 0}, {SLOT_TIME, 0}};
    EXPECT_EQ(utimes(kept.c_str(), times), 0);
    return kept;
}

// Puts the kept slot file into the running game's save folder as slot 1,
// with its time.
void put_saved_slot(const std::string &kept)
{
    char path[300];
    std::string folder;
    ASSERT_TRUE(make_slot_path(1, 0, path, sizeof path));
    ASSERT_TRUE(resolve_game_path(save_folder, &folder));
    const char *name = strrchr(path, '\\');
    ASSERT_EQ(system(("cp -p '" + kept + "' '" + folder + "/" + (name ? name + 1 : path) + "'").c_str()), 0);
}

// The open dialog's buttons hovered in turn, then left; the keys step the
// selection; each look held for a few still passes.
void hover_around(const PassRunner &pass)
{
    const int stops[][2] = {{YES_X, YES_Y}, {NO_X, NO_Y}, {YES_X, YES_Y}, {YES_X + 3, YES_Y + 2}, {400, 560}};
    for (const auto &at : stops) {
        move_mouse(at[0], at[1]);
        pass(6);
    }
    for (int key : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN}) {
        press_key(key);
        pass(1);
        release_key(key);
        pass(6);
    }
}

} // namespace

TEST(DemoDialogPasses, TheStillDialogShowsWhatDrawingItAgainShows)
{
    const std::string saved = save_slot_once();
    int over_story = 0, over_load_screen = 0, over_menu = 0;
    EXPECT_TRUE(passes_match_full_redraws([&](const PassRunner &pass) {
        start_demo();
        put_saved_slot(saved);
        pass(150);
        tap(pass, SDL_SCANCODE_RETURN);
        pass(100);

        // The window's close asks over the story: hovered about, then no
        // (the dialog fades out and the story shows again).
        request_window_close();
        pass(SETTLE);
        over_story = yesno_dialog.open;
        hover_around(pass);
        click(pass, 1, NO_X, NO_Y);

        // Over the load screen: the saved slot's question (its thumbnail
        // and time under the dialog), hovered about and cancelled by a right
        // click.
        tap(pass, SDL_SCANCODE_F3);
        click(pass, 1, SLOT_X, SLOT_Y);
        over_load_screen = load_screen_open && yesno_dialog.open;
        hover_around(pass);
        click(pass, 3, 400, 300);
        click(pass, 3, 400, 300);

        // Over the shortcut menu: the title question, cancelled.
        tap(pass, SDL_SCANCODE_F12);
        click(pass, 1, TITLE_ITEM_X, TITLE_ITEM_Y);
        over_menu = shortcut_menu_open && yesno_dialog.open;
        hover_around(pass);
        click(pass, 3, 400, 300);
    }));
    EXPECT_TRUE(over_story);
    EXPECT_TRUE(over_load_screen);
    EXPECT_TRUE(over_menu);
}
