// Message boxes: what MessageBoxA gave the design. The text always goes to
// standard error as UTF-8; a box is shown only where a display exists, and
// without one the call returns at once with the box's first button. Tests
// capture the boxes instead of showing them.
#pragma once
#include <string>
#include <vector>

#include "platform/window.h"

// Box types (the MB_ values the engine uses).
enum {
    BOX_OK = 0x00,
    BOX_OK_CANCEL = 0x01,
    BOX_YES_NO = 0x04,
    BOX_ICON_ERROR = 0x10,
    BOX_ICON_QUESTION = 0x20,
    BOX_ICON_WARNING = 0x30,
    BOX_ICON_INFORMATION = 0x40,
    // Caption and text are UTF-8, not Big5: the engine's own Japanese texts,
    // which code page 950 cannot hold (Big5 arguments are converted first).
    BOX_TEXT_UTF8 = 0x40000000,
};

// Pressed buttons (the ID values).
enum {
    BOX_ID_OK = 1,
    BOX_ID_CANCEL = 2,
    BOX_ID_YES = 6,
    BOX_ID_NO = 7,
};

// Shows a box with Big5 (or, with BOX_TEXT_UTF8, UTF-8) caption and text, owned by owner (may be null), and
// returns the pressed button.
int show_platform_message_box(PlatformWindow *owner, unsigned type, const char *caption, const char *text);

struct CapturedMessageBox {
    unsigned type;
    std::string caption; // as passed (Big5, or UTF-8 with BOX_TEXT_UTF8)
    std::string text;    // as passed
};

// From now on boxes are recorded (and still written to standard error) instead
// of shown.
void begin_message_box_capture();

// The boxes recorded since the capture began or since the last call.
std::vector<CapturedMessageBox> take_captured_message_boxes();
