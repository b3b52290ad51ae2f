// The start-up settings dialog: its template, the texts it shows, and its
// procedure, which fills the controls from the display settings and stores
// the controls' state when the dialog closes. Owns dialog_monitor_list.
#include "shell/startup_dialog.h"

#include <cstdio>

enum { GAME_SCREEN_WIDTH = 800, GAME_SCREEN_HEIGHT = 600, WINDOW_STEP_X = 32, WINDOW_STEP_Y = 24 };

static const DialogControlTemplate startup_dialog_controls[] = {
    {STARTUP_ID_OK, DIALOG_DEFAULT_BUTTON, "OK", 125, 162, 50, 14},
    {STARTUP_ID_CANCEL, DIALOG_PUSH_BUTTON, "Cancel", 183, 162, 50, 14},
    {0, DIALOG_LABEL, "screen mode", 10, 9, 225, 8},
    {STARTUP_ID_FULL_SCREEN, DIALOG_RADIO_BUTTON, "full screen", 7, 19, 114, 10},
    {STARTUP_ID_WINDOW, DIALOG_RADIO_BUTTON, "window", 121, 19, 114, 10},
    {0, DIALOG_LABEL, "monitor", 10, 35, 225, 8},
    {STARTUP_ID_MONITOR_LIST, DIALOG_DROP_LIST, "", 7, 46, 228, 30},
    {0, DIALOG_LABEL, "window size", 9, 65, 88, 8},
    {STARTUP_ID_SIZE_TRACKBAR, DIALOG_TRACKBAR, "", 7, 78, 83, 15},
    {STARTUP_ID_SIZE_LABEL, DIALOG_CENTRED_LABEL, "800 x 600 pixel", 23, 100, 68, 10},
    {STARTUP_ID_RATIO_LABEL, DIALOG_CENTRED_LABEL, "4 : 3", 25, 110, 68, 10},
    {STARTUP_ID_MONITOR_INFO, DIALOG_EDGE_LABEL, "", 101, 97, 134, 26},
    {0, DIALOG_LABEL, "zoom mode", 104, 65, 129, 8},
    {STARTUP_ID_ZOOM_LIST, DIALOG_DROP_LIST, "", 102, 77, 134, 42},
    {0, DIALOG_LABEL, "game controller", 11, 122, 80, 8},
    {STARTUP_ID_CONTROLLER_LIST, DIALOG_DROP_LIST, "", 7, 133, 228, 42},
    {STARTUP_ID_VSYNC, DIALOG_CHECK_BOX, "wait V-sync", 7, 151, 62, 8},
    {STARTUP_ID_USE_CV, DIALOG_CHECK_BOX, "use OpenCV", 7, 165, 62, 8},
    {STARTUP_ID_NO_DIALOG, DIALOG_CHECK_BOX, "Do not show this dialog again", 7, 185, 146, 8},
    {STARTUP_ID_SAFEMODE, DIALOG_PUSH_BUTTON, "Safemode", 183, 181, 50, 14},
};

const DialogTemplate startup_dialog_template = {
    "startup settings", 244, 207, startup_dialog_controls,
    (int)(sizeof startup_dialog_controls / sizeof startup_dialog_controls[0]),
};

static int greatest_common_divisor(int a, int b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::string format_ratio_text(int width, int height)
{
    int g = greatest_common_divisor(width, height);
    if (g == 0) // a monitor of 0 x 0
        g = 1;
    char text[64];
    snprintf(text, sizeof text, "%d : %d", width / g, height / g);
    return text;
}

std::string format_size_text(int width, int height)
{
    char text[64];
    snprintf(text, sizeof text, "%d x %d pixel", width, height);
    return text;
}

std::string format_monitor_info_text(int width, int height, int left, int top, int right, int bottom)
{
    char text[256];
    snprintf(text, sizeof text,
             "screen resolution : %d x %d (%s)\n"
             "game resolution   : %d x %d (%s)\n"
             "screen position    : %d , %d - %d , %d",
             width, height, format_ratio_text(width, height).c_str(), GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT,
             format_ratio_text(GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT).c_str(), left, top, right, bottom);
    return text;
}

int count_window_steps(int width, int height)
{
    int count = 1;
    for (int k = 1; GAME_SCREEN_WIDTH + WINDOW_STEP_X * k <= width && GAME_SCREEN_HEIGHT + WINDOW_STEP_Y * k <= height; k++)
        count++;
    return count;
}

int back_buffer_side()
{
    int side = 512;
    while (side < GAME_SCREEN_WIDTH || side < GAME_SCREEN_HEIGHT)
        side *= 2;
    return side;
}
