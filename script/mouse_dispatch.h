// The mouse dispatch: hovering, the primary click and the secondary click,
// each handed to one receiver in the order of the UI modes (the open screen,
// the yes/no dialog or the story). Called by the mouse glue while the game is
// in mouse mode and the cursor lies on the 800 x 600 logical screen.
// Owns `hovered_window_part`.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The message window's hit-map id under the cursor (1..9 the buttons), 0 none.
extern int32_t hovered_window_part;

// Every frame: the logical cursor position and the wheel (positive away from
// the player).
void dispatch_hover(int x, int y, int wheel);

// The primary button went down at the logical point.
void dispatch_click(PlatformWindow *window, int x, int y);

// The secondary button went down.
void dispatch_right_click();
