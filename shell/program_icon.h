// The program's own icon: a story's message window with its name plate, three
// lines of text and the click-wait mark, drawn at the two sizes a desktop
// shows (title bar and task list 16 x 16, switcher 32 x 32).
#pragma once
#include <cstdint>

enum { PROGRAM_ICON_LARGE = 32, PROGRAM_ICON_SMALL = 16 };

// Fills size x size ARGB pixels (rows from the top, alpha 0 or 255) with the
// icon; 1, or 0 for a size it is not drawn at.
int draw_program_icon(int size, uint32_t *argb);
