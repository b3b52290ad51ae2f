// The clipboard through SDL, converted between Big5 and UTF-8.
#include "platform/clipboard.h"

#include "platform/big5.h"
#include "platform/sdl_bridge.h"

int set_clipboard_text(const char *text)
{
    std::string utf8 = big5_to_utf8(text);
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::string get_clipboard_text()
{
    char *utf8 = SDL_GetClipboardText();
    if (!utf8)
        return "";
    std::string big5 = utf8_to_big5(utf8);
    SDL_free(utf8);
    return big5;
}
