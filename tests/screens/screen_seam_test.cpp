// End to end: a system screen opened over the play and closed again without
// a change leaves the play as if it had never been opened. Each scene is
// played twice from a new start on the virtual clock: once straight on, once
// with a screen opened at the same state and closed. The game's clock stands
// still while the screen is up, so the frames after its closing fade are
// those of the straight play at the same game time, the mixed sound holds
// the same tones, and a slot saved then keeps the same game.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/display_scaler.h"
#include "shell/program.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/effect_scene.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/seam_play.h"
#include "tests/support/test_support.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"

namespace {

// The message's request to draw its window afresh in a slot file: the scene
// composed again as a screen closes asks it, and the next message takes it.
enum : size_t { SLOT_FULL_REDRAW_AT = 4 + 17 + 4 + 228 + 4 + 12 * 4 };

// One pass, noting when the game's clock is given back.
struct ScreenRun {
    uint32_t paused_at = 0, resumed_at = 0;
};
ScreenRun screen_run;

void run_passes(int n)
{
    for (int i = 0; i < n; i++) {
        int was_paused = clock_pause.paused;
        uint32_t pass_start = get_clock_ms();
        run_game_frames(1);
        if (!was_paused && clock_pause.paused && !screen_run.paused_at)
            screen_run.paused_at = clock_pause.paused_at;
        if (was_paused && !clock_pause.paused)
            screen_run.resumed_at = pass_start;
    }
}

// Where the cursor rests in both plays: over nothing of the scene or of a
// screen.
enum { REST_X = 4, REST_Y = 4 };

// A key tapped, and the screen it opened shown.
void tap_key(int scancode)
{
    press_key(scancode);
    run_passes(1);
    release_key(scancode);
    run_passes(40);
}

// A right click, and the passes until the screen's closing fade is over and
// the game's clock runs again.
void right_click()
{
    move_mouse(REST_X, REST_Y);
    run_passes(2);
    press_mouse_button(3, REST_X, REST_Y);
    run_passes(1);
    release_mouse_button(3, REST_X, REST_Y);
    for (int n = 0; n < 60 && (clock_pause.paused || transition_state.active || yesno_visible() || menu_closing); n++)
        run_passes(1);
}

// The screens, each opened by its key and left by a right click.
void open_and_close(int key, int *open)
{
    tap_key(key);
    EXPECT_TRUE(*open) << "the screen opens";
    right_click();
    EXPECT_FALSE(*open) << "the screen closes";
}
void config_screen_opened() { open_and_close(SDL_SCANCODE_F1, &config_screen.open); }
void backlog_opened() { open_and_close(SDL_SCANCODE_PAGEUP, &backlog.open); }
// The backlog's link leads into the glossary's detail; a right click goes
// back to the glossary's list, another back to the play.
void glossary_opened()
{
    tap_key(SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(backlog.open);
    ASSERT_EQ(link_hotspots.count, 1);
    const Rect r = link_hotspots.items[0].rect;
    move_mouse(r.left + 3, r.top + 3);
    run_passes(2);
    press_mouse_button(1, r.left + 3, r.top + 3);
    run_passes(1);
    release_mouse_button(1, r.left + 3, r.top + 3);
    run_passes(40);
    ASSERT_TRUE(keyword_detail_open);
    right_click();
    ASSERT_TRUE(keyword_list_open);
    right_click();
    EXPECT_FALSE(keyword_list_open || keyword_detail_open || backlog.open);
}
// A left click at a window point, and the passes after it.
void left_click(int x, int y, int passes_after)
{
    move_mouse(x, y);
    run_passes(2);
    press_mouse_button(1, x, y);
    run_passes(1);
    release_mouse_button(1, x, y);
    run_passes(passes_after);
}
// A left click on a config screen's id, wherever the scaler puts it in the
// window now.
void click_config_id(int id)
{
    int x, y;
    config_id_point(id, &x, &y);
    logical_to_window(&x, &y);
    left_click(x, y, 20);
}
// The config screen's display mode: full screen, and back to a window there,
// where the screen shows again as it did before, built whole on the new
// device.
void display_switched_in_config()
{
    tap_key(SDL_SCANCODE_F1);
    ASSERT_TRUE(config_screen.open);
    ASSERT_EQ(config_screen.page, 0);
    std::vector<uint32_t> before, after;
    int w = 0, h = 0;
    ASSERT_TRUE(read_game_frame(&before, &w, &h));
    click_config_id(2);
    EXPECT_TRUE(full_screen) << "the full screen is chosen";
    click_config_id(1);
    EXPECT_FALSE(full_screen) << "the window is chosen";
    move_mouse(REST_X, REST_Y);
    run_passes(2);
    ASSERT_TRUE(read_game_frame(&after, &w, &h));
    EXPECT_TRUE(after == before) << "the config screen shows as before the switch";
    right_click();
    EXPECT_FALSE(config_screen.open) << "the screen closes";
}
// The message window's config button (its hit map's part 9, on the screen at
// (300..309, 450..459) with the window at y 400).
enum { WINDOW_CONFIG_PART = 9, WINDOW_CONFIG_X = 300, WINDOW_CONFIG_Y = 50 };
// The config screen opened from the window's button, which a message still
// revealing and a choice fading in also take, the display switched there,
// and the screen closed; the cursor leaves the button for its rest.
void display_switched_from_window_button()
{
    left_click(WINDOW_CONFIG_X + 4, 400 + WINDOW_CONFIG_Y + 4, 40);
    ASSERT_TRUE(config_screen.open);
    click_config_id(2);
    EXPECT_TRUE(full_screen) << "the full screen is chosen";
    click_config_id(1);
    EXPECT_FALSE(full_screen) << "the window is chosen";
    right_click();
    EXPECT_FALSE(config_screen.open) << "the screen closes";
}
// Full screen chosen there, the screen closed, and F5 back to a window.
void full_screen_left_by_f5()
{
    tap_key(SDL_SCANCODE_F1);
    ASSERT_TRUE(config_screen.open);
    click_config_id(2);
    EXPECT_TRUE(full_screen) << "the full screen is chosen";
    right_click();
    EXPECT_FALSE(config_screen.open) << "the screen closes";
    tap_key(SDL_SCANCODE_F5);
    EXPECT_FALSE(full_screen) << "F5 goes back to a window";
}
void shortcut_menu_opened() { open_and_close(SDL_SCANCODE_F12, &shortcut_menu_open); }
void save_screen_opened() { open_and_close(SDL_SCANCODE_F2, &save_screen_open); }
void load_screen_opened() { open_and_close(SDL_SCANCODE_F3, &load_screen_open); }
// The window's close asks whether to quit, whatever the play does.
void quit_question_asked()
{
    request_window_close();
    run_passes(40);
    EXPECT_TRUE(yesno_dialog.open) << "the question is asked";
    right_click();
    EXPECT_FALSE(yesno_dialog.open) << "the question is answered";
}


// The scene's effects at once, a background movie among them.
#define SEAM_EFFECTS \
    SEAM_START "    transition 0 0 0\n" \
    "    layer_anim 2 100 50 0 \"achr\"\n" \
    "    track_start 2 0 0\n" \
    "    sprite_zoom 0 150 150 0\n" \
    "    top_image 0 600 500 \"top1\"\n" \
    "    top_move 100 80 5000\n" \
    "    inset 100 100 0 0 \"inset1\"\n" \
    "    inset_rect 0 0 200 150\n" \
    "    crosshair 0 200 150\n" \
    "    transition 0 0 0\n" \
    "    tint_pulse 10 200 0 0x000000FF\n" \
    "    screen_effect 6 -1 0 0 0 0 0\n" \
    "    fog 255 0 0 128 128 0 0 0 0 0\n" \
    "    fairy 2 1000 250\n" \
    "    chapter_title \"Chapter\"\n" \
    "    chapter_show\n" \
    "    clock 13 5\n" \
    "    ticker 0 560 12 24 15 2 0 800 \"TICKER\"\n" \
    "    mat_load 0 \"spark\"\n" \
    "    mat_start 0 0 600 400 0 0\n" \
    "    movie 2 \"bg.mpg\"\n" \
    "    layer_move 1 200 0 5000 0 0 0\n" \
    "    motion_a 1 0 0 0\n" \
    "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE

// A movie playing in the inset panel at (200, 100).
#define SEAM_INSET_MOVIE \
    SEAM_START "    transition 0 0 0\n" \
    "    var 1 970 0 200\n" \
    "    var 1 971 0 100\n" \
    "    movie 3 \"bg.mpg\"\n" \
    "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE

struct Seam {
    const char *what;
    const char *script;
    void (*before)();   // the player's steps into the scene
    int (*reached)();   // the state the screen opens over
    void (*screen)();
};

const Seam SEAMS[] = {
    {"page mode turning its page, the quit question",
     SEAM_START "    page_mode 1\n"
                "    transition 0 0 0\n"
                "    message 1 0 15 \"full%O%K\"\n"
                "    message 2 0 15 \"hello%K\"\n" SEAM_IDLE,
     tap_return_later, [] { return (int)(message_state.page_fade_running && seam_scene_ms() >= 900); }, quit_question_asked},
    {"a voice speaking and a sound effect looping, the shortcut menu",
     SEAM_START "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                "    transition 0 0 0\n"
                "    voice 0 -1 0 0 0 0 \"talk\"\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, shortcut_menu_opened},
    {"a message revealing with its glyphs fading in, the quit question",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello hello hello hello hello hello hello%K\"\n" SEAM_IDLE,
     slow_text, [] { return (int)(message_state.shown && !message_state.complete && seam_scene_ms() >= 600); },
     quit_question_asked},
    {"the script's timed wait, the quit question",
     SEAM_START "    transition 0 0 0\n"
                "    wait_ms 1200\n"
                "    bg 0 0 0 0 \"top1\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(script_wait.active && seam_scene_ms() >= 300); }, quit_question_asked},
    {"the message window fading in, the quit question",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)message_window_state.fading; }, quit_question_asked},
    {"a choice fading in, the quit question",
     SEAM_START "    transition 0 0 0\n"
                "    choice 2\n"
                "        item 10 \"also\" 0 1 6 idle\n"
                "        item 11 \"hello\" 0 1 6 idle\n"
                "    end\n" SEAM_IDLE,
     [] {}, [] { return (int)choice_fade.running; }, quit_question_asked},
    {"a message waiting, the save screen",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 600); }, save_screen_opened},
    {"a message waiting, the load screen",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 600); }, load_screen_opened},
    {"the scene's effects, the config screen",
     SEAM_EFFECTS,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, config_screen_opened},
    {"the scene's effects, the display switched in the config screen",
     SEAM_EFFECTS,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, display_switched_in_config},
    {"a movie in the inset panel, full screen from the config screen and F5 back",
     SEAM_INSET_MOVIE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, full_screen_left_by_f5},
    {"a movie in the inset panel, the display switched in the config screen",
     SEAM_INSET_MOVIE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, display_switched_in_config},
    // Round glyphs that keep to their cells: a redraw blends the whole text
    // plane, where a glyph's overhang into the next cell, not yet revealed,
    // would show before that cell does.
    {"a message revealing with its glyphs fading in, the display switched in the config screen",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"oooo oooo oooo oooo oooo oooo oooo oooo%K\"\n" SEAM_IDLE,
     slow_text, [] { return (int)(message_state.shown && !message_state.complete && seam_scene_ms() >= 600); },
     display_switched_from_window_button},
    {"a choice fading in, the display switched in the config screen",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"which%K\"\n"
                "    choice 2\n"
                "        item 10 \"also\" 0 1 6 idle\n"
                "        item 11 \"hello\" 0 1 6 idle\n"
                "    end\n" SEAM_IDLE,
     tap_return_later, [] { return (int)choice_fade.running; }, display_switched_from_window_button},
    {"the backlog at a choice",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n"
                "    choice 2\n"
                "        item 10 \"also\" 0 1 6 idle\n"
                "        item 11 \"hello\" 0 1 6 idle\n"
                "    end\n" SEAM_IDLE,
     tap_return_later, [] { return (int)(choice_state.shown && !choice_fade.running && seam_scene_ms() >= 1500); },
     backlog_opened},
    {"the glossary reached from the backlog",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"see %TS004lake%TE%K\"\n"
                "    message 2 0 15 \"hello%K\"\n" SEAM_IDLE,
     tap_return_later, [] { return (int)(message_state.waiting && message_state.text[0] == 'h' && seam_scene_ms() >= 1500); },
     glossary_opened},
    {"the script's timer, the quit question",
     SEAM_START "    transition 0 0 0\n"
                "    set_timer 150\n"
                "    wait_timer 0\n"
                "    bg 0 0 0 0 \"top1\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(vm_timer.armed && seam_scene_ms() >= 300); }, quit_question_asked},
    {"auto mode counting down, the shortcut menu",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n"
                "    message 2 0 15 \"two%K\"\n"
                "    message 3 0 15 \"also%K\"\n" SEAM_IDLE,
     [] {
         run_game_frames(30);
         press_key(SDL_SCANCODE_F6);
         run_game_frames(1);
         release_key(SDL_SCANCODE_F6);
     },
     [] { return (int)(auto_mode.on && auto_mode.timing && message_state.waiting && seam_scene_ms() >= 1500); },
     shortcut_menu_opened},
};

// A slot's byte that may differ between the plays: a clock time, or the
// message's request for a fresh window.
int slot_byte_ignored(size_t at)
{
    return slot_byte_holds_clock(at) || at == SLOT_FULL_REDRAW_AT;
}

// With wanted, the play is watched from the first game time wanted shows.
Seen play(const std::string &game, const Seam &c, int with_screen, const Seen *wanted = nullptr)
{
    screen_run = ScreenRun{};
    std::function<uint32_t()> screen;
    if (with_screen)
        screen = [&c] {
            c.screen();
            EXPECT_FALSE(clock_pause.paused);
            uint32_t away = screen_run.resumed_at - screen_run.paused_at;
            EXPECT_EQ(away % SEAM_PASS_MS, 0u);
            return away;
        };
    return play_seam(game, c.before, c.reached, screen, wanted);
}

} // namespace

class ScreenSeam : public testing::Test {
  protected:
    void TearDown() override
    {
        forget_effect_scene_game();
        end_audio_capture();
    }
};

TEST_F(ScreenSeam, AScreenOpenedAndClosedLeavesThePlayAsItWas)
{
    // The window's hit map with the test skin's button 3 and a config button.
    FixtureImage hits = mask_image(800, 200, 0);
    for (int y = 50; y < 60; y++) {
        memset(&hits.planes[(size_t)y * 800 + 100], 3, 10);
        memset(&hits.planes[(size_t)y * 800 + WINDOW_CONFIG_X], WINDOW_CONFIG_PART, 10);
    }
    std::string game = make_seam_game("screen-seam", {{"Winip0.msk", make_container(8, {hits})}});
    for (const Seam &c : SEAMS) {
        SCOPED_TRACE(c.what);
        write_script_file(game, "START", c.script);
        const Seen opened = play(game, c, 1), straight = play(game, c, 0, &opened);
        expect_same_play(opened, straight, in_click_wait_icon, slot_byte_ignored);
    }
}
