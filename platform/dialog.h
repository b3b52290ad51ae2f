// Modal dialogs from a template of controls: what the dialog manager gave the
// design (a dialog resource, DialogBoxParam, the controls' messages and the
// dialog procedure). The dialog runs in a window of its own, drawn with Dear
// ImGui over SDL_Renderer, before any game window exists. The controls' state
// lives in a PlatformDialog that works without a window, so a test can drive a
// dialog procedure through the same calls a player's clicks make.
// Keys: Return presses the default push button, Escape and closing the window
// send the command of id DIALOG_ID_CANCEL, as in a Windows dialog.
#pragma once
#include <string>
#include <vector>

enum DialogControlKind {
    DIALOG_PUSH_BUTTON,
    DIALOG_DEFAULT_BUTTON,
    DIALOG_LABEL,
    DIALOG_CENTRED_LABEL,
    DIALOG_EDGE_LABEL,    // a label inside a sunken frame
    DIALOG_RADIO_BUTTON,  // automatic: consecutive radio buttons form one group
    DIALOG_CHECK_BOX,     // automatic
    DIALOG_DROP_LIST,
    DIALOG_TRACKBAR,
};

// Messages to the dialog procedure.
enum DialogMessage {
    DIALOG_INIT,    // the controls exist; fill them
    DIALOG_COMMAND, // a button was pressed or a list's selection changed (id, notification)
    DIALOG_HSCROLL, // a trackbar moved (id)
    DIALOG_DESTROY, // the dialog is closing, however it ended; the controls still hold their state
};

enum DialogNotification {
    DIALOG_CLICKED,
    DIALOG_SELECTION_CHANGED,
};

enum { DIALOG_ID_CANCEL = 2 };

// One control of a template; positions and sizes in dialog units (a quarter of
// the average character width, an eighth of the character height).
struct DialogControlTemplate {
    int id; // 0 for controls the procedure never addresses
    DialogControlKind kind;
    const char *text;
    int x, y, width, height;
};

struct DialogTemplate {
    const char *caption;
    int width, height; // dialog units
    const DialogControlTemplate *controls;
    int control_count;
};

struct DialogControl {
    const DialogControlTemplate *source;
    std::string text;
    std::vector<std::string> items; // drop lists
    int selection;                  // drop lists: -1 for none
    int checked;                    // radio buttons and check boxes
    int range_min, range_max, position; // trackbars
};

struct PlatformDialog;
typedef void (*DialogProc)(PlatformDialog *dialog, DialogMessage message, int id, DialogNotification notification);

struct PlatformDialog {
    const DialogTemplate *source;
    DialogProc proc;
    std::vector<DialogControl> controls;
    int ended;
    int end_code;
    // What the window system's frame adds to a captioned window's client
    // size, measured on the dialog's own window (0 x 0 when it reports none:
    // no window manager, the dummy driver, or no window).
    int frame_width, frame_height;
};

// 1 when a dialog can be seen and answered here (a display exists and the
// video driver is not the dummy one).
int dialog_display_available();

// Creates the dialog's window and runs it modally until the procedure ends it;
// the procedure receives DIALOG_INIT first and DIALOG_DESTROY last. Returns the
// end code, or -1 when the window cannot be made (the procedure then receives
// nothing). Runs under the dummy video driver too (tests script its keys).
int run_dialog(const DialogTemplate *source, DialogProc proc);

// Builds the controls of a template without a window and sends DIALOG_INIT;
// frame_width, frame_height must be set before.
void open_dialog_state(PlatformDialog *dialog, const DialogTemplate *source, DialogProc proc);

// Sends DIALOG_DESTROY (once) and frees the controls.
void close_dialog_state(PlatformDialog *dialog);

// What the procedure calls (EndDialog, SetDlgItemText, the list, button and
// trackbar messages). Unknown ids are ignored and read as empty.
void end_dialog(PlatformDialog *dialog, int code);
void set_dialog_text(PlatformDialog *dialog, int id, const std::string &text);
std::string get_dialog_text(PlatformDialog *dialog, int id);
void add_dialog_list_item(PlatformDialog *dialog, int id, const std::string &text);
int get_dialog_list_count(PlatformDialog *dialog, int id);
void set_dialog_list_selection(PlatformDialog *dialog, int id, int index); // outside the list: none
int get_dialog_list_selection(PlatformDialog *dialog, int id);             // -1: none
void set_dialog_check(PlatformDialog *dialog, int id, int checked);
int get_dialog_check(PlatformDialog *dialog, int id);
void set_dialog_trackbar_range(PlatformDialog *dialog, int id, int min, int max); // the position is kept inside
void set_dialog_trackbar_position(PlatformDialog *dialog, int id, int position);  // clamped to the range
int get_dialog_trackbar_position(PlatformDialog *dialog, int id);

// What a player's actions do: the control changes and the procedure is told.
void click_dialog_control(PlatformDialog *dialog, int id);                  // buttons, radio buttons, check boxes
void choose_dialog_list_item(PlatformDialog *dialog, int id, int index);   // a drop list's new selection
void move_dialog_trackbar(PlatformDialog *dialog, int id, int position);
void press_dialog_key(PlatformDialog *dialog, int return_key);              // 1 Return, 0 Escape
