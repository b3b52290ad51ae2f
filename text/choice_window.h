// The choice window: up to four item bars in the 664 x 261 area at (78, 118),
// their texts and their fade-in. Owns choice_coverage.
#pragma once
#include <cstdint>

#include "graphics/mask.h"

enum {
    CHOICE_AREA_PLANE = 2032,
    CHOICE_TEXT_PLANE = 2033,
    CHOICE_AREA_X = 78,
    CHOICE_AREA_Y = 118,
    CHOICE_AREA_WIDTH = 664,
    CHOICE_AREA_HEIGHT = 261,
    CHOICE_BAR_HEIGHT = 63,
};

// 664 x 261, made with the window's buffers (create_message_window_buffers).
extern MaskBuffer choice_coverage;

// y of the k-th of n shown bars inside the area.
inline int choice_bar_y(int n, int k) { return (CHOICE_AREA_HEIGHT - CHOICE_BAR_HEIGHT * n) / 2 + 66 * k; }

// x of an item text of `bytes` bytes inside the area (centred on 332).
inline int choice_text_x(int bytes) { return 332 - 6 * bytes; }

// The colour index of item i: 12 hovered, 13 read before, else 15.
int choice_item_colour(int i);

void start_choice_fade();
void start_choice_fade_out();
void step_choice_fade(int frames);
void draw_choice_window(int frames, int redraw_texts, int redraw_window);

// The shown item under a point of the screen, or -1.
int hit_test_choice_window(int x, int y);
