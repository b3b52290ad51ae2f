// Ruby drawing: the reading of a base text in 4 x 8 cells above it, centred
// over the base or spread across it.
#pragma once
#include <cstdint>

#include "platform/surface.h"

// Draws ruby text of ruby_chars characters over a base base_width pixels wide
// starting at x, its top at y (at least 0), into plane and coverage, kept left
// of right_limit. *out gets the drawn rectangle (empty when nothing was drawn).
void draw_ruby(Rect *out, int plane, int colour_index, int x, int y, int ruby_chars, int base_width,
               const char *ruby, uint8_t *coverage, int right_limit);
