// The window's icon (what the window class's large and small icons were).
// SDL takes one picture; under X11 every size goes into _NET_WM_ICON, so that
// the desktop picks the one drawn for the size it shows. The pictures are kept
// with the window, to be given again when SDL makes the system's window anew.
#include "platform/window.h"

#include "platform/sdl_bridge.h"

#include <SDL2/SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

// Under X11 every picture goes into _NET_WM_ICON: per picture its width, its
// height, then its ARGB pixels, each a long (a property of format 32 is a long
// on the client side).
static void set_x11_icons(PlatformWindow *window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    std::vector<unsigned long> data;
    const uint32_t *pixels = window->icon_pixels.data();
    for (int size : window->icon_sizes) {
        data.push_back((unsigned long)size);
        data.push_back((unsigned long)size);
        for (int p = 0; p < size * size; p++)
            data.push_back(*pixels++);
    }
    Display *display = info.info.x11.display;
    Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, property, XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char *)data.data(), (int)data.size());
    XFlush(display);
#else
    (void)window;
#endif
}

void apply_window_icons(PlatformWindow *window)
{
    if (!window || window->icon_sizes.empty())
        return;
    // SDL takes the largest picture (the window system scales it as needed).
    size_t largest = 0, offset = 0, largest_offset = 0;
    for (size_t i = 0; i < window->icon_sizes.size(); i++) {
        if (window->icon_sizes[i] > window->icon_sizes[largest]) {
            largest = i;
            largest_offset = offset;
        }
        offset += (size_t)window->icon_sizes[i] * window->icon_sizes[i];
    }
    int size = window->icon_sizes[largest];
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(window->icon_pixels.data() + largest_offset, size,
                                                              size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(window->sdl, surface);
    SDL_FreeSurface(surface);
    set_x11_icons(window);
}

int set_platform_window_icon(PlatformWindow *window, const WindowIcon *icons, int count)
{
    if (!window || !icons || count < 1)
        return 0;
    window->icon_sizes.clear();
    window->icon_pixels.clear();
    for (int i = 0; i < count; i++) {
        if (!icons[i].argb || icons[i].size < 1)
            return 0;
        window->icon_sizes.push_back(icons[i].size);
        window->icon_pixels.insert(window->icon_pixels.end(), icons[i].argb,
                                   icons[i].argb + (size_t)icons[i].size * icons[i].size);
    }
    apply_window_icons(window);
    return 1;
}
