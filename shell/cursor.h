// The mouse glue around the display scaler: mouse or keyboard mode, the
// cursor in client and logical pixels, the idle auto-hide, smooth warps and
// the hand cursor. Owns `cursor_state`, `input_mode`, `cursor_handles` and
// `cursor_shape`.
#pragma once
#include <cstdint>

#include "common/input_records.h"
#include "platform/mouse_cursor.h"
#include "platform/window.h"

struct CursorState {
    int32_t visible;                       // the system cursor is shown
    int32_t client_x, client_y;            // client pixels
    int32_t logical_x, logical_y;          // the same point on the 800 x 600 screen
    int32_t previous_client_x, previous_client_y;
    uint32_t idle;                         // ms without movement while visible
    int32_t warping;                       // a smooth move runs
    int32_t warp_start_x, warp_start_y;    // client points
    int32_t warp_target_x, warp_target_y;
    uint32_t warp_start_time;
    uint32_t warp_duration;                // 250 ms
};

extern CursorState cursor_state;

// 1 mouse mode, 0 keyboard mode (keyboard and game controller).
extern int32_t input_mode;

// 0 the arrow, 1 the hand cursor; the shape the window shows.
extern PlatformCursor *cursor_handles[2];
extern int32_t cursor_shape;

// Once per active frame: switches between mouse and keyboard mode, hands the
// keys, the hovering and the clicks on. 1 when the mouse was active this
// frame (mouse mode, no warp, inside the logical screen, left button held or
// button 1, 2 or 3 pressed). *skip_held: either Ctrl or controller bit 13.
int handle_mouse_input(const ButtonInput *key, const ButtonInput *pad, uint32_t now, int *skip_held);

// After the frame is composed: the idle cursor hides after 10 s (CursorHide)
// and comes back with the next movement or activity.
void update_cursor_autohide(uint32_t elapsed, int active);

// Moves the cursor smoothly to a logical point over 250 ms / back to where
// the last warp started (not with DisableCursor on or Dialog off).
void start_cursor_warp(int x, int y);
void start_cursor_warp_back();
void step_cursor_warp(uint32_t now, PlatformWindow *window);

// The hand cursor (the system's), and its release.
PlatformCursor *load_hand_cursor();
void free_hand_cursor(PlatformCursor *cursor);
