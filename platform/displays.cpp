// The monitors through SDL's display list.
#include "platform/displays.h"

#include "platform/big5.h"
#include "platform/sdl_bridge.h"

#include <cstring>
#include <string>

// Asks SDL about the monitors afresh at each call and keeps nothing between calls, so SDL's video
// subsystem must already be running. The getters pass their index through valid_display before SDL
// sees it, and report a failure by returning 0.
int get_display_count()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

static int valid_display(int index)
{
    return index >= 0 && index < get_display_count();
}

static int copy_rect(int ok, const SDL_Rect &r, DisplayRect *out)
{
    if (!ok)
        return 0;
    out->x = r.x;
    out->y = r.y;
    out->width = r.w;
    out->height = r.h;
    return 1;
}

int get_display_bounds(int index, DisplayRect *out)
{
    SDL_Rect r;
    // With a bad index the && stops before SDL fills r, and copy_rect then leaves r unread.
    return copy_rect(valid_display(index) && SDL_GetDisplayBounds(index, &r) == 0, r, out);
}

int get_display_usable_bounds(int index, DisplayRect *out)
{
    SDL_Rect r;
    return copy_rect(valid_display(index) && SDL_GetDisplayUsableBounds(index, &r) == 0, r, out);
}

int get_display_name(int index, char *out, size_t size)
{
    if (!valid_display(index) || size == 0)
        return 0;
    const char *name = SDL_GetDisplayName(index);
    std::string big5 = utf8_to_big5(name ? name : "");
    // One byte is held back for the terminator. A size of 0 was refused above, so size - 1 cannot
    // wrap.
    size_t n = big5_fit_length(big5.data(), big5.size(), size - 1);
    memcpy(out, big5.data(), n);
    out[n] = '\0';
    return 1;
}

int get_display_bits_per_pixel(int index)
{
    SDL_DisplayMode mode;
    if (!valid_display(index) || SDL_GetDesktopDisplayMode(index, &mode) != 0)
        return 0;
    // SDL counts the depth of XRGB formats (24); the design counted their storage.
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    // A 15-bit format stored in 2 bytes gives 16; an 8-bit indexed one takes its depth, 8.
    return bytes >= 2 ? bytes * 8 : SDL_BITSPERPIXEL(mode.format);
}
