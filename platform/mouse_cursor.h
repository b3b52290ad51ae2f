// The system mouse cursor: what ShowCursor, GetCursorPos with ScreenToClient,
// SetCursorPos and the system's cursor shapes gave the design. The position is
// tracked from the game window's own mouse events and from warps, so events
// injected by tests move it exactly like the player's mouse.
#pragma once

#include "platform/window.h"

// The cursor in the window's client pixels. Where a display exists and the
// pointer has left the window, the system's pointer position is read instead,
// so a point outside the client area is reported as such.
void get_cursor_client_position(PlatformWindow *window, int *x, int *y);

// Moves the cursor to a client point (SetCursorPos). The window system reports
// the move as mouse motion, as the design's mouse device saw it.
void warp_cursor(PlatformWindow *window, int x, int y);

// Shows or hides the system cursor over the game's windows; and whether it is shown.
void show_system_cursor(int shown);
int system_cursor_shown();

// Cursor shapes (LoadCursor's IDC_ARROW and IDC_HAND).
enum SystemCursorShape {
    SYSTEM_CURSOR_ARROW = 0,
    SYSTEM_CURSOR_HAND = 1,
};

struct PlatformCursor;

// Creates a cursor of the system's shape (null when the system has none);
// free_system_cursor releases it (null is fine). set_system_cursor makes it the
// cursor over the game's windows.
PlatformCursor *create_system_cursor(int shape);
void free_system_cursor(PlatformCursor *cursor);
void set_system_cursor(PlatformCursor *cursor);
