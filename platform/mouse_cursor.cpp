// The system cursor over SDL, with the position tracked from the game window's
// events (SDL learns pushed events' positions only from its own drivers).
#include "platform/mouse_cursor.h"

#include "platform/sdl_bridge.h"

// Keeps the pointer's position in the window's own fields, written by its mouse events and by
// warps, and read back by the position query unless the pointer is outside and a display exists.
// Cursor shapes are separate: each is an SDL cursor in a heap wrapper that its creator gives back
// to free_system_cursor.
struct PlatformCursor {
    SDL_Cursor *sdl = nullptr;
};

void track_cursor_event(PlatformWindow *window, const SDL_Event *event)
{
    if (event->type == SDL_MOUSEMOTION && event->motion.windowID == window->id) {
        window->cursor_x = event->motion.x;
        window->cursor_y = event->motion.y;
        window->cursor_outside = 0;
    } else if ((event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP)
               && event->button.windowID == window->id) {
        // A button event moves the position but leaves cursor_outside alone; motion and warps
        // clear it.
        window->cursor_x = event->button.x;
        window->cursor_y = event->button.y;
    }
}

void get_cursor_client_position(PlatformWindow *window, int *x, int *y)
{
    *x = 0;
    *y = 0;
    if (!window)
        return;
    if (window->cursor_outside && sdl_display_available()) {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        // Both positions are in desktop coordinates, so their difference is relative to the
        // window: pointer x 90 with the window at 100 gives -10, left of the client area.
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window->sdl, &wx, &wy);
        *x = gx - wx;
        *y = gy - wy;
        return;
    }
    *x = window->cursor_x;
    *y = window->cursor_y;
}

void warp_cursor(PlatformWindow *window, int x, int y)
{
    if (!window)
        return;
    SDL_WarpMouseInWindow(window->sdl, x, y);
    // Stored at once, so a read before the motion event arrives already sees the new place.
    window->cursor_x = x;
    window->cursor_y = y;
    window->cursor_outside = 0;
}

void show_system_cursor(int shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

int system_cursor_shown()
{
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

PlatformCursor *create_system_cursor(int shape)
{
    SDL_Cursor *sdl = SDL_CreateSystemCursor(shape == SYSTEM_CURSOR_HAND ? SDL_SYSTEM_CURSOR_HAND
                                                                          : SDL_SYSTEM_CURSOR_ARROW);
    // Checked before the wrapper is allocated, so a returned cursor always holds an SDL cursor.
    if (!sdl)
        return nullptr;
    PlatformCursor *cursor = new PlatformCursor;
    cursor->sdl = sdl;
    return cursor;
}

void free_system_cursor(PlatformCursor *cursor)
{
    if (!cursor)
        return;
    SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

void set_system_cursor(PlatformCursor *cursor)
{
    if (cursor)
        SDL_SetCursor(cursor->sdl);
}
