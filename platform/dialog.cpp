// The controls' state of a dialog and the messages to its procedure: the part
// of the dialog manager that needs no window (the window is dialog_window.cpp).
#include "platform/dialog.h"

#include "platform/sdl_bridge.h"

// Linear search over the dialog's own copies, in template order, so the first of two equal ids
// wins. Id 0 never matches, which lets many labels share it. The pointer leads into the controls
// vector and holds only until that vector is changed.
static DialogControl *find_control(PlatformDialog *dialog, int id)
{
    if (id == 0)
        return nullptr;
    for (DialogControl &control : dialog->controls)
        if (control.source->id == id)
            return &control;
    return nullptr;
}

int dialog_display_available()
{
    return sdl_display_available();
}

// Keeps pointers into the template rather than copies, so the template must outlive the dialog.
// The controls stand in template order, which the grouping of radio buttons relies on.
void open_dialog_state(PlatformDialog *dialog, const DialogTemplate *source, DialogProc proc)
{
    dialog->source = source;
    dialog->proc = proc;
    dialog->ended = 0;
    dialog->end_code = 0;
    dialog->controls.clear();
    for (int i = 0; i < source->control_count; i++) {
        // Zeroing gives a trackbar the range 0..0, so a position set before its range is clamped
        // to 0.
        DialogControl control = {};
        control.source = &source->controls[i];
        control.text = control.source->text ? control.source->text : "";
        control.selection = -1;
        dialog->controls.push_back(control);
    }
    // Sent last, so the procedure can address every control, and may already end the dialog here
    // because ended was cleared above.
    dialog->proc(dialog, DIALOG_INIT, 0, DIALOG_CLICKED);
}

void close_dialog_state(PlatformDialog *dialog)
{
    // The procedure is told while the controls still exist. Clearing source and proc afterwards
    // makes a second call send nothing.
    if (dialog->source && dialog->proc)
        dialog->proc(dialog, DIALOG_DESTROY, 0, DIALOG_CLICKED);
    dialog->controls.clear();
    dialog->source = nullptr;
    dialog->proc = nullptr;
}

void end_dialog(PlatformDialog *dialog, int code)
{
    // The first end code stays: ending with 1 and then with 2 leaves 1. Only a flag is set here;
    // the loop in run_dialog sees it and closes the window.
    if (dialog->ended)
        return;
    dialog->ended = 1;
    dialog->end_code = code;
}

void set_dialog_text(PlatformDialog *dialog, int id, const std::string &text)
{
    if (DialogControl *control = find_control(dialog, id))
        control->text = text;
}

std::string get_dialog_text(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    return control ? control->text : std::string();
}

void add_dialog_list_item(PlatformDialog *dialog, int id, const std::string &text)
{
    if (DialogControl *control = find_control(dialog, id))
        control->items.push_back(text);
}

int get_dialog_list_count(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    return control ? (int)control->items.size() : 0;
}

void set_dialog_list_selection(PlatformDialog *dialog, int id, int index)
{
    // With three items, index 2 is kept while 3 or -5 becomes -1. The procedure is not told,
    // unlike in choose_dialog_list_item.
    if (DialogControl *control = find_control(dialog, id))
        control->selection = index >= 0 && index < (int)control->items.size() ? index : -1;
}

int get_dialog_list_selection(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    return control ? control->selection : -1;
}

void set_dialog_check(PlatformDialog *dialog, int id, int checked)
{
    if (DialogControl *control = find_control(dialog, id))
        control->checked = checked != 0;
}

int get_dialog_check(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    return control ? control->checked : 0;
}

static int clamp_position(const DialogControl &control, int position)
{
    if (position > control.range_max)
        position = control.range_max;
    if (position < control.range_min)
        position = control.range_min;
    return position;
}

void set_dialog_trackbar_range(PlatformDialog *dialog, int id, int min, int max)
{
    DialogControl *control = find_control(dialog, id);
    if (!control)
        return;
    control->range_min = min;
    // A reversed range collapses to its minimum: 10..5 becomes 10..10. This keeps range_min <=
    // range_max, which clamp_position needs to return a value inside both limits.
    control->range_max = max < min ? min : max;
    control->position = clamp_position(*control, control->position);
}

void set_dialog_trackbar_position(PlatformDialog *dialog, int id, int position)
{
    if (DialogControl *control = find_control(dialog, id))
        control->position = clamp_position(*control, position);
}

int get_dialog_trackbar_position(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    return control ? control->position : 0;
}

// An automatic radio button turns the others of its run of radio buttons off.
static void check_radio_in_group(PlatformDialog *dialog, size_t index)
{
    // Widens from index in both directions until another kind of control or the end of the list.
    // With radio, radio, label, radio, a click on index 1 covers 0..1 and leaves index 3 as it
    // was.
    size_t first = index, last = index;
    while (first > 0 && dialog->controls[first - 1].source->kind == DIALOG_RADIO_BUTTON)
        first--;
    while (last + 1 < dialog->controls.size() && dialog->controls[last + 1].source->kind == DIALOG_RADIO_BUTTON)
        last++;
    for (size_t i = first; i <= last; i++)
        dialog->controls[i].checked = i == index;
}

void click_dialog_control(PlatformDialog *dialog, int id)
{
    DialogControl *control = find_control(dialog, id);
    // Once the dialog has ended, actions change nothing and send nothing; DIALOG_DESTROY is the
    // one message still to come.
    if (!control || dialog->ended)
        return;
    // The state changes before the message goes out, so the procedure reads the new value. The
    // subtraction turns the pointer into an index, as the vector is contiguous.
    if (control->source->kind == DIALOG_RADIO_BUTTON)
        check_radio_in_group(dialog, (size_t)(control - dialog->controls.data()));
    else if (control->source->kind == DIALOG_CHECK_BOX)
        control->checked = !control->checked;
    dialog->proc(dialog, DIALOG_COMMAND, id, DIALOG_CLICKED);
}

void choose_dialog_list_item(PlatformDialog *dialog, int id, int index)
{
    DialogControl *control = find_control(dialog, id);
    // An index outside the list is ignored and the old selection stays, where
    // set_dialog_list_selection would clear it.
    if (!control || dialog->ended || index < 0 || index >= (int)control->items.size())
        return;
    control->selection = index;
    dialog->proc(dialog, DIALOG_COMMAND, id, DIALOG_SELECTION_CHANGED);
}

void move_dialog_trackbar(PlatformDialog *dialog, int id, int position)
{
    DialogControl *control = find_control(dialog, id);
    if (!control || dialog->ended)
        return;
    control->position = clamp_position(*control, position);
    dialog->proc(dialog, DIALOG_HSCROLL, id, DIALOG_CLICKED);
}

void press_dialog_key(PlatformDialog *dialog, int return_key)
{
    if (dialog->ended)
        return;
    if (!return_key) {
        // Sent directly, so no control needs to have this id. The dialog stays open unless the
        // procedure answers with end_dialog.
        dialog->proc(dialog, DIALOG_COMMAND, DIALOG_ID_CANCEL, DIALOG_CLICKED);
        return;
    }
    // The first default button is pressed, through the same path as a mouse click; without one,
    // Return does nothing.
    for (DialogControl &control : dialog->controls)
        if (control.source->kind == DIALOG_DEFAULT_BUTTON) {
            click_dialog_control(dialog, control.source->id);
            return;
        }
}
