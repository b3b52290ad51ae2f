// Message boxes over SDL, echoed to standard error, with a capture for tests.
#include "platform/message_box.h"

#include "platform/big5.h"
#include "platform/sdl_bridge.h"

#include <cstdio>
#include <mutex>

// Writes each box to standard error as UTF-8 first, then settles it in one of three ways: recorded
// while a capture is on, answered at once where there is no display, or shown through SDL. The
// capture flag and list are shared by the functions here and touched only under capture_lock.
static std::mutex capture_lock;
static int capture_on = 0;
static std::vector<CapturedMessageBox> captured;

void begin_message_box_capture()
{
    std::lock_guard<std::mutex> guard(capture_lock);
    capture_on = 1;
    captured.clear();
}

std::vector<CapturedMessageBox> take_captured_message_boxes()
{
    std::lock_guard<std::mutex> guard(capture_lock);
    std::vector<CapturedMessageBox> out;
    // The swap empties the shared list, so a box is handed out once; capture stays on.
    out.swap(captured);
    return out;
}

int show_platform_message_box(PlatformWindow *owner, unsigned type, const char *caption, const char *text)
{
    int utf8 = (type & BOX_TEXT_UTF8) != 0;
    std::string caption_utf8 = utf8 ? std::string(caption ? caption : "") : big5_to_utf8(caption ? caption : "");
    std::string text_utf8 = utf8 ? std::string(text ? text : "") : big5_to_utf8(text ? text : "");
    fprintf(stderr, "[%s] %s%s", caption_utf8.c_str(), text_utf8.c_str(),
            (!text_utf8.empty() && text_utf8.back() == '\n') ? "" : "\n");
    fflush(stderr);

    // The low four bits pick the button set: type 0x34 gives 0x04, so the default answer is
    // BOX_ID_YES (6).
    unsigned buttons = type & 0x0f;
    int first_button = buttons == BOX_YES_NO ? BOX_ID_YES : BOX_ID_OK;
    {
        // The guard's scope ends before SDL is called, so the lock is not held while a box waits
        // for the player.
        std::lock_guard<std::mutex> guard(capture_lock);
        if (capture_on) {
            captured.push_back(CapturedMessageBox{type, caption ? caption : "", text ? text : ""});
            return first_button;
        }
    }
    if (!sdl_display_available())
        return first_button;

    SDL_MessageBoxButtonData ok_buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BOX_ID_OK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BOX_ID_CANCEL, "Cancel"},
    };
    SDL_MessageBoxButtonData yes_no_buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BOX_ID_YES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BOX_ID_NO, "No"},
    };
    SDL_MessageBoxData data = {};
    // Icon values share bits (0x30 is 0x10 | 0x20), so the whole field is compared, not single
    // bits. Question and no icon also show as information.
    unsigned icon = type & 0xf0;
    data.flags = icon == BOX_ICON_ERROR ? SDL_MESSAGEBOX_ERROR
               : icon == BOX_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
               : SDL_MESSAGEBOX_INFORMATION;
    data.window = sdl_window_of(owner);
    data.title = caption_utf8.c_str();
    data.message = text_utf8.c_str();
    if (buttons == BOX_YES_NO) {
        data.numbuttons = 2;
        data.buttons = yes_no_buttons;
    } else {
        // A count of 1 leaves the array's Cancel entry out of a plain OK box.
        data.numbuttons = buttons == BOX_OK_CANCEL ? 2 : 1;
        data.buttons = ok_buttons;
    }
    int pressed = 0;
    // A failed call, or one that yields no positive button id, counts as the first button.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0)
        return first_button;
    return pressed;
}
