// The game window: creation, placement, the monitor list, the full-screen
// toggle and the window procedure with its activation, close and display
// change rules. Owns the window flags declared in game_window.h.
#include "shell/game_window.h"

#include "common/config_record.h"
#include "graphics/device.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/displays.h"
#include "platform/mouse_cursor.h"
#include "script/game_start.h"
#include "screens/clock_pause.h"
#include "screens/yesno_dialog.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/cursor.h"
#include "shell/display_scaler.h"
#include "shell/display_settings.h"
#include "shell/program.h"
#include "shell/program_icon.h"
#include "shell/text_entry.h"
#include "text/message_state.h"
#include "text/message_window.h"

#include <cstdio>
#include <cstring>

int32_t close_allowed = 0;
int32_t close_requested = 0;
int32_t window_created = 0;
int32_t display_switching = 0;
int32_t in_size_move = 0;
uint32_t pause_start_time = 0;
int32_t client_width = 0, client_height = 0;
WindowPoint previous_window_pos = {0, 0};

void build_monitor_list(MonitorList *list)
{
    list->records.clear();
    int count = get_display_count();
    for (int i = 0; i < count; i++) {
        DisplayRect bounds, usable;
        if (!get_display_bounds(i, &bounds))
            continue;
        if (!get_display_usable_bounds(i, &usable))
            usable = bounds;
        MonitorRecord record = {};
        record.size = {0, 0, bounds.width, bounds.height};
        record.work_size = {0, 0, usable.width, usable.height};
        record.rect = {bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
        get_display_name(i, record.device, sizeof record.device);
        list->records.push_back(record);
    }
    list->count = (int32_t)list->records.size();
}

void free_monitor_list(MonitorList *list)
{
    list->records.clear();
    list->count = 0;
}

static const MonitorRecord *monitor_at(int n, const MonitorList *list)
{
    if (n < 0 || n >= list->count || (size_t)n >= list->records.size())
        return nullptr;
    return &list->records[(size_t)n];
}

int get_monitor_size(int n, const MonitorList *list, MonitorRect *out)
{
    const MonitorRecord *m = monitor_at(n, list);
    if (m)
        *out = m->size;
    return m != nullptr;
}

int get_monitor_work_size(int n, const MonitorList *list, MonitorRect *out)
{
    const MonitorRecord *m = monitor_at(n, list);
    if (m)
        *out = m->work_size;
    return m != nullptr;
}

int get_monitor_rect(int n, const MonitorList *list, MonitorRect *out)
{
    const MonitorRecord *m = monitor_at(n, list);
    if (m)
        *out = m->rect;
    return m != nullptr;
}

// The Adapter monitor; monitor 0 when Adapter names none any more.
static int adapter_monitor_rect(const DisplaySettings *display, const MonitorList *list, MonitorRect *out)
{
    return get_monitor_rect(display->adapter, list, out) || get_monitor_rect(0, list, out);
}

static int adapter_display_index(const DisplaySettings *display, const MonitorList *list)
{
    return display->adapter < list->count ? display->adapter : 0;
}

// The class's icon at its two sizes, drawn once by register_window_class and
// given to the window when it is made.
static uint32_t icon_large[PROGRAM_ICON_LARGE * PROGRAM_ICON_LARGE];
static uint32_t icon_small[PROGRAM_ICON_SMALL * PROGRAM_ICON_SMALL];

int register_window_class()
{
    // The class name is given to the window system as the class hint when it
    // starts (start_window_system); the class keeps the program's icon.
    if (!draw_program_icon(PROGRAM_ICON_LARGE, icon_large) || !draw_program_icon(PROGRAM_ICON_SMALL, icon_small))
        return 0;
    return 1;
}

// The windowed client size: Size_Window, or step 0 while none is stored.
static WindowSize windowed_client_size(const DisplaySettings *display)
{
    if (display->window_width > 0 && display->window_height > 0)
        return WindowSize{display->window_width, display->window_height};
    return window_size_for_step(0);
}

// The full-screen size: Size_Full, or the Adapter monitor's size while none is stored.
static WindowSize full_screen_size(const DisplaySettings *display, const MonitorList *list)
{
    if (display->full_width > 0 && display->full_height > 0)
        return WindowSize{display->full_width, display->full_height};
    MonitorRect rect = {0, 0, GAME_WIDTH, GAME_HEIGHT};
    adapter_monitor_rect(display, list, &rect);
    return WindowSize{rect.right - rect.left, rect.bottom - rect.top};
}

// Whether the window of this size at (x, y) touches a monitor. Its far edges
// are taken in 64 bits: a stored WndPos may lie near the ends of an int.
static int window_on_some_monitor(WindowPoint pos, WindowSize size, const MonitorList *list)
{
    int64_t left = pos.x, top = pos.y, right = left + size.width, bottom = top + size.height;
    for (const MonitorRecord &m : list->records)
        if (left < m.rect.right && m.rect.left < right && top < m.rect.bottom && m.rect.top < bottom)
            return 1;
    return 0;
}

// Steps 1-2 of the windowed placement: the client size and WndPos, centred on
// the Adapter monitor when it lies on no monitor. (The window system adds the
// frame outside the client area, so the window's rectangle is the client's.)
static void place_windowed(WindowSize *size, WindowPoint *pos)
{
    DisplaySettings display;
    load_display_settings(&display);
    *size = windowed_client_size(&display);
    pos->x = config_values.values[CONFIG_WND_POS_X];
    pos->y = config_values.values[CONFIG_WND_POS_Y];
    MonitorList monitors;
    build_monitor_list(&monitors);
    MonitorRect monitor;
    if (!window_on_some_monitor(*pos, *size, &monitors) && adapter_monitor_rect(&display, &monitors, &monitor)) {
        pos->x = monitor.left + (monitor.right - monitor.left) / 2 - size->width / 2;
        pos->y = monitor.top + (monitor.bottom - monitor.top) / 2 - size->height / 2;
    }
    free_monitor_list(&monitors);
}

PlatformWindow *create_windowed_window()
{
    // 1.-2.
    WindowSize size;
    WindowPoint pos;
    place_windowed(&size, &pos);
    client_width = size.width;
    client_height = size.height;
    // 3.
    return create_platform_window(window_title, 0, 0, 0, pos.x, pos.y, size.width, size.height);
}

PlatformWindow *create_fullscreen_window()
{
    DisplaySettings display;
    load_display_settings(&display);
    MonitorList monitors;
    build_monitor_list(&monitors);
    WindowSize size = full_screen_size(&display, &monitors);
    client_width = size.width;
    client_height = size.height;
    // Safe mode takes the display at (0, 0) in an exclusive mode of its own.
    int index = safe_mode ? 0 : adapter_display_index(&display, &monitors);
    MonitorRect rect = {0, 0, 0, 0};
    if (!safe_mode)
        adapter_monitor_rect(&display, &monitors, &rect);
    free_monitor_list(&monitors);
    PlatformWindow *window = create_platform_window(window_title, 1, safe_mode, index, rect.left, rect.top,
                                                    size.width, size.height);
    // The full-screen window stays above the others.
    set_platform_window_topmost(window, 1);
    return window;
}

int create_game_window()
{
    window_created = 1;
    full_screen = config_values.values[CONFIG_DISPLAY_MODE] != 0;
    main_window = full_screen ? create_fullscreen_window() : create_windowed_window();
    if (!main_window)
        return 0;
    const WindowIcon icons[] = {{PROGRAM_ICON_LARGE, icon_large}, {PROGRAM_ICON_SMALL, icon_small}};
    set_platform_window_icon(main_window, icons, 2);
    return 1;
}

int desktop_bits_per_pixel()
{
    int bits = get_display_bits_per_pixel(0);
    return bits < 16 ? 16 : bits;
}

void close_after_device_failure()
{
    close_allowed = 1;
    post_window_message(WINDOW_MESSAGE_CLOSE, 0);
}

void resume_sounds_on_activate()
{
    pause_all_sounds(0);
}

void pause_sounds_on_deactivate()
{
    pause_all_sounds(1);
}

void set_scaler_output_size(int32_t width, int32_t height)
{
    if (!display_scaler || width < 1 || height < 1)
        return;
    display_scaler->output_width = width;
    display_scaler->output_height = height;
    update_display_scaler(display_scaler);
}

void map_window_point(WindowPoint *point)
{
    if (display_scaler)
        window_to_logical(&point->x, &point->y);
}

void toggle_full_screen()
{
    if (!window_created || !main_window)
        return;
    // 1.
    restore_platform_window(main_window);
    display_switching = 1;

    // 2. A playing movie is stopped with its time kept and closed (the plane
    //    reload opens it again); the back buffer is filled black and
    //    presented, and the graphics device is released.
    stop_movie();
    clear_screen(main_window);
    release_device();

    DisplaySettings display;
    load_display_settings(&display);
    WindowSize size;
    if (full_screen) {
        // 3. Back to the window at WndPos.
        WindowPoint pos;
        place_windowed(&size, &pos);
        set_platform_window_windowed(main_window, pos.x, pos.y, size.width, size.height);
        full_screen = 0;
        if (!create_windowed_device(main_window, 1))
            close_after_device_failure();
    } else {
        // 4. Full screen on the Adapter monitor, or exclusive at (0, 0) in safe mode.
        MonitorList monitors;
        build_monitor_list(&monitors);
        size = full_screen_size(&display, &monitors);
        int index = safe_mode ? 0 : adapter_display_index(&display, &monitors);
        free_monitor_list(&monitors);
        set_platform_window_full_screen(main_window, safe_mode, index, size.width, size.height);
        set_platform_window_topmost(main_window, 1);
        full_screen = 1;
        int created;
        if (safe_mode) {
            created = create_exclusive_device(main_window, desktop_bits_per_pixel(), 1);
            sleep_ms(1000);
        } else {
            created = create_windowed_device(main_window, 1);
        }
        if (!created)
            close_after_device_failure();
    }

    // 5. The cursor goes to the new client centre.
    config_values.values[CONFIG_DISPLAY_MODE] = full_screen;
    int32_t cx = size.width / 2, cy = size.height / 2;
    set_scaler_output_size(size.width, size.height);
    cursor_state.client_x = cursor_state.logical_x = cx;
    cursor_state.client_y = cursor_state.logical_y = cy;
    window_to_logical(&cursor_state.logical_x, &cursor_state.logical_y);
    client_width = size.width;
    client_height = size.height;
    warp_cursor(main_window, cx, cy);

    // 6. In safe mode the switch is over only with the device's own reset.
    if (!safe_mode)
        display_switching = 0;
}

static void gather_activation_facts(ActivationFacts *facts)
{
    *facts = ActivationFacts{};
    facts->input_locked = input_locked;
    facts->movie_playing = movie_mode != MOVIE_MODE_NONE;
    facts->skip_running = consume_stop_skip_request;
    facts->sounds_held = yesno_dialog.sounds_held;
    int x = 0, y = 0;
    get_cursor_client_position(main_window, &x, &y);
    facts->cursor_in_client = x >= 0 && x < client_width && y >= 0 && y < client_height;
}

void decide_activation(const WindowMessage *message, const ActivationFacts *facts, uint32_t now,
                       ActivationOutcome *out)
{
    *out = ActivationOutcome{};
    int active = message->active;
    int keep = config_values.values[CONFIG_DEACTIVE_PLAY] && !facts->input_locked;
    int safe_full_screen = full_screen && safe_mode;

    // 1.
    app_active = active;
    int old_run_while_inactive = run_while_inactive;

    // 2. Skip is asked about only when the window is deactivated outside safe
    //    full screen (asking ends a held skip).
    run_while_inactive = keep && (facts->movie_playing
                                  || (!active && !safe_full_screen && facts->skip_running && facts->skip_running()));

    // 3.
    if (!run_while_inactive && facts->movie_playing) {
        out->movie_resumed = active;
        out->movie_paused = !active;
    }

    // 4.
    if (message->minimised) {
        out->skip_stopped = 1;
        return;
    }

    // 5. A click on the frame of the inactive window only reactivates.
    if (!(active && message->click_activated && !facts->cursor_in_client)) {
        // 6.
        out->cursor_shown = 1;
        // 7.
        if (active) {
            out->cursor_centred = safe_full_screen && !facts->cursor_in_client;
            if (!old_run_while_inactive) {
                out->timers_shifted = 1;
                out->timer_shift = now - pause_start_time;
            }
            if (full_screen && !safe_mode)
                out->topmost = 1;
        } else {
            if (!run_while_inactive)
                pause_start_time = now;
            if (full_screen && !safe_mode)
                out->topmost = -1;
        }
    }

    // 8.
    if (active) {
        out->surfaces_restored = 1;
        // The question asked under the input lock gives the sounds back with
        // its decision, not with the focus.
        out->sounds_resumed = !keep && !facts->sounds_held;
    } else {
        out->skip_stopped = !run_while_inactive;
        out->sounds_paused = !keep;
    }
}

// Carries out what decide_activation asked for, in its order.
static void apply_activation(const ActivationOutcome *out)
{
    if (out->movie_paused)
        pause_movie();
    if (out->movie_resumed)
        resume_movie();
    if (out->cursor_shown) {
        show_system_cursor(1);
        cursor_state.visible = 1;
        cursor_state.idle = 0;
    }
    if (out->cursor_centred) {
        cursor_state.client_x = cursor_state.logical_x = client_width / 2;
        cursor_state.client_y = cursor_state.logical_y = client_height / 2;
        window_to_logical(&cursor_state.logical_x, &cursor_state.logical_y);
        warp_cursor(main_window, client_width / 2, client_height / 2);
    }
    // Under a screen the game's clock is paused already, and its resume moves
    // the game's timers on by the whole time since, the time away included:
    // only the screen's own fade, which runs on the clock, stood still with
    // the window.
    if (out->timers_shifted && !clock_pause.paused)
        shift_game_timers(out->timer_shift, 0);
    else if (out->timers_shifted && transition_state.active)
        transition_state.start_ms += out->timer_shift;
    // A reveal paced by its voice stood still with the paused voice.
    if (out->timers_shifted && out->sounds_resumed && message_state.voice_reveal)
        message_state.voice_reveal_start = (int32_t)((uint32_t)message_state.voice_reveal_start + out->timer_shift);
    if (out->topmost)
        set_platform_window_topmost(main_window, out->topmost > 0);
    if (out->surfaces_restored)
        restore_surfaces();
    if (out->sounds_resumed)
        resume_sounds_on_activate();
    // A minimised window stops skip with nothing else to do; a deactivated
    // one stops it before its sounds pause.
    if (out->skip_stopped)
        message_state.skip_mode = 0;
    if (out->sounds_paused)
        pause_sounds_on_deactivate();
}

static void handle_activation(const WindowMessage *message)
{
    ActivationFacts facts;
    gather_activation_facts(&facts);
    ActivationOutcome outcome;
    decide_activation(message, &facts, get_clock_ms(), &outcome);
    apply_activation(&outcome);
}

// WM_CLOSE: the player's request goes through the game's quit question unless
// a fatal error allowed the close or the window is minimised. A termination
// signal closes like a fatal error: nobody is there to answer.
static void handle_close(int signalled)
{
    if (signalled)
        close_allowed = 1;
    if (!close_allowed && platform_window_minimised(main_window))
        close_allowed = 1;
    if (!close_allowed) {
        close_requested = 1;
        return;
    }
    game_shutdown();
    save_config();
    free_text_entry(text_entry);
    text_entry = nullptr;
    destroy_platform_window(main_window);
    main_window = nullptr;
    // WM_DESTROY.
    post_quit_message(0);
    quit_requested = 1;
}

// WM_DISPLAYCHANGE: the full-screen size follows the monitor and the device
// is made again.
static void handle_display_change(int bits_per_pixel)
{
    if ((full_screen && safe_mode) || display_switching)
        return;
    // 1.
    DisplaySettings display;
    load_display_settings(&display);
    MonitorList monitors;
    build_monitor_list(&monitors);
    MonitorRect rect;
    if (adapter_monitor_rect(&display, &monitors, &rect)) {
        display.full_width = rect.right - rect.left;
        display.full_height = rect.bottom - rect.top;
    }
    save_display_settings(&display);

    // 2.
    if (full_screen) {
        client_width = display.full_width;
        client_height = display.full_height;
        set_scaler_output_size(display.full_width, display.full_height);
    }

    // 3.
    if (bits_per_pixel < 16) {
        close_after_device_failure();
    } else {
        restore_platform_window(main_window);
        stop_movie();
        clear_screen(main_window);
        release_device();
        // The movie goes on at its kept time (the plane reload has already
        // reopened it unless that failed).
        if (!create_windowed_device(main_window, 1))
            close_after_device_failure();
        else
            reopen_movie();
        repaint_pending = 1;
    }

    // 4.
    free_monitor_list(&monitors);
    display_switching = 0;
}

void copy_position_to_clipboard()
{
    // Big5 here; the clipboard takes it as UTF-8.
    char text[4096];
    snprintf(text, sizeof text, "%s\t%.*s\t%.*s\n", script_file.name, (int)sizeof last_voice_name, last_voice_name,
             (int)sizeof message_state.text, message_state.text);
    set_clipboard_text(text);
}

void window_proc(const WindowMessage *message)
{
    // Messages that arrive for a window already destroyed are dropped.
    if (!main_window)
        return;
    // The input method's messages are absorbed first.
    if (text_entry && text_entry_message(text_entry, message))
        return;
    switch (message->type) {
    case WINDOW_MESSAGE_ACTIVATE:
        handle_activation(message);
        break;
    case WINDOW_MESSAGE_PAINT:
        // Shown again unless in safe full screen; a failure restores the
        // surfaces and asks for a repaint.
        if (!(full_screen && safe_mode) && !present_frame(main_window)) {
            restore_surfaces();
            repaint_pending = 1;
        }
        break;
    case WINDOW_MESSAGE_MOVE:
        if (!full_screen && !display_switching && !platform_window_minimised(main_window)) {
            previous_window_pos.x = config_values.values[CONFIG_WND_POS_X];
            previous_window_pos.y = config_values.values[CONFIG_WND_POS_Y];
            config_values.values[CONFIG_WND_POS_X] = message->x;
            config_values.values[CONFIG_WND_POS_Y] = message->y;
        }
        break;
    case WINDOW_MESSAGE_CLOSE:
        handle_close(message->value);
        break;
    case WINDOW_MESSAGE_DISPLAY_CHANGE:
        handle_display_change(message->value);
        break;
    case WINDOW_MESSAGE_COMMAND:
        if (message->value == COMMAND_TOGGLE_FULL_SCREEN)
            toggle_full_screen();
        else if (message->value == COMMAND_COPY_POSITION)
            copy_position_to_clipboard();
        break;
    default:
        break;
    }
}
