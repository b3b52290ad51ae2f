// Software compositing on planes: `blend_planes` (weighted mix, per-pixel mask,
// colour key, additive) and `fill_coverage` (a solid colour through an 8-bit
// coverage bitmap). Both work in the screen format at 16, 24 and 32 bits with a
// plain and a vector (SSE2) variant that give the same pixels.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

// Blend modes, as bits.
enum BlendMode {
    BLEND_MIX = 0,        // weighted mix by the global alpha
    BLEND_COLOUR_KEY = 1, // where the second source shows its colour key, the first shows through
    BLEND_MASK = 2,       // per-pixel alpha from the 8-bit mask (m + 1, 0 for 0)
    BLEND_ADDITIVE = 4,   // first + second x alpha / 256, limited to the channel's largest value
};

// The 16 text colours (blue, green, red, 0) that fill_coverage paints with;
// the text code fills them.
extern uint8_t text_colours_top[16][4];

// Mixes src1 and src2 into dst over size, each at its own position, with
// alpha (0..255; more counts as 255), an optional mask (one byte per pixel of
// src2's plane, addressed at src2's position) and the mode bits. The area is
// clipped against every plane and the mask. 1 when done or when nothing lies
// inside; 0 when a plane is missing or cannot be locked.
int blend_planes(int dst_plane, int src1_plane, int src2_plane, Point dst_pos, Point src1_pos, Point src2_pos,
                 Size size, uint16_t alpha, const MaskBuffer *mask, int mode);

// Paints colour `colour_index` of text_colours_top at every non-zero byte of
// the bitmap (rows of row_length bytes) over width x height at (x, y). 1 when
// painted, 0 when nothing was done.
int fill_coverage(int plane, int colour_index, int x, int y, int width, int height, int row_length,
                  const uint8_t *bitmap);
