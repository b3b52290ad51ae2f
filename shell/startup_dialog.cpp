// The start-up settings dialog: its template, the texts it shows, and its
// procedure, which fills the controls from the display settings and stores
// the controls' state when the dialog closes. Owns dialog_monitor_list.
#include "shell/startup_dialog.h"

#include "shell/display_settings.h"
#include "shell/game_window.h"
#include "shell/program.h"

#include <cstdio>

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
             width, height, format_ratio_text(width, height).c_str(), GAME_WIDTH, GAME_HEIGHT,
             format_ratio_text(GAME_WIDTH, GAME_HEIGHT).c_str(), left, top, right, bottom);
    return text;
}

int count_window_steps(int width, int height)
{
    int count = 1;
    for (int k = 1;; k++) {
        WindowSize size = window_size_for_step(k);
        if (size.width > width || size.height > height)
            return count;
        count++;
    }
}

int back_buffer_side()
{
    int side = 512;
    while (side < GAME_WIDTH || side < GAME_HEIGHT)
        side *= 2;
    return side;
}

// The monitors of the open dialog: built when the dialog opens unless a list
// exists, freed when it closes.
MonitorList dialog_monitor_list;

// The settings the dialog opened with: a list left without a selection keeps
// its value from here instead of storing "no selection".
static DisplaySettings dialog_settings;

// The texts of the zoom-mode and controller lists, in value order.
static const char *const zoom_mode_texts[] = {"Pillar-box", "Screen-fit", "Zoom"};
static const char *const controller_texts[] = {
    "None", "1 - [Xbox 360 Controller for Windows]", "2 - [X360c Default]",
};

void update_size_labels(PlatformDialog *dialog)
{
    WindowSize size = window_size_for_step(get_dialog_trackbar_position(dialog, STARTUP_ID_SIZE_TRACKBAR));
    set_dialog_text(dialog, STARTUP_ID_SIZE_LABEL, format_size_text(size.width, size.height));
    set_dialog_text(dialog, STARTUP_ID_RATIO_LABEL, format_ratio_text(size.width, size.height));
}

void update_monitor_info(PlatformDialog *dialog)
{
    // 1. The largest client a framed window can have on the monitor's work
    // area (a monitor that cannot be read counts as 0 x 0).
    int n = get_dialog_list_selection(dialog, STARTUP_ID_MONITOR_LIST);
    MonitorRect size = {}, work = {}, rect = {};
    get_monitor_size(n, &dialog_monitor_list, &size);
    get_monitor_work_size(n, &dialog_monitor_list, &work);
    get_monitor_rect(n, &dialog_monitor_list, &rect);
    int client_width = work.right - work.left - dialog->frame_width;
    int client_height = work.bottom - work.top - dialog->frame_height;

    // 2. The trackbar offers the steps that fit, starting again at step 0.
    int steps = count_window_steps(client_width, client_height);
    set_dialog_trackbar_range(dialog, STARTUP_ID_SIZE_TRACKBAR, 0, steps - 1);
    set_dialog_trackbar_position(dialog, STARTUP_ID_SIZE_TRACKBAR, 0);

    // 3.
    set_dialog_text(dialog, STARTUP_ID_MONITOR_INFO,
                    format_monitor_info_text(size.right - size.left, size.bottom - size.top, rect.left, rect.top,
                                             rect.right, rect.bottom));
}

static void init_startup_dialog(PlatformDialog *dialog)
{
    // 1. The monitor list, and the stored monitor only when it still exists.
    if (dialog_monitor_list.count == 0)
        build_monitor_list(&dialog_monitor_list);
    for (const MonitorRecord &record : dialog_monitor_list.records)
        add_dialog_list_item(dialog, STARTUP_ID_MONITOR_LIST, record.device);
    load_display_settings(&dialog_settings);
    if (dialog_settings.adapter < 0 || dialog_settings.adapter >= dialog_monitor_list.count) {
        dialog_settings.adapter = 0;
        dialog_settings.display_mode_window = 0;
    }
    set_dialog_list_selection(dialog, STARTUP_ID_MONITOR_LIST, dialog_settings.adapter);
    update_monitor_info(dialog);

    // 2. The lists, the trackbar and the buttons from the settings.
    for (const char *text : zoom_mode_texts)
        add_dialog_list_item(dialog, STARTUP_ID_ZOOM_LIST, text);
    for (const char *text : controller_texts)
        add_dialog_list_item(dialog, STARTUP_ID_CONTROLLER_LIST, text);
    set_dialog_list_selection(dialog, STARTUP_ID_ZOOM_LIST, dialog_settings.keep_aspect_ratio);
    set_dialog_list_selection(dialog, STARTUP_ID_CONTROLLER_LIST, dialog_settings.joy_pad);
    set_dialog_trackbar_position(dialog, STARTUP_ID_SIZE_TRACKBAR, dialog_settings.display_mode_window);
    set_dialog_check(dialog, dialog_settings.full_screen ? STARTUP_ID_FULL_SCREEN : STARTUP_ID_WINDOW, 1);
    set_dialog_check(dialog, STARTUP_ID_VSYNC, dialog_settings.vsync);
    set_dialog_check(dialog, STARTUP_ID_NO_DIALOG, dialog_settings.disable_dialog);
    set_dialog_check(dialog, STARTUP_ID_USE_CV, dialog_settings.use_cv);
    update_size_labels(dialog);
}

// A list's selection, or its value from the key when nothing is selected.
static int32_t list_value(PlatformDialog *dialog, int id, int32_t opened_with)
{
    int selection = get_dialog_list_selection(dialog, id);
    return selection >= 0 ? selection : opened_with;
}

// The controls' state as display settings, however the dialog ended.
static void gather_startup_settings(PlatformDialog *dialog, DisplaySettings *out)
{
    *out = dialog_settings;
    out->adapter = list_value(dialog, STARTUP_ID_MONITOR_LIST, dialog_settings.adapter);
    out->full_screen = get_dialog_check(dialog, STARTUP_ID_FULL_SCREEN);
    out->display_mode_window = get_dialog_trackbar_position(dialog, STARTUP_ID_SIZE_TRACKBAR);
    out->keep_aspect_ratio = list_value(dialog, STARTUP_ID_ZOOM_LIST, dialog_settings.keep_aspect_ratio);
    out->joy_pad = list_value(dialog, STARTUP_ID_CONTROLLER_LIST, dialog_settings.joy_pad);
    out->undivide_texture = 0;
    out->vsync = get_dialog_check(dialog, STARTUP_ID_VSYNC);
    out->disable_dialog = get_dialog_check(dialog, STARTUP_ID_NO_DIALOG);
    out->use_cv = get_dialog_check(dialog, STARTUP_ID_USE_CV);
    MonitorRect size;
    if (get_monitor_size(out->adapter, &dialog_monitor_list, &size)) {
        out->full_width = size.right - size.left;
        out->full_height = size.bottom - size.top;
    }
    WindowSize window = window_size_for_step(out->display_mode_window);
    out->window_width = window.width;
    out->window_height = window.height;
    out->back_buffer_width = out->back_buffer_height = back_buffer_side();
}

void startup_dialog_proc(PlatformDialog *dialog, DialogMessage message, int id, DialogNotification notification)
{
    switch (message) {
    case DIALOG_INIT:
        init_startup_dialog(dialog);
        break;
    case DIALOG_COMMAND:
        if (id == STARTUP_ID_OK) {
            end_dialog(dialog, 1);
        } else if (id == STARTUP_ID_CANCEL) {
            end_dialog(dialog, 0);
        } else if (id == STARTUP_ID_SAFEMODE) {
            safe_mode = 1;
            end_dialog(dialog, 1);
        } else if (id == STARTUP_ID_MONITOR_LIST && notification == DIALOG_SELECTION_CHANGED) {
            update_monitor_info(dialog);
            update_size_labels(dialog);
        }
        break;
    case DIALOG_HSCROLL:
        update_size_labels(dialog);
        break;
    case DIALOG_DESTROY: {
        DisplaySettings settings;
        gather_startup_settings(dialog, &settings);
        save_display_settings(&settings);
        free_monitor_list(&dialog_monitor_list);
        break;
    }
    }
}

int show_startup_dialog()
{
    DisplaySettings settings;
    load_display_settings(&settings);
    if (settings.disable_dialog && !show_dialog_option)
        return 0;
    // Without a display nobody could answer it: the game goes on as after a
    // dialog that cannot be shown.
    if (!dialog_display_available())
        return 0;
    return run_dialog(&startup_dialog_template, startup_dialog_proc) == 0 ? -1 : 0;
}
