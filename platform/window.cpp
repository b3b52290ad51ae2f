// The game window over SDL.
#include "platform/window.h"

#include "platform/sdl_bridge.h"

#include <cstdlib>
#include <cstring>

struct PlatformWindow {
    SDL_Window *sdl = nullptr;
};

SDL_Window *sdl_window_of(PlatformWindow *window)
{
    return window ? window->sdl : nullptr;
}

int sdl_display_available()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0))
        return 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char *current = SDL_GetCurrentVideoDriver();
        return current && strcmp(current, "dummy") != 0 && strcmp(current, "offscreen") != 0;
    }
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}
