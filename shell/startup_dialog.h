// The start-up settings dialog (dialog 104): monitor, window or full screen,
// the window size, zoom mode, controller, V-sync, OpenCV presentation and
// "do not show again", with OK, Cancel and Safemode. Its choices go to the
// display-settings key when it closes. Owns dialog_monitor_list.
#pragma once
#include <string>

#include "platform/dialog.h"
#include "shell/game_window.h"

// The dialog's controls.
enum StartupDialogId {
    STARTUP_ID_OK = 1,
    STARTUP_ID_CANCEL = 2,
    STARTUP_ID_SAFEMODE = 4,
    STARTUP_ID_MONITOR_LIST = 1001,
    STARTUP_ID_FULL_SCREEN = 1004,
    STARTUP_ID_WINDOW = 1005,
    STARTUP_ID_SIZE_TRACKBAR = 1006,
    STARTUP_ID_SIZE_LABEL = 1007,
    STARTUP_ID_RATIO_LABEL = 1008,
    STARTUP_ID_ZOOM_LIST = 1009,
    STARTUP_ID_VSYNC = 1010,
    STARTUP_ID_MONITOR_INFO = 1011,
    STARTUP_ID_NO_DIALOG = 1012,
    STARTUP_ID_CONTROLLER_LIST = 1013,
    STARTUP_ID_USE_CV = 1014,
};

extern const DialogTemplate startup_dialog_template;

// The monitors of the open dialog; built when the dialog opens unless it
// already holds monitors, freed when the dialog closes.
extern MonitorList dialog_monitor_list;

// Reads the display settings and, unless DisableDialog is set without /s,
// runs the dialog. Returns 0 to go on, -1 when the player cancelled. Without
// a display the dialog cannot be shown and the game goes on.
int show_startup_dialog();

// The dialog procedure: fills the controls when the dialog opens, follows
// the monitor list and the trackbar, ends on OK, Cancel and Safemode (which
// sets safe_mode), and stores the controls' state in the display-settings
// key however the dialog ended. A list left without a selection keeps the
// value the key held.
void startup_dialog_proc(PlatformDialog *dialog, DialogMessage message, int id, DialogNotification notification);

// Labels 1007 and 1008 from the trackbar's step.
void update_size_labels(PlatformDialog *dialog);

// For the selected monitor: the steps that fit its work area with the
// window's frame (the trackbar back at step 0) and label 1011.
void update_monitor_info(PlatformDialog *dialog);

// "W : H" reduced by their greatest common divisor ("4 : 3" for 800 x 600);
// a size of 0 x 0 gives "0 : 0".
std::string format_ratio_text(int width, int height);

// Label 1007: "800 x 600 pixel".
std::string format_size_text(int width, int height);

// Label 1011: the monitor's resolution with its ratio, the game's, and the
// monitor's rectangle on the desktop, on three lines.
std::string format_monitor_info_text(int width, int height, int left, int top, int right, int bottom);

// How many window-size steps a client area of at most width x height holds:
// step 0 always, step k while (800 + 32k) x (600 + 24k) fits.
int count_window_steps(int width, int height);

// The back buffer's side: the smallest power of two from 512 up that holds
// both sides of the game's screen (1024).
int back_buffer_side();
