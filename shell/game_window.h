// The game window and its window procedure: creation windowed or full screen,
// the monitor list, the full-screen toggle, activation and pausing, closing,
// display changes and the two commands. Owns the window flags below.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "shell/config.h"

// The logical screen every frame is composed on.
enum { GAME_WIDTH = 800, GAME_HEIGHT = 600 };

// The window class, given to the window system as the class hint.
#define WINDOW_CLASS_NAME "sorvane_c"

struct MonitorRect {
    int32_t left, top, right, bottom;
};

struct MonitorRecord {
    MonitorRect size;      // {0, 0, width, height}
    MonitorRect work_size; // {0, 0, work width, work height}
    MonitorRect rect;      // the monitor on the desktop
    char device[128];      // the display's name (Big5)
};

struct MonitorList {
    int32_t count;
    std::vector<MonitorRecord> records; // in the window system's order
};

extern int32_t close_allowed;     // a fatal error allows closing without the question
extern int32_t close_requested;   // the player asked to close: the game asks its quit question
extern int32_t window_created;
extern int32_t display_switching; // a mode switch runs (display changes are ignored meanwhile)
extern int32_t in_size_move;
extern uint32_t pause_start_time;
extern int32_t client_width, client_height;
extern WindowPoint previous_window_pos; // WndPos before the last move

// Sets up the window's class (its class hint); the class atom, here 1.
int register_window_class();

// Sets window_created and full_screen (DisplayMode) and creates main_window. 1 or 0.
int create_game_window();
PlatformWindow *create_windowed_window();
PlatformWindow *create_fullscreen_window();

// The window procedure: every message of the game window.
void window_proc(const WindowMessage *message);

// Switches between windowed and full screen (F5, command 40001, the config screen).
void toggle_full_screen();

// The monitors; the getters return 1, or 0 for an index outside 0..count-1
// (out untouched).
void build_monitor_list(MonitorList *list);
void free_monitor_list(MonitorList *list);
int get_monitor_size(int n, const MonitorList *list, MonitorRect *out);
int get_monitor_work_size(int n, const MonitorList *list, MonitorRect *out);
int get_monitor_rect(int n, const MonitorList *list, MonitorRect *out);

// Command 40002: the script name, the last voice and the message text,
// tab-separated, onto the clipboard.
void copy_position_to_clipboard();

// The sounds follow the window's activation (when the sound system exists).
void resume_sounds_on_activate();
void pause_sounds_on_deactivate();

// The display scaler follows the client size; client points map to logical
// ones (both only when the scaler exists).
void set_scaler_output_size(int32_t width, int32_t height);
void map_window_point(WindowPoint *point);

// The desktop's bits per pixel for the exclusive device: at least 16.
int desktop_bits_per_pixel();

// A graphics device that cannot be made again ends the game: the forced-close
// flag is set before WM_CLOSE is posted, so no quit question is asked that
// could not be drawn.
void close_after_device_failure();

// What an activation depends on beyond the message.
struct ActivationFacts {
    int input_locked;        // the script has locked input
    int movie_playing;       // movie_mode is not 0
    int cursor_in_client;    // the cursor lies in the client area
    int (*skip_running)();   // consume_stop_skip_request (asked only on deactivation); may be null
    int sounds_held;         // the yes/no dialog keeps the sounds paused until its decision
};

// What an activation does beyond the shell's own flags.
struct ActivationOutcome {
    int movie_paused, movie_resumed;
    int skip_stopped;        // skip mode is switched off
    int cursor_shown;        // the cursor is shown and its idle time reset
    int cursor_centred;      // the cursor goes to the client centre (safe full screen)
    int timers_shifted;      // shift_game_timers(timer_shift)
    uint32_t timer_shift;
    int topmost;             // 1 made topmost, -1 made not topmost, 0 unchanged
    int surfaces_restored;
    int sounds_paused, sounds_resumed;
};

// The activation rules of WM_ACTIVATE: sets app_active, run_while_inactive
// and pause_start_time and says what else is to happen.
void decide_activation(const WindowMessage *message, const ActivationFacts *facts, uint32_t now,
                       ActivationOutcome *out);
