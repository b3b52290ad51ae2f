// The window procedure: activation rules, the full-screen toggle and the
// commands, window moves, display changes, the input-method guard and the
// input the frame loop keeps while the window is inactive.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "common/config_record.h"
#include "common/input_records.h"
#include "common/script_vars.h"
#include "platform/clipboard.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/display_settings.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "shell/text_entry.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

namespace {

// The answer ask_skip gives and the number of times it was called; both are set anew for each
// case.
int skip_runs = 0;
int skip_asked = 0;

// Stands in for the question whether skipping is under way. Counting the calls lets the test check
// that the rules ask only in the cases where the answer can matter.
int ask_skip()
{
    skip_asked++;
    return skip_runs;
}

// Builds an activation or deactivation message with its other fields zero. The last argument says
// that a mouse click brought the window to the front.
WindowMessage activation(int active, int minimised = 0, int click = 0)
{
    WindowMessage m = {};
    m.type = WINDOW_MESSAGE_ACTIVATE;
    m.active = active;
    m.minimised = minimised;
    m.click_activated = click;
    return m;
}

} // namespace

// Deactivation at 1000 ms, activation at 1600 ms, from a running window whose
// last pause began at 100 ms.
TEST(Activation, SequencesPauseAndShiftTheTimers)
{
    // In each row the markers separate the seven inputs, the six results after the deactivation
    // and the three after the activation.
    struct Case {
        const char *name;
        int deactive_play, input_locked, skip, movie, minimised, click_outside, safe_full;
        // after the deactivation
        int run, pause_start, skip_stopped, sounds_paused, movie_paused, asked;
        // after the activation
        int shifted;
        uint32_t shift;
        int sounds_resumed;
    };
    // In the plain row the pause begins at 1000 and the activation at 1600 shifts the timers by
    // 600. Where the game keeps running, the old pause start of 100 stays and nothing is shifted.
    // A click on the frame resumes the sounds but leaves the timers alone.
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0, 0, /**/ 0, 1000, 1, 1, 0, 0, /**/ 1, 600, 1},
        {"DeactivePlay with skip", 1, 0, 1, 0, 0, 0, 0, /**/ 1, 100, 0, 0, 0, 1, /**/ 0, 0, 0},
        {"DeactivePlay, skip, input locked", 1, 1, 1, 0, 0, 0, 0, /**/ 0, 1000, 1, 1, 0, 0, /**/ 1, 600, 1},
        {"DeactivePlay, nothing runs", 1, 0, 0, 0, 0, 0, 0, /**/ 0, 1000, 1, 0, 0, 1, /**/ 1, 600, 0},
        {"DeactivePlay with a movie", 1, 0, 0, 1, 0, 0, 0, /**/ 1, 100, 0, 0, 0, 0, /**/ 0, 0, 0},
        {"movie without DeactivePlay", 0, 0, 0, 1, 0, 0, 0, /**/ 0, 1000, 1, 1, 1, 0, /**/ 1, 600, 1},
        {"minimised", 0, 0, 0, 0, 1, 0, 0, /**/ 0, 100, 1, 0, 0, 0, /**/ 0, 0, 0},
        {"click on the frame", 0, 0, 0, 0, 0, 1, 0, /**/ 0, 1000, 1, 1, 0, 0, /**/ 0, 0, 1},
        {"safe full screen, skip", 1, 0, 1, 0, 0, 0, 1, /**/ 0, 1000, 1, 0, 0, 0, /**/ 1, 600, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        config_values.values[CONFIG_DEACTIVE_PLAY] = c.deactive_play;
        // The safe full-screen case needs both flags, and every other row needs both off.
        full_screen = safe_mode = c.safe_full;
        app_active = 1;
        run_while_inactive = 0;
        // An old start time unlike any tested time, so that a row expecting 100 shows that the
        // deactivation did not touch it.
        pause_start_time = 100;
        skip_runs = c.skip;
        skip_asked = 0;
        ActivationFacts facts = {c.input_locked, c.movie, 1, ask_skip, 0};
        ActivationOutcome out;

        WindowMessage off = activation(0, c.minimised);
        decide_activation(&off, &facts, 1000, &out);
        EXPECT_EQ(app_active, 0);
        EXPECT_EQ(run_while_inactive, c.run);
        EXPECT_EQ(pause_start_time, (uint32_t)c.pause_start);
        EXPECT_EQ(out.skip_stopped, c.skip_stopped);
        EXPECT_EQ(out.sounds_paused, c.sounds_paused);
        EXPECT_EQ(out.movie_paused, c.movie_paused);
        EXPECT_EQ(skip_asked, c.asked);
        // The shift belongs to the activation, when the length of the pause is known.
        EXPECT_FALSE(out.timers_shifted);

        // A click on the frame is told by two facts together: the message reports a click, and the
        // cursor is not in the client area.
        facts.cursor_in_client = !c.click_outside;
        WindowMessage on = activation(1, c.minimised, c.click_outside);
        decide_activation(&on, &facts, 1600, &out);
        EXPECT_EQ(app_active, 1);
        EXPECT_EQ(out.timers_shifted, c.shifted);
        EXPECT_EQ(out.timer_shift, c.shift);
        EXPECT_EQ(out.sounds_resumed, c.sounds_resumed);
        // A movie is resumed only if the deactivation paused it; one that kept playing is left
        // alone.
        EXPECT_EQ(out.movie_resumed, c.movie_paused);
        EXPECT_EQ(out.cursor_shown, !c.minimised && !c.click_outside);
        // Surfaces are restored by every activation that is not a minimised one, even when the
        // game never stopped.
        EXPECT_EQ(out.surfaces_restored, !c.minimised);
    }
}

// The same rules through the real window and the real message state: a
// script counting its passes in variable 5 shows whether the game runs.
TEST(Activation, TheRealSkipStateDecidesWhetherTheGameRunsInactive)
{
    struct Case {
        const char *name;
        int deactive_play, input_locked, skip, read_skip, skip_key_held, minimised;
        int run, skip_after, counted;  // run_while_inactive, skip_mode, passes counted while inactive
    };
    // Passes are counted over four frames, so 4 means that the game ran on and 0 that it stood
    // still. Minimising with DeactivePlay on ends skip mode and still lets the game run. Holding
    // the skip key does not count as skipping here: that row stops.
    const Case cases[] = {
        {"DeactivePlay with skip", 1, 0, 1, 0, 0, 0, /**/ 1, 1, 4},
        {"DeactivePlay with read-skip", 1, 0, 0, 1, 0, 0, /**/ 1, 0, 4},
        {"skip without DeactivePlay", 0, 0, 1, 0, 0, 0, /**/ 0, 0, 0},
        {"DeactivePlay, skip, input locked", 1, 1, 1, 0, 0, 0, /**/ 0, 0, 0},
        {"DeactivePlay, skip key held", 1, 0, 1, 0, 1, 0, /**/ 0, 0, 0},
        {"DeactivePlay, skip, minimised", 1, 0, 1, 0, 0, 1, /**/ 1, 0, 4},
        {"skip, minimised", 0, 0, 1, 0, 0, 1, /**/ 0, 0, 0},
    };
    // The script adds one to variable 5 and then yields, so the variable grows by one for each
    // pass in which the script runs.
    install_test_game(make_test_game("counter", "loop:\n"
                                                "    var 2 5 0 1\n"
                                                "    yield\n"
                                                "    jump loop\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start_game());
        // Set after the start, because starting the game loads the configuration and would replace
        // it.
        config_values.values[CONFIG_DEACTIVE_PLAY] = c.deactive_play;
        message_state.skip_mode = c.skip;
        message_state.read_skip = c.read_skip;
        if (c.skip_key_held)
            press_key(SDL_SCANCODE_LCTRL);
        // Gives a held key time to reach the input state before the focus goes.
        run_game_frames(2);
        input_locked = c.input_locked;
        if (c.minimised)
            minimise_window();
        else
            set_window_focus(0);
        run_game_frames(1); // the pass pumps the focus change at its end
        EXPECT_EQ(app_active, 0);
        EXPECT_EQ(run_while_inactive, c.run);
        EXPECT_EQ(message_state.skip_mode, c.skip_after);
        // Taken after the pass that handled the focus change: that pass still ran the script
        // before it pumped the message, and must not be counted.
        int16_t before = script_vars[5];
        run_game_frames(4);
        EXPECT_EQ(script_vars[5] - before, c.counted);
        // Activation ends the inactive run.
        input_locked = 0;
        if (c.minimised)
            restore_window();
        // Restoring the window alone is not enough; the activation comes with the focus.
        set_window_focus(1);
        run_game_frames(1);
        EXPECT_EQ(app_active, 1);
        EXPECT_EQ(run_while_inactive, 0);
        stop_game();
    }
}

TEST(Activation, FullScreenTopmostAndSafeModeCursor)
{
    config_values.values[CONFIG_DEACTIVE_PLAY] = 0;
    // There is no skip question to call. With DeactivePlay off it is never asked, so the null
    // pointer is not used.
    ActivationFacts facts = {0, 0, 0, nullptr, 0};
    ActivationOutcome out;
    full_screen = 1;
    safe_mode = 0;
    WindowMessage on = activation(1), off = activation(0);
    decide_activation(&off, &facts, 10, &out);
    // The sign gives the direction: -1 takes the window off the top, 1 puts it back there and 0
    // asks for neither, as in safe mode below.
    EXPECT_EQ(out.topmost, -1);
    decide_activation(&on, &facts, 20, &out);
    EXPECT_EQ(out.topmost, 1);
    EXPECT_EQ(out.cursor_centred, 0);
    safe_mode = 1;
    decide_activation(&on, &facts, 30, &out);
    EXPECT_EQ(out.topmost, 0);
    EXPECT_EQ(out.cursor_centred, 1);
}

TEST(Window, FocusEventsPauseTheGame)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(2);
    set_window_focus(0);
    run_game_frames(1);
    EXPECT_EQ(app_active, 0);
    // Two passes of 15 ms lead from 1000 to 1030, and the third handles the focus change before
    // its own 15 ms are added.
    EXPECT_EQ(pause_start_time, 1030u);
    run_game_frames(10);
    set_window_focus(1);
    run_game_frames(1);
    EXPECT_EQ(app_active, 1);
    // Minimising deactivates without a pause time, and the restore's
    // activation is a minimised one too.
    minimise_window();
    run_game_frames(1);
    EXPECT_EQ(app_active, 0);
    // Time has moved on since the first pause, so an unchanged 1030 shows that minimising recorded
    // no new start.
    EXPECT_EQ(pause_start_time, 1030u);
    restore_window();
    set_window_focus(1);
    run_game_frames(1);
    EXPECT_EQ(app_active, 1);
    stop_game();
}

TEST(Window, InactiveInputReleasesKeysAndDropsMouseEdges)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    press_key(SDL_SCANCODE_SPACE);
    press_mouse_button(SDL_BUTTON_LEFT, 10, 10);
    move_mouse(40, 40);
    run_game_frames(2);
    EXPECT_EQ(key_input.bits, (uint32_t)KEY_SPACE);
    EXPECT_EQ(mouse_input.buttons, (uint16_t)MOUSE_PRIMARY);
    set_window_focus(0);
    run_game_frames(1); // the pass pumps the focus change at its end
    EXPECT_EQ(app_active, 0);
    run_game_frames(1);
    // The first inactive pass releases exactly the held key.
    EXPECT_EQ(key_input.bits, 0u);
    EXPECT_EQ(key_input.pressed, 0u);
    EXPECT_EQ(key_input.released, (uint32_t)KEY_SPACE);
    // Unlike the key, the mouse button stays held; only its press edge and the movement are
    // dropped.
    EXPECT_EQ(mouse_input.buttons, (uint16_t)MOUSE_PRIMARY);
    EXPECT_EQ(mouse_input.pressed, 0);
    EXPECT_EQ(mouse_input.dx, 0);
    // The release is an edge and lasts a single pass.
    run_game_frames(1);
    EXPECT_EQ(key_input.released, 0u);
    stop_game();
}

TEST(Window, F5TogglesFullScreenAndBack)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    EXPECT_EQ(full_screen, 0);
    EXPECT_EQ(client_width, 800);
    // Only F5 alone is the accelerator, and a repeat is no new press.
    press_key(SDL_SCANCODE_F5, KMOD_LSHIFT);
    run_game_frames(1);
    EXPECT_EQ(full_screen, 0);
    press_key(SDL_SCANCODE_F5);
    run_game_frames(1);
    EXPECT_EQ(full_screen, 1);
    // The setting follows the toggle, so the mode is also known to the configuration.
    EXPECT_EQ(config_values.values[CONFIG_DISPLAY_MODE], 1);
    // Without a stored full-screen size the monitor's is used (the dummy display's).
    EXPECT_EQ(client_width, 1024);
    EXPECT_EQ(client_height, 768);
    EXPECT_EQ(display_switching, 0);
    // The posted command takes the same way as the key, here back to the window and its 800 x 600.
    post_window_message(WINDOW_MESSAGE_COMMAND, COMMAND_TOGGLE_FULL_SCREEN);
    run_game_frames(1);
    EXPECT_EQ(full_screen, 0);
    EXPECT_EQ(client_width, 800);
    EXPECT_EQ(client_height, 600);
    EXPECT_TRUE(game_running());
    stop_game();
}

TEST(Window, F5IntoSafeModesFullScreenKeepsTheWindowOnTop)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    ASSERT_EQ(full_screen, 0);
    EXPECT_EQ(platform_window_topmost(main_window), 0);
    // Set only after the start, so that the game begins in a window and the key makes the change.
    safe_mode = 1;
    press_key(SDL_SCANCODE_F5);
    run_game_frames(1);
    EXPECT_EQ(full_screen, 1);
    EXPECT_EQ(platform_window_topmost(main_window), 1) << "as the start-up makes it";
    // Back in the window it stacks as any other.
    release_key(SDL_SCANCODE_F5);
    // The release needs a pass of its own; without it the next F5 would count as a repeat and not
    // toggle.
    run_game_frames(1);
    press_key(SDL_SCANCODE_F5);
    run_game_frames(1);
    EXPECT_EQ(full_screen, 0);
    EXPECT_EQ(platform_window_topmost(main_window), 0);
    // Both are globals that outlive this game, so they are put back for the tests that follow.
    safe_mode = 0;
    display_switching = 0;
    stop_game();
}

TEST(Window, CopyCommandAndMoves)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    // No window position stored: centred on the dummy display (1024 x 768).
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], 112);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_Y], 84);
    post_window_message(WINDOW_MESSAGE_COMMAND, COMMAND_COPY_POSITION);
    run_game_frames(1);
    // The start script is loaded; no voice played and no message shown yet.
    EXPECT_EQ(get_clipboard_text(), "START\t\t\n");

    move_window(30, 40);
    run_game_frames(1);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], 30);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_Y], 40);
    // The position before the move is kept beside the new one.
    EXPECT_EQ(previous_window_pos.x, 112);
    EXPECT_EQ(previous_window_pos.y, 84);
    // Moves while minimised are not positions.
    minimise_window();
    // This is where Windows places a minimised window. Stored as a position, it would put the next
    // start off the screen.
    move_window(-32000, -32000);
    run_game_frames(1);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], 30);
    stop_game();
}

TEST(Window, CopyCommandTakesTheShownMessage)
{
    use_fake_fonts(1);
    // The idle loop after the message keeps the script going, so that the message is still shown
    // when the command arrives.
    install_test_game(make_test_game("message", "    message 7 0 15 \"\xE4\xB8\xAD\xE6\x96\x87 50%K\"\n"
                                                "idle:\n"
                                                "    yield\n"
                                                "    jump idle\n"));
    ASSERT_TRUE(start_game());
    // Set after the start, as the configuration is loaded there, so that the whole message is out
    // within the five passes.
    config_values.values[CONFIG_MSG_SPEED] = 4;
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    run_game_frames(5);
    ASSERT_EQ(message_state.shown, 1);
    post_window_message(WINDOW_MESSAGE_COMMAND, COMMAND_COPY_POSITION);
    run_game_frames(1);
    // The message's Big5 text reaches the system clipboard as UTF-8.
    char *utf8 = SDL_GetClipboardText();
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "START\t\t\xE4\xB8\xAD\xE6\x96\x87 50\n");
    SDL_free(utf8);
    // The game's own reader gives the text back in Big5: A4 A4 and A4 E5 are the two characters.
    // The closing %K of the script is not part of the copied text.
    EXPECT_EQ(get_clipboard_text(), "START\t\t\xA4\xA4\xA4\xE5 50\n");
    stop_game();
}

TEST(Window, StoredPositionOffEveryMonitorIsCentred)
{
    // Also at the ends of an int, where the window's far edge lies beyond it.
    for (int32_t stored : {5000, INT32_MAX - 100, INT32_MIN}) {
        SCOPED_TRACE(stored);
        install_test_game(make_test_game("game"));
        RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
        // Both coordinates are stored in one value of 8 bytes, x first. It has to be in the key
        // before the game starts, as that is when it is read.
        int32_t pos[2] = {stored, stored};
        write_registry_value(key, "WndPos", REGISTRY_BINARY, pos, 8);
        close_registry_key(key);
        ASSERT_TRUE(start_game());
        int x = 0, y = 0;
        get_platform_window_position(main_window, &x, &y);
        EXPECT_EQ(x, 112);
        EXPECT_EQ(y, 84);
        // The stored value itself stays until the window moves.
        EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], stored);
        stop_game();
    }
}

TEST(Window, DisplayChangeTakesTheMonitorSize)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    // The number is the colour depth in bits.
    post_window_message(WINDOW_MESSAGE_DISPLAY_CHANGE, 32);
    run_game_frames(1);
    DisplaySettings display;
    load_display_settings(&display);
    // Read from the stored settings, so the new size has been written while the game is still
    // running.
    EXPECT_EQ(display.full_width, 1024);
    EXPECT_EQ(display.full_height, 768);
    EXPECT_TRUE(game_running());
    // A depth below 16 bits ends the game without its question.
    post_window_message(WINDOW_MESSAGE_DISPLAY_CHANGE, 8);
    run_game_frames(3);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(close_requested, 0);
}

TEST(Window, MonitorGettersRefuseBadIndices)
{
    MonitorList list;
    list.count = 1;
    list.records.resize(1);
    list.records[0].rect = {1, 2, 3, 4};
    // A refused call must leave the caller's rectangle alone; the nines would show a write.
    MonitorRect out = {9, 9, 9, 9};
    // The index 1 equals the count and is the first one past the end. The smallest int is written
    // as a subtraction because 2147483648 does not fit an int.
    for (int n : {-1, -2147483647 - 1, 1, 5}) {
        EXPECT_FALSE(get_monitor_rect(n, &list, &out)) << n;
        EXPECT_FALSE(get_monitor_size(n, &list, &out)) << n;
        EXPECT_FALSE(get_monitor_work_size(n, &list, &out)) << n;
    }
    EXPECT_EQ(out.left, 9);
    EXPECT_TRUE(get_monitor_rect(0, &list, &out));
    EXPECT_EQ(out.bottom, 4);
}

TEST(TextEntry, InputMethodIsDetachedAndItsMessagesAbsorbed)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    ASSERT_NE(text_entry, nullptr);
    EXPECT_FALSE(input_method_on());
    // The context taken from the window is remembered here, to be given back at the close.
    EXPECT_EQ(text_entry->saved_context, 1);

    // Compositions and results that still arrive are kept by the entry only.
    SDL_Event edit = {};
    edit.type = SDL_TEXTEDITING;
    // The event has to carry the id of the main window, like one that SDL delivers itself.
    edit.edit.windowID = platform_window_id(main_window);
    strcpy(edit.edit.text, "\xE4\xB8\xAD");
    edit.edit.start = 1;
    inject_sdl_event(&edit);
    run_game_frames(1);
    EXPECT_EQ(text_entry->composing, 1);
    // The UTF-8 character is kept in Big5, two bytes in place of three.
    EXPECT_STREQ(text_entry->composition_text, "\xA4\xA4");

    // A result that would make the text 1024 bytes or longer is dropped whole.
    WindowMessage result = {};
    result.type = WINDOW_MESSAGE_IME_RESULT;
    // The terminator comes from the zeroed message. Seventeen results of 60 bytes make 1020.
    memset(result.text, 'a', 60);
    for (int i = 0; i < 17; i++)
        EXPECT_TRUE(text_entry_message(text_entry, &result));
    EXPECT_EQ(strlen(text_entry->result_text), 1020u);
    memset(result.text, 'b', 4);
    // The letters of the earlier result still follow, so the text must be ended by hand. 1020 + 4
    // would be 1024, one too many with the terminator.
    result.text[4] = '\0';
    text_entry_message(text_entry, &result);
    EXPECT_EQ(strlen(text_entry->result_text), 1020u);
    // With three letters the text reaches 1023, the longest that is taken.
    result.text[3] = '\0';
    text_entry_message(text_entry, &result);
    EXPECT_EQ(strlen(text_entry->result_text), 1023u);

    // The close gives the input method back.
    stop_game();
    // The entry is gone after the close, so its fields have to be checked before stop_game.
    EXPECT_EQ(text_entry, nullptr);
}
