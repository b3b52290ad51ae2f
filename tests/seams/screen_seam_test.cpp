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
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "graphics/device.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/surface.h"
#include "media/movie.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/display_scaler.h"
#include "shell/program.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/device_remake.h"
#include "tests/support/effect_scene.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/seam_play.h"
#include "tests/support/test_support.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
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

// The passes until the screens' closing fades are over and the game's clock
// runs again.
void wait_for_play()
{
    for (int n = 0; n < 60 && (clock_pause.paused || transition_state.active || yesno_visible() || menu_closing); n++)
        run_passes(1);
}

// A right click where the cursor rests.
void press_right_button()
{
    move_mouse(REST_X, REST_Y);
    run_passes(2);
    press_mouse_button(3, REST_X, REST_Y);
    run_passes(1);
    release_mouse_button(3, REST_X, REST_Y);
}

// A right click, and the passes until the play goes on.
void right_click()
{
    press_right_button();
    wait_for_play();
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
void backlog_opened_only()
{
    tap_key(SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(backlog.open);
}
// The glossary's detail through the link of the backlog or of the message.
void link_followed()
{
    ASSERT_EQ(link_hotspots.count, 1);
    const Rect r = link_hotspots.items[0].rect;
    left_click(r.left + 3, r.top + 3, 40);
    ASSERT_TRUE(keyword_detail_open);
}
void glossary_from_backlog()
{
    backlog_opened_only();
    link_followed();
}
// The detail's right click goes back to the glossary's list.
void glossary_list_from_backlog()
{
    glossary_from_backlog();
    right_click();
    ASSERT_TRUE(keyword_list_open);
}
// The backlog's link leads into the glossary's detail; a right click goes
// back to the glossary's list, another back to the play.
void glossary_opened()
{
    glossary_list_from_backlog();
    right_click();
    EXPECT_FALSE(keyword_list_open || keyword_detail_open || backlog.open);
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
void quit_asked()
{
    request_window_close();
    run_passes(40);
    ASSERT_TRUE(yesno_dialog.open) << "the question is asked";
}
void quit_question_asked()
{
    quit_asked();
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

// A message waiting with a choice shown under it, the player having read on.
#define SEAM_CHOICE_AFTER_MESSAGE \
    SEAM_START "    transition 0 0 0\n" \
    "    message 1 0 15 \"hello%K\"\n" \
    "    choice 2\n" \
    "        item 10 \"also\" 0 1 6 idle\n" \
    "        item 11 \"hello\" 0 1 6 idle\n" \
    "    end\n" SEAM_IDLE
int choice_shown_later() { return (int)(choice_state.shown && !choice_fade.running && seam_scene_ms() >= 1500); }

// A message with a glossary link, read on to the next.
#define SEAM_LINK_READ \
    SEAM_START "    transition 0 0 0\n" \
    "    message 1 0 15 \"see %TS004lake%TE%K\"\n" \
    "    message 2 0 15 \"hello%K\"\n" SEAM_IDLE
int next_message_waiting()
{
    return (int)(message_state.waiting && message_state.text[0] == 'h' && seam_scene_ms() >= 1500);
}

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
    {"the backlog at a choice", SEAM_CHOICE_AFTER_MESSAGE, tap_return_later, choice_shown_later, backlog_opened},
    {"the glossary reached from the backlog", SEAM_LINK_READ, tap_return_later, next_message_waiting, glossary_opened},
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
        force_screen_format(nullptr);
        forget_effect_scene_game();
        end_audio_capture();
    }
};

// The seam game, with the window's hit map holding the test skin's button 3
// and a config button. See-through, the screens' bases let the scene under
// them show: their pre-composed pictures hold the scene they were built over.
std::string make_screen_seam_game(const std::string &name, int see_through = 0)
{
    FixtureImage hits = mask_image(800, 200, 0);
    for (int y = 50; y < 60; y++) {
        memset(&hits.planes[(size_t)y * 800 + 100], 3, 10);
        memset(&hits.planes[(size_t)y * 800 + WINDOW_CONFIG_X], WINDOW_CONFIG_PART, 10);
    }
    std::vector<std::pair<std::string, std::string>> files = {{"Winip0.msk", make_container(8, {hits})}};
    if (see_through) {
        // The base half covering, every other picture whole (more masks than
        // any screen has pictures).
        std::vector<FixtureImage> masks = {mask_image(800, 600, 128)};
        masks.resize(32, mask_image(800, 600, 255));
        std::string container = make_container(8, masks);
        for (const char *file : {"save.msk", "load.msk", "shortcut.msk", "blog.msk"})
            files.push_back({file, container});
    }
    return make_seam_game(name, files);
}

TEST_F(ScreenSeam, AScreenOpenedAndClosedLeavesThePlayAsItWas)
{
    std::string game = make_screen_seam_game("screen-seam");
    for (const Seam &c : SEAMS) {
        SCOPED_TRACE(c.what);
        write_script_file(game, "START", c.script);
        const Seen opened = play(game, c, 1), straight = play(game, c, 0, &opened);
        expect_same_play(opened, straight, in_click_wait_icon, slot_byte_ignored);
    }
}

namespace {

// The device made again while a screen is open or fading (a display change,
// full screen and back, a display change to 16 bits): the screen shows from
// then on what it shows with the device kept, it still answers the player,
// and the play after it closed is the same too.
struct RemadeScreen {
    const char *what;
    const char *script;
    void (*before)();
    int (*reached)();
    void (*open)();        // opens the screen, brought to the state it is in when the device is made again
    void (*use)();         // the player's steps in the screen after it, or none
    void (*close)();       // until the play goes on
    int first_compared;    // passes after it compared: a fade, which a re-creation ends, shows its end from here
    int at_16;             // also made again from 32 to 16 bits
};

enum { OPEN_PASSES_WATCHED = 12, FADE_PASSES = 300 / SEAM_PASS_MS, NONE_COMPARED = 1000 };

// The frames shown while the screen is open, from the re-creation on.
SeenFrames open_frames;

void watch_open(int n)
{
    for (int i = 0; i < n; i++) {
        run_passes(1);
        int w = 0, h = 0;
        EXPECT_EQ(read_game_frame(&open_frames[get_clock_ms()], &w, &h), 1);
    }
}

void left_click_at(int x, int y) { left_click(x, y, 30); }

// A message waiting.
#define SEAM_MESSAGE SEAM_START "    transition 0 0 0\n    message 1 0 15 \"hello%K\"\n" SEAM_IDLE

// Several messages of four lines read, more than a page of the backlog.
#define FOUR_LINES(n) "    message " #n " 0 15 \"line\\nline\\nline\\nline%K\"\n"
#define MESSAGES_FOR_A_BACKLOG \
    SEAM_START "    transition 0 0 0\n" FOUR_LINES(1) FOUR_LINES(2) FOUR_LINES(3) FOUR_LINES(4) FOUR_LINES(5) \
        FOUR_LINES(6) SEAM_IDLE
void read_five_messages()
{
    for (int i = 0; i < 5; i++) {
        run_game_frames(20);
        press_key(SDL_SCANCODE_RETURN);
        run_game_frames(1);
        release_key(SDL_SCANCODE_RETURN);
    }
}
int last_message_waiting() { return (int)(message_state.waiting && seam_scene_ms() >= 1900); }
int message_waiting() { return (int)(message_state.waiting && seam_scene_ms() >= 600); }

void save_slot_clicked(int j)
{
    int x, y;
    slot_item_point(j, &x, &y);
    left_click_at(x, y);
}
// The save screen, a slot saved there with its thumbnail; the cursor stays
// on the slot.
void save_screen_with_a_slot_saved()
{
    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    save_slot_clicked(0);
}
// From there the load screen, where the slot shows its thumbnail.
void load_screen_with_a_slot()
{
    save_screen_with_a_slot_saved();
    int x, y;
    save_load_button_point(24, &x, &y);
    left_click_at(x, y);
    ASSERT_TRUE(load_screen_open);
}
// The question answered no, and the screen under it left.
void answered_and_left()
{
    right_click();
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_TRUE(system_screen_open()) << "the screen under the question stays";
    right_click();
}
void load_asked()
{
    save_slot_clicked(0);
    EXPECT_TRUE(yesno_dialog.open) << "the slot asks whether to load";
}
void load_asked_and_left()
{
    load_asked();
    watch_open(OPEN_PASSES_WATCHED);
    answered_and_left();
}
void load_asked_over_load_screen()
{
    load_screen_with_a_slot();
    load_asked();
}
void backlog_scrolled()
{
    tap_key(SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(backlog.open);
    int bottom = backlog_top_line;
    turn_mouse_wheel(1);
    run_passes(10);
    ASSERT_LT(backlog_top_line, bottom) << "the backlog scrolls";
}
void backlog_scrolled_again()
{
    int top = backlog_top_line;
    turn_mouse_wheel(1);
    run_passes(10);
    EXPECT_LT(backlog_top_line, top) << "the backlog still scrolls";
}
void glossary_left()
{
    for (int n = 0; n < 3 && (keyword_detail_open || keyword_list_open || backlog.open); n++)
        right_click();
    EXPECT_FALSE(keyword_detail_open || keyword_list_open || backlog.open);
}
void quit_question_fading_in()
{
    request_window_close();
    run_passes(4);
    ASSERT_TRUE(yesno_dialog.open);
}
void quit_asked_over_backlog()
{
    backlog_opened_only();
    quit_asked();
}
void shortcut_fading_in()
{
    press_key(SDL_SCANCODE_F12);
    run_passes(1);
    release_key(SDL_SCANCODE_F12);
    run_passes(4);
    ASSERT_TRUE(shortcut_menu_open && transition_state.active);
}
// Item r + 1 of the shortcut menu under the cursor.
void shortcut_item_hovered(int r)
{
    move_mouse(350, 60 + 50 * r + 20);
    run_passes(3);
    EXPECT_EQ(shortcut_menu.hovered_item, r + 1);
}
void shortcut_shown_hovered()
{
    tap_key(SDL_SCANCODE_F12);
    ASSERT_TRUE(shortcut_menu_open);
    shortcut_item_hovered(1);
}
// The shortcut menu's quit (item 8) asks over the menu.
void quit_asked_over_shortcut_menu()
{
    tap_key(SDL_SCANCODE_F12);
    left_click(350, 60 + 50 * 7 + 20, 40);
    ASSERT_TRUE(yesno_dialog.open && shortcut_menu_open);
}
void shortcut_closing()
{
    tap_key(SDL_SCANCODE_F12);
    press_right_button();
    run_passes(3);
    ASSERT_TRUE(menu_closing && transition_state.active);
}

const RemadeScreen REMADE_SCREENS[] = {
    {"the save screen with a thumbnail, a slot hovered; a slot saved after", SEAM_MESSAGE,
     [] {}, message_waiting, save_screen_with_a_slot_saved, [] { save_slot_clicked(1); }, right_click, 0, 1},
    {"the load screen with a thumbnail; the load question after", SEAM_MESSAGE,
     [] {}, message_waiting, load_screen_with_a_slot, nullptr, load_asked_and_left, 0, 0},
    {"the load question over the load screen", SEAM_MESSAGE,
     [] {}, message_waiting, load_asked_over_load_screen, nullptr, answered_and_left, 0, 0},
    {"the backlog scrolled; scrolled again after", MESSAGES_FOR_A_BACKLOG, read_five_messages,
     last_message_waiting, backlog_scrolled, backlog_scrolled_again, right_click, 0, 1},
    {"the backlog at a choice", SEAM_CHOICE_AFTER_MESSAGE, tap_return_later, choice_shown_later, backlog_opened_only,
     nullptr, right_click, 0, 0},
    {"the glossary reached from the backlog", SEAM_LINK_READ, tap_return_later, next_message_waiting,
     glossary_from_backlog, nullptr, glossary_left, 0, 0},
    {"the glossary's list reached from the backlog", SEAM_LINK_READ, tap_return_later, next_message_waiting,
     glossary_list_from_backlog, nullptr, glossary_left, 0, 0},
    {"the glossary reached from a text link of the page", SEAM_START "    page_mode 1\n"
     "    transition 0 0 0\n"
     "    message 1 0 15 \"see %TS004lake%TE%K\"\n" SEAM_IDLE,
     [] {}, message_waiting, link_followed, nullptr, glossary_left, 0, 0},
    {"the quit question", SEAM_MESSAGE,
     [] {}, message_waiting, quit_asked, nullptr, right_click, 0, 1},
    // The background movie's frame is pulled again on the new device: the
    // scene under the question shows the frame at the movie's kept time, one
    // on from the frame it showed when the clock stopped.
    // The scene's fade into its dimmed form is a transition, which the
    // re-creation ends; the dialog's own fade goes on.
    {"the quit question fading in", SEAM_MESSAGE,
     [] {}, message_waiting, quit_question_fading_in, nullptr, right_click, FADE_PASSES, 0},
    {"the quit question over the backlog", MESSAGES_FOR_A_BACKLOG, read_five_messages,
     last_message_waiting, quit_asked_over_backlog, nullptr, answered_and_left, 0, 0},
    {"the quit question over the scene's effects and a background movie", SEAM_EFFECTS,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, quit_asked, nullptr, right_click,
     NONE_COMPARED, 0},
    {"the quit question over the shortcut menu", SEAM_MESSAGE, [] {}, message_waiting, quit_asked_over_shortcut_menu,
     nullptr, answered_and_left, 0, 0},
    {"the shortcut menu fading in", SEAM_MESSAGE,
     [] {}, message_waiting, shortcut_fading_in, nullptr, right_click, FADE_PASSES, 0},
    {"the shortcut menu shown, an item hovered; another hovered after",
     SEAM_MESSAGE,
     [] {}, message_waiting, shortcut_shown_hovered, [] { shortcut_item_hovered(2); }, right_click, 0, 0},
    // The fade back to the game ends with the re-creation: only the play
    // after it is compared.
    {"the shortcut menu's fade back to the game", SEAM_EFFECTS,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, shortcut_closing, nullptr,
     wait_for_play, NONE_COMPARED, 0},
};

// The play with the screen opened, the device made again as how says (kept:
// the play without it), the screen used and closed; its open frames in
// open_frames.
Seen play_remade(const std::string &game, const RemadeScreen &c, DeviceRemake how, int kept, const Seen *wanted)
{
    screen_run = ScreenRun{};
    open_frames.clear();
    std::function<uint32_t()> step = [&c, how, kept] {
        c.open();
        // The switch to full screen and back puts the cursor on the window's
        // centre; the player moves it back where it was.
        const int x = cursor_state.client_x, y = cursor_state.client_y;
        if (!kept)
            remake_graphics_device(how);
        move_mouse(x, y);
        watch_open(1);
        if (!kept && remake_shows_black_pass(how)) {
            EXPECT_EQ(presented_pixel(400, 300), 0u) << "the switch shows black";
        }
        watch_open(OPEN_PASSES_WATCHED + std::min((int)c.first_compared, (int)FADE_PASSES));
        if (c.use) {
            c.use();
            watch_open(OPEN_PASSES_WATCHED);
        }
        c.close();
        EXPECT_FALSE(clock_pause.paused);
        return screen_run.resumed_at - screen_run.paused_at;
    };
    Seen seen = play_seam(game, c.before, c.reached, step, wanted);
    force_screen_format(nullptr);
    return seen;
}

// A pixel of a slot's thumbnail on the save/load screen.
int in_slot_thumbnail(size_t pixel)
{
    int x = (int)(pixel % 800), y = (int)(pixel / 800);
    int column = x >= 426 ? 426 : 50, row = y - 110;
    return x >= column && x < column + 88 && row >= 0 && row % 88 < 66 && row / 88 < 5;
}

// A pixel of a slot's date and time on the save/load screen: the file's
// time, which the two plays may write a minute apart.
int in_slot_stamp(size_t pixel)
{
    int x = (int)(pixel % 800), y = (int)(pixel / 800);
    int column = x >= 516 ? 516 : 140, row = y - 111;
    return x >= column + 54 && x < column + 126 + 5 * 6 && row >= 0 && row % 88 < 12 && row / 88 < 5;
}
// Pixels that follow clocks of their own: the click-wait icon's, the slots'.
int in_clocked_pixel(size_t pixel) { return (int)(in_click_wait_icon(pixel) || in_slot_stamp(pixel)); }

// The open frames from `from` passes after the re-creation on.
SeenFrames frames_from(const SeenFrames &frames, int from)
{
    SeenFrames later;
    for (auto &[at, frame] : frames)
        if (from-- <= 0)
            later[at] = frame;
    return later;
}

} // namespace

// One screen a test, each of them long.
class ScreenSeamRemade : public ScreenSeam, public testing::WithParamInterface<size_t> {};

TEST_P(ScreenSeamRemade, TheDeviceMadeAgainUnderAScreenLosesNothing)
{
    const RemadeScreen &c = REMADE_SCREENS[GetParam()];
    SCOPED_TRACE(c.what);
    std::string game = make_screen_seam_game("screen-seam-remade-" + std::to_string(GetParam()), 1);
    write_script_file(game, "START", c.script);
    for (DeviceRemake how : {REMAKE_DISPLAY_CHANGE, REMAKE_FULL_SCREEN_AND_BACK, REMAKE_TO_16_BITS}) {
        if (how == REMAKE_TO_16_BITS && !c.at_16)
            continue;
        SCOPED_TRACE(device_remake_name(how));
        const Seen remade = play_remade(game, c, how, 0, nullptr);
        const SeenFrames remade_open = open_frames;
        // The play without it runs at the depth the other ends at; the
        // slots' thumbnails were taken before the switch, at 32 bits.
        int (*ignored)(size_t) = in_clocked_pixel;
        if (how == REMAKE_TO_16_BITS) {
            force_screen_format(&FORMAT_RGB565);
            ignored = [](size_t i) { return (int)(in_clocked_pixel(i) || in_slot_thumbnail(i)); };
        }
        const Seen kept = play_remade(game, c, how, 1, &remade);
        // The pass of the switch itself shows its black, or the cursor
        // on the window's centre.
        int from = std::max((int)c.first_compared, 1);
        {
            SCOPED_TRACE("while the screen is open");
            expect_same_frames(frames_from(remade_open, from), open_frames, ignored);
        }
        SCOPED_TRACE("after it closed");
        expect_same_play(remade, kept, ignored, slot_byte_ignored);
    }
}

INSTANTIATE_TEST_SUITE_P(EachScreen, ScreenSeamRemade, testing::Range<size_t>(0, std::size(REMADE_SCREENS)));
