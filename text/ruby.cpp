// Ruby over base text, in the face in use.
#include "text/ruby.h"

#include <cstring>

#include "platform/big5.h"
#include "text/draw_text.h"
#include "text/fonts.h"

// Draws a short reading above its base text in one of two layouts. Ruby at least as wide as the
// base is drawn as one string centred over it and pushed inside the screen limits; narrower ruby
// is drawn character by character with equal gaps.
enum { RUBY_CELL_WIDTH = 4, RUBY_CELL_HEIGHT = 8 };

static int ruby_width(const char *ruby)
{
    return (int)strlen(ruby) * RUBY_CELL_WIDTH; // a double-byte character is two cells
}

void draw_ruby(Rect *out, int plane, int colour_index, int x, int y, int ruby_chars, int base_width,
               const char *ruby, uint8_t *coverage, int right_limit)
{
    *out = {0, 0, 0, 0};
    if (y < 0)
        y = 0;
    const char *face = get_font_face_in_use();
    int width = ruby_width(ruby);
    int length = (int)strlen(ruby);
    if (length == 0)
        return;
    if (width >= base_width) {
        // For x 100, a base of 48 and ruby of 56, left is 100 + 24 - 28 = 96.
        int left = x + base_width / 2 - width / 2;
        if (left < 0)
            left = 0;
        if (left + width > right_limit)
            left = right_limit - width;
        // Ruby wider than right_limit fits nowhere, so nothing is drawn and *out stays empty.
        if (left < 0)
            return;
        int h = draw_text(plane, colour_index, left, y, RUBY_CELL_WIDTH, RUBY_CELL_HEIGHT, face, ruby, coverage,
                          nullptr);
        *out = {left, y, left + width, y + h};
        return;
    }
    // A wide base: equal gaps before, between and after the characters.
    int gap = (base_width - width) / (ruby_chars + 1);
    // Four double-byte characters are 32 wide; over a base of 96 the gap is 64 / 5 = 12.
    int left = x + gap;
    *out = {left, y, left, y};
    for (int i = 0; i < length;) {
        int bytes = (int)big5_char_bytes(ruby + i, (size_t)(length - i));
        char one[3] = {ruby[i], bytes == 2 ? ruby[i + 1] : '\0', '\0'};
        int h = draw_text(plane, colour_index, left, y, RUBY_CELL_WIDTH, RUBY_CELL_HEIGHT, face, one, coverage,
                          nullptr);
        left += bytes * RUBY_CELL_WIDTH;
        if (y + h > out->bottom)
            out->bottom = y + h;
        out->right = left;
        left += gap;
        i += bytes;
    }
}
