// The glyph rasteriser: draw_text puts Big5 text into a colour plane (glyph
// rectangles painted with a vertical two-colour gradient) and an 8-bit
// coverage buffer of the plane's size, optionally with a one-pixel outline;
// the caller blends the plane through the coverage later. Six punctuation
// characters have built-in bitmaps at the four standard cell sizes. Owns the
// colour tables and smooth_text_enabled.
#pragma once
#include <cstdint>

enum { TEXT_COLOUR_COUNT = 16, BUILTIN_GLYPH_COUNT = 6, BUILTIN_SIZE_COUNT = 4 };

// Gradient top, gradient bottom and outline colour per colour index, as bytes
// blue, green, red, 0 (fill_coverage paints with the first).
extern uint8_t text_colours_top[TEXT_COLOUR_COUNT][4];
extern const uint8_t text_colours_bottom[TEXT_COLOUR_COUNT][4];
extern const uint8_t text_colours_edge[TEXT_COLOUR_COUNT][4];

// Colours of the plain path, 0x00BBGGRR; entry 7 is its outline colour.
extern const uint32_t plain_text_colours[TEXT_COLOUR_COUNT];

// 1 while glyphs are drawn smooth; cleared for the rest of the run when a
// smooth font or a glyph outline cannot be had.
extern int smooth_text_enabled;

// A colour table entry as 0x00BBGGRR.
uint32_t text_colour_value(const uint8_t entry[4]);

// Draws text with a fixed advance (byte i starts at x + i x cell width) into
// plane (-1 the back buffer) and, when alpha is given (plane width x height,
// pitch = plane width), its coverage; colours, when given, holds a colour
// index per byte. Returns the drawn height: the lowest glyph bottom minus y,
// at least the cell height; 0 when no font can be made or memory runs out.
int draw_text(int plane, int colour_index, int x, int y, int cell_width, int cell_height, const char *face,
              const char *text, uint8_t *alpha, const uint8_t *colours);

// Writes a grey glyph bitmap (rows padded to 4 bytes, levels 0..64) into the
// alpha buffer with its top-left at (x, y), clipped to the buffer on both
// axes: each non-zero g becomes min(4 g, 255); zeros leave the buffer.
void gray_glyph_to_alpha(int rows, int width, uint8_t *alpha, const uint8_t *bitmap, int x, int y,
                         int buffer_width, int buffer_height);

// For every non-zero g of the glyph at (x, y), raises the 3 x 3 alpha pixels
// around it (inside the buffer) to at least min(4 g, 255).
void dilate_mask(int buffer_width, uint8_t *alpha, const uint8_t *bitmap, int x, int y, int buffer_height,
                 int width, int rows);

// The built-in bitmap of code at cell width x height (two cells wide, one
// high, levels 0..63, rows of two cells), or null when it has none there.
const uint8_t *builtin_glyph(unsigned code, int cell_width, int cell_height);
