// program_main: the start-up steps, the 15 ms frame loop and the shut-down,
// with the command line, the environment check and the devices. Owns the
// shell's globals declared in program.h.
#include "shell/program.h"

#include "common/config_record.h"
#include "common/input_records.h"
#include "graphics/device.h"
#include "media/input.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/big5.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "screens/save_files.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/game_start.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/display_settings.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "shell/startup_dialog.h"
#include "shell/startup_records.h"
#include "shell/text_entry.h"

#include <cstring>

// 霧之彼方 ("beyond the mist"), the demo game's title, in Big5.
const char window_title[] = "\xC3\xFA\xA4\xA7\xA9\xBC\xA4\xE8";

PlatformWindow *main_window = nullptr;
StartOptions start_options;
int32_t show_dialog_option = 0;
int32_t ignore_wheel_option = 0;
int32_t unused_n_option = 0;
int32_t app_active = 1;
int32_t run_while_inactive = 0;
int32_t repaint_pending = 0;
int32_t quit_requested = 0;
int32_t full_screen = 0;
int32_t safe_mode = 0;

// The frame loop's pacing: one pass per 15 ms at most.
enum { FRAME_PERIOD_MS = 15 };

static uint32_t previous_pass_start = 0;
static int quit_code = 0;

static int is_printable(uint8_t c)
{
    return c >= 0x20 && c < 0x7f;
}

// Bytes up to the first stop byte, walking whole Big5 pairs (never a stop).
static int measure_option_text(const char *text, const char *stops)
{
    int n = 0;
    while (text[n]) {
        if (is_big5_pair((uint8_t)text[n], (uint8_t)text[n + 1])) {
            n += 2;
            continue;
        }
        uint8_t c = (uint8_t)text[n];
        if (!is_printable(c) || strchr(stops, c))
            break;
        n++;
    }
    return n;
}

int option_token_length(const char *text)
{
    return measure_option_text(text, " ,");
}

int quoted_label_length(const char *text)
{
    return measure_option_text(text, "\"");
}

// The label keeps at most 259 bytes, cut on a character boundary.
static void set_start_label(StartOptions *options, const char *label, size_t length)
{
    size_t n = big5_fit_length(label, length, sizeof options->start_label - 1);
    memcpy(options->start_label, label, n);
    options->start_label[n] = '\0';
    options->explicit_label = 1;
}

int parse_command_line(const char *command_line, StartOptions *options)
{
    memset(options, 0, sizeof *options);
    size_t length = strlen(command_line);
    size_t i = 0;
    while (i < length) {
        if (command_line[i] != '/') {
            i++;
            continue;
        }
        i++;
        const char *token = command_line + i;
        int n = option_token_length(token);
        if (n == 0)
            return -1;
        if (token[0] == 'l') {
            if (n == 1)
                return -1;
            if (token[1] == '"') {
                int label = quoted_label_length(token + 2);
                set_start_label(options, token + 2, (size_t)label);
                // Past the closing quote; an unclosed quote ends the scan at
                // the end of the line.
                i += (size_t)label + 3;
                if (i > length)
                    i = length;
                continue;
            }
            set_start_label(options, token + 1, (size_t)n - 1);
        } else if (token[0] == 'n') {
            unused_n_option = 1;
        } else if (token[0] == 's') {
            show_dialog_option = 1;
        } else if (token[0] == 'w') {
            ignore_wheel_option = 1;
        }
        i += (size_t)n;
    }
    // Without /l the story begins at the script label "START".
    if (!options->explicit_label)
        strcpy(options->start_label, "START");
    return 0;
}

int check_environment()
{
    // 1. Where the design required DirectX 7, the window system must run.
    if (!window_system_running()) {
        show_message_box(nullptr, BOX_OK | BOX_ICON_ERROR, window_title, "%s",
                         load_string_resource(STRING_NEED_DIRECTX));
        return 0;
    }
    // 2. Anti-aliased glyphs need no system extension here: smooth_text_enabled
    //    is left as it is.
    // 3.
    return 1;
}

int init_devices(int force_feedback)
{
    // 1.
    if (!init_input_devices(main_window, force_feedback))
        return 3;
    // 2.
    if (full_screen && safe_mode) {
        if (!create_exclusive_device(main_window, desktop_bits_per_pixel(), 0))
            return 1;
        sleep_ms(1000);
    } else if (!create_windowed_device(main_window, 0)) {
        return 1;
    }
    // 3. The sound system for the window, playing while inactive when
    //    DeactivePlay is set and input_locked is clear; on an error it stays
    //    set for shutdown_devices to free.
    if (!create_sound_system(main_window, input_locked ? 0 : config_values.values[CONFIG_DEACTIVE_PLAY] != 0))
        return 2;
    // 4.
    return 0;
}

void shutdown_devices()
{
    close_movie();
    shutdown_input();
    release_device();
    free_sound_system();
}

int pump_messages(int *quit_code_out)
{
    WindowMessage message;
    while (take_window_message(&message)) {
        if (message.type == WINDOW_MESSAGE_QUIT) {
            *quit_code_out = message.value;
            return 0;
        }
        // The accelerator table was applied as the message was taken (F5 came
        // as its command); the rest goes to the window procedure.
        window_proc(&message);
    }
    return 1;
}

// The cursors of step 6 (also freed when the start-up fails after them).
static void free_cursors()
{
    free_hand_cursor(cursor_handles[1]);
    free_system_cursor(cursor_handles[0]);
    cursor_handles[0] = cursor_handles[1] = nullptr;
}

// What every start-up failure after step 3 undoes.
static void end_start_up()
{
    free_cursors();
    stop_window_system();
    release_instance_lock();
}

// Steps 13 and 14 fail alike: devices released, a box owned by the window,
// the text entry freed, the window destroyed.
static void fail_after_window(int string_id)
{
    shutdown_devices();
    show_message_box(main_window, BOX_OK | BOX_ICON_ERROR, window_title, "%s", load_string_resource(string_id));
    free_text_entry(text_entry);
    text_entry = nullptr;
    destroy_platform_window(main_window);
    main_window = nullptr;
    end_start_up();
}

int start_program(const char *command_line, int *exit_code)
{
    *exit_code = 0;
    // Before the steps: the first values of the records the shell keeps them for.
    init_startup_records();

    // 1. Single instance: a second start raises the first one's window.
    if (acquire_instance_lock(window_title) == INSTANCE_SECOND)
        return 0;
    // Only the one instance may remove what its killed writes left.
    remove_settings_temporaries();

    // 2. A malformed option ends the program without a message.
    if (parse_command_line(command_line, &start_options) < 0) {
        release_instance_lock();
        return 0;
    }

    // 3. The window system runs for the whole run (COM in the design).
    start_window_system(WINDOW_CLASS_NAME);

    // 4.
    if (!check_environment()) {
        end_start_up();
        return 0;
    }

    // 5.
    if (show_startup_dialog() < 0) {
        end_start_up();
        return 0;
    }

    // 6. The arrow and the hand cursor.
    cursor_handles[0] = create_system_cursor(SYSTEM_CURSOR_ARROW);
    cursor_handles[1] = load_hand_cursor();

    // 7.
    if (!load_config()) {
        end_start_up();
        show_message_box(nullptr, BOX_OK | BOX_ICON_ERROR, window_title, "%s",
                         load_string_resource(STRING_REGISTRY_ERROR));
        return 0;
    }

    // 8.
    if (!register_window_class()) {
        end_start_up();
        return 0;
    }

    // 9. The display settings decide the start mode.
    DisplaySettings display;
    load_display_settings(&display);
    config_values.values[CONFIG_DISPLAY_MODE] = display.full_screen != 0;

    // 10.
    if (!create_game_window()) {
        end_start_up();
        return 0;
    }

    // 11. The accelerator table (F5) lives in the message pump. Show and paint.
    show_platform_window(main_window);
    WindowMessage paint = {};
    paint.type = WINDOW_MESSAGE_PAINT;
    window_proc(&paint);

    // 12. The input method is detached from the window for the whole run.
    text_entry = create_text_entry();
    if (!text_entry->saved_context)
        text_entry->saved_context = detach_input_method(main_window);

    // 13.
    int failed = init_devices(config_values.values[CONFIG_JOYPAD] == 3);
    if (failed) {
        fail_after_window(failed + 6);
        return 0;
    }

    // 14.
    if (!game_init(start_options.start_label, start_options.explicit_label)) {
        fail_after_window(STRING_GAME_INIT_FAILED);
        return 0;
    }

    // 15.
    mouse_input = MouseInput{};
    cursor_state.visible = 1;
    start_input_timer();
    previous_pass_start = get_clock_ms();
    return 1;
}

// While the window is inactive, held keys and buttons report their release
// once and nothing is held; the mouse keeps its held buttons but loses its
// edges and motion, so that a stale click cannot fire on every pass of a game
// that runs while inactive.
static void release_inactive_input()
{
    for (ButtonInput *input : {&key_input, &pad_input}) {
        input->released = input->bits;
        input->bits = 0;
        input->pressed = 0;
    }
    mouse_input.pressed = 0;
    mouse_input.released = 0;
    mouse_input.dx = 0;
    mouse_input.dy = 0;
    mouse_input.wheel = 0;
}

void run_game_frame(uint32_t pass_start, uint32_t elapsed)
{
    if (!quit_requested) {
        // 1.2
        if (app_active) {
            read_input(&key_input, &pad_input);
        } else {
            release_inactive_input();
            reset_input();
        }

        // 1.3 The game's frame.
        if (run_while_inactive || app_active || repaint_pending) {
            int skip_held = 0;
            int mouse_active = handle_mouse_input(&key_input, &pad_input, pass_start, &skip_held);
            update_frame_timers(elapsed, pass_start);
            vm_tick(pass_start, skip_held);
            if (!quit_requested)
                compose_frame(elapsed, pass_start, skip_held);
            update_cursor_autohide(elapsed, mouse_active);
            repaint_pending = 0;
        }

        // 1.4 On every pass, except inactive in the exclusive full screen of safe mode.
        if (app_active || run_while_inactive || !(full_screen && safe_mode))
            present_frame(main_window);

        // 1.5
        run_auto_save();
    }
}

int run_frame_pass()
{
    uint32_t pass_start = get_clock_ms();

    // 1. (1.1 the time since the last pass began.)
    run_game_frame(pass_start, pass_start - previous_pass_start);

    // 2.-3. Pump, and sleep out the rest of the 15 ms while pumping.
    for (;;) {
        if (!pump_messages(&quit_code))
            return 0;
        uint32_t spent = get_clock_ms() - pass_start;
        if (spent >= FRAME_PERIOD_MS)
            break;
        sleep_ms(FRAME_PERIOD_MS - spent);
    }
    previous_pass_start = pass_start;
    return 1;
}

int finish_program()
{
    shutdown_devices();
    free_cursors();
    stop_window_system();
    release_instance_lock();
    return quit_code;
}

int program_main(const char *command_line)
{
    int exit_code = 0;
    if (!start_program(command_line, &exit_code))
        return exit_code;
    while (run_frame_pass()) {
    }
    return finish_program();
}
