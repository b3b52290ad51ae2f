// End to end: the window losing the focus and getting it back, at any state
// of the play, leaves the play as if the player had never looked away. Each
// scene is played twice from a new start on the virtual clock: once straight
// on, once with the focus lost at the same state, time let pass and the focus
// regained. The game stands still while the window is inactive, so the frames
// after the activation are those of the straight play at the same game time,
// the mixed sound holds the same tones, and a slot saved then keeps the same
// game; where the game runs on while inactive, the play is the straight play.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <string>

#include "common/config_record.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "screens/clock_pause.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/seam_play.h"
#include "text/choice_state.h"
#include "text/message_state.h"
#include "text/message_window.h"

namespace {

// How long the player looks away: long enough for every timed thing of a
// scene to have moved on visibly.
enum { AWAY_PASSES = 40 };

// The focus lost after this pass, the passes while the window is inactive,
// the focus regained. Returns how long the game stood still: from the loss to
// the activation, or 0 when it ran on while inactive.
uint32_t look_away()
{
    set_window_focus(0);
    run_game_frames(1);
    EXPECT_FALSE(app_active) << "the window is inactive";
    const int paused = !run_while_inactive;
    const uint32_t lost_at = pause_start_time;
    run_game_frames(AWAY_PASSES);
    const uint32_t back_at = get_clock_ms();
    set_window_focus(1);
    run_game_frames(1);
    EXPECT_TRUE(app_active) << "the window is active again";
    return paused ? back_at - lost_at : 0;
}

void tap(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
}

// Space leaves the screen open since paused_at, and the passes until the
// game's clock runs again and the screen is gone. Returns how long the clock
// stood still.
uint32_t leave_the_screen(uint32_t paused_at)
{
    press_key(SDL_SCANCODE_SPACE);
    uint32_t resumed_at = 0;
    for (int n = 0; n < 60 && (n == 0 || clock_pause.paused || yesno_visible() || transition_state.active); n++) {
        const uint32_t pass_start = get_clock_ms();
        const int was_paused = clock_pause.paused;
        run_game_frames(1);
        if (n == 0)
            release_key(SDL_SCANCODE_SPACE);
        if (was_paused && !clock_pause.paused)
            resumed_at = pass_start;
    }
    EXPECT_FALSE(yesno_dialog.open || shortcut_menu_open || clock_pause.paused) << "the screen is left";
    return resumed_at - paused_at;
}

// The quit question asked, the focus lost and regained under it, the
// question answered no.
uint32_t look_away_from_the_question()
{
    request_window_close();
    run_game_frames(40);
    EXPECT_TRUE(yesno_dialog.open) << "the question is asked";
    const uint32_t paused_at = clock_pause.paused_at;
    look_away();
    return leave_the_screen(paused_at);
}

// The focus lost as the shortcut menu begins to fade in: the fade stands
// still with the play under it, and the player comes back to it part way.
uint32_t look_away_from_the_menus_fade()
{
    tap(SDL_SCANCODE_F12);
    run_game_frames(1);
    EXPECT_TRUE(shortcut_menu_open && transition_state.active) << "the menu fades in";
    const uint32_t paused_at = clock_pause.paused_at;
    look_away();
    run_game_frames(1);
    EXPECT_TRUE(transition_state.active) << "the menu's fade goes on after the activation";
    run_game_frames(30);
    return leave_the_screen(paused_at);
}

#define SEAM_MESSAGES \
    "    message 1 0 15 \"hello%K\"\n" \
    "    message 2 0 15 \"two%K\"\n" \
    "    message 3 0 15 \"also%K\"\n" \
    "    message 4 0 15 \"more%K\"\n" \
    "    message 5 0 15 \"last%K\"\n"

struct FocusSeam {
    const char *what;
    const char *script;
    void (*before)();            // the player's steps into the scene
    int (*reached)();            // the state the focus is lost at
    uint32_t (*away)();          // the step
    void (*straight)() = nullptr; // what the step does that the straight play must do too
};

// The voice's stream opens in real time, and the message asks for its
// length: each pass of the wait before it waits for the streams' threads,
// so that the voice has begun to play, however busy the machine, by the time
// the message asks.
void let_the_voice_open()
{
    for (int i = 0; i < 20; i++) {
        run_game_frames(1);
        if (!wait_for_stream_passes(1))
            ADD_FAILURE() << "a stream's thread stopped making passes";
    }
}

void play_while_inactive()
{
    config_values.values[CONFIG_DEACTIVE_PLAY] = 1;
}

const FocusSeam SEAMS[] = {
    {"a transition under way",
     SEAM_START "    transition 25 3000 0\n" SEAM_IDLE, [] {},
     [] { return (int)(transition_state.active && seam_scene_ms() >= 600); }, look_away},
    {"the message window fading in",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)message_window_state.fading; }, look_away},
    {"a choice fading in",
     SEAM_START "    transition 0 0 0\n"
                "    choice 2\n"
                "        item 10 \"also\" 0 1 6 idle\n"
                "        item 11 \"hello\" 0 1 6 idle\n"
                "    end\n" SEAM_IDLE,
     [] {}, [] { return (int)choice_fade.running; }, look_away},
    {"page mode turning its page",
     SEAM_START "    page_mode 1\n"
                "    transition 0 0 0\n"
                "    message 1 0 15 \"full%O%K\"\n"
                "    message 2 0 15 \"hello%K\"\n" SEAM_IDLE,
     tap_return_later, [] { return (int)(message_state.page_fade_running && seam_scene_ms() >= 900); }, look_away},
    {"a message revealing with its glyphs fading in",
     SEAM_START "    transition 0 0 0\n"
                "    message 1 0 15 \"hello hello hello hello hello hello hello%K\"\n" SEAM_IDLE,
     slow_text, [] { return (int)(message_state.shown && !message_state.complete && seam_scene_ms() >= 600); },
     look_away},
    {"a reveal paced by its voice",
     SEAM_START "    transition 0 0 0\n"
                "    voice 0 -1 0 0 0 0 \"talk\"\n"
                "    wait_ms 300\n"
                "    message 1 0 15 \"%Vhello hello hello hello hello hello hello%K\"\n" SEAM_IDLE,
     let_the_voice_open, [] { return (int)(message_state.voice_reveal && !message_state.complete && seam_scene_ms() >= 600); },
     look_away},
    {"the script's timed wait",
     SEAM_START "    transition 0 0 0\n"
                "    wait_ms 1200\n"
                "    bg 0 0 0 0 \"top1\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(script_wait.active && seam_scene_ms() >= 300); }, look_away},
    {"the script's timer",
     SEAM_START "    transition 0 0 0\n"
                "    set_timer 12\n"
                "    wait_timer 0\n"
                "    bg 0 0 0 0 \"top1\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(vm_timer.armed && seam_scene_ms() >= 300); }, look_away},
    {"auto mode counting down",
     SEAM_START "    transition 0 0 0\n" SEAM_MESSAGES SEAM_IDLE,
     [] {
         config_values.values[CONFIG_AUTO_MSG] = 1;
         run_game_frames(30);
         tap(SDL_SCANCODE_F6);
     },
     [] { return (int)(auto_mode.on && auto_mode.timing && message_state.waiting && seam_scene_ms() >= 700); }, look_away},
    {"skip mode, which the deactivation ends",
     SEAM_START "    transition 0 0 0\n" SEAM_MESSAGES SEAM_MESSAGES SEAM_MESSAGES SEAM_IDLE,
     [] {
         run_game_frames(30);
         tap(SDL_SCANCODE_F7);
     },
     [] { return (int)(message_state.skip_mode && seam_scene_ms() >= 500); }, look_away,
     [] {
         run_game_frames(1);
         message_state.skip_mode = 0;
     }},
    {"the scene's effects",
     SEAM_START "    transition 0 0 0\n" EFFECT_SCENE_EVERY_EFFECT "    layer_move 1 200 0 5000 0 0 0\n"
                "    motion_a 1 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 900); }, look_away},
    {"a zoom motion, the inset panel gliding",
     SEAM_START "    transition 0 0 0\n"
                "    layer_zoom 1 200 150 1 900 4000 0 0 0\n"
                "    motion_b 1 0 0 0\n"
                "    inset 100 100 0 0 \"inset1\"\n"
                "    inset_rect 0 0 200 150\n"
                "    inset_glide 300 200 1500 0 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(seam_scene_ms() >= 450); }, look_away},
    {"an inset movie",
     SEAM_START "    inset 100 100 0 0 \"inset1\"\n"
                "    inset_rect 0 0 200 150\n"
                "    movie 3 \"bg.mpg\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(seam_scene_ms() >= 600); }, look_away},
    {"the music fading out, an effect looping, a voice playing",
     SEAM_START "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                "    voice 0 -1 0 0 0 0 \"talk\"\n"
                "    transition 0 0 0\n"
                "    wait_ms 300\n"
                "    bgm_stop 1 6000\n" SEAM_IDLE,
     [] {}, [] { return (int)(seam_scene_ms() >= 600); }, look_away},
    {"the quit question asked",
     SEAM_START "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                "    layer_anim 2 100 50 0 \"achr\"\n"
                "    track_start 2 0 0\n"
                "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 600); }, look_away_from_the_question},
    {"the shortcut menu fading in",
     SEAM_START "    layer_anim 2 100 50 0 \"achr\"\n"
                "    track_start 2 0 0\n"
                "    transition 0 0 0\n"
                "    message 1 0 15 \"hello%K\"\n" SEAM_IDLE,
     [] {}, [] { return (int)(message_state.waiting && seam_scene_ms() >= 600); }, look_away_from_the_menus_fade},
    {"the quit question asked over a background movie",
     SEAM_START "    movie 2 \"bg.mpg\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     [] {}, [] { return (int)(seam_scene_ms() >= 600); }, look_away_from_the_question},
    {"playing while inactive, a background movie",
     SEAM_START "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                "    movie 2 \"bg.mpg\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     play_while_inactive, [] { return (int)(seam_scene_ms() >= 600); }, look_away},
    {"playing while inactive, skip mode",
     SEAM_START "    transition 0 0 0\n" SEAM_MESSAGES SEAM_MESSAGES SEAM_MESSAGES SEAM_IDLE,
     [] {
         play_while_inactive();
         run_game_frames(30);
         tap(SDL_SCANCODE_F7);
     },
     [] { return (int)(message_state.skip_mode && seam_scene_ms() >= 500); }, look_away},
    {"playing while inactive under the input lock, a background movie",
     SEAM_START "    lock_input 1\n"
                "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                "    voice 0 -1 0 0 0 0 \"talk\"\n"
                "    movie 2 \"bg.mpg\"\n"
                "    transition 0 0 0\n" SEAM_IDLE,
     play_while_inactive, [] { return (int)(seam_scene_ms() >= 600); }, look_away},
};

} // namespace

class ActivationSeam : public testing::Test {
  protected:
    void TearDown() override
    {
        forget_effect_scene_game();
        end_audio_capture();
    }
};

TEST_F(ActivationSeam, TheFocusLostAndRegainedLeavesThePlayAsItWas)
{
    std::string game = make_seam_game("activation-seam");
    for (const FocusSeam &c : SEAMS) {
        SCOPED_TRACE(c.what);
        write_script_file(game, "START", c.script);
        const Seen away = play_seam(game, c.before, c.reached, c.away);
        const Seen straight = play_seam(
            game, c.before, c.reached,
            [&c] {
                if (c.straight)
                    c.straight();
                return 0u;
            },
            &away);
        expect_same_play(away, straight, in_click_wait_icon, slot_byte_holds_clock);
    }
}
