// Line layout of the current message: breaks message_state.text into lines
// and replaces each visible byte's size percent in message_state.layout by
// the packed layout word (size, line, y offset in the line, line height).
#pragma once
#include <cstdint>

#include "platform/font.h"

// The packed layout word: bits 23..31 size percent, 20..22 line mod 8,
// 11..19 y offset mod 512, 2..10 line height mod 512.
inline uint32_t make_layout_word(int size, int line, int y, int height)
{
    return (uint32_t)(size & 511) << 23 | (uint32_t)(line & 7) << 20 | (uint32_t)(y & 511) << 11 |
           (uint32_t)(height & 511) << 2;
}
inline int layout_word_size(uint32_t w) { return (int)(w >> 23); }
inline int layout_word_line(uint32_t w) { return (int)(w >> 20 & 7); }
inline int layout_word_y(uint32_t w) { return (int)(w >> 11 & 511); }
inline int layout_word_height(uint32_t w) { return (int)(w >> 2 & 511); }

// The face text of the current message is measured and drawn in:
// SpecialFontName for a special-font message, else the face in use.
const char *get_message_face(int special_font);

// Lays out message_state.text (page-mode cells while the page mode is on).
void layout_message_text();

// The metrics of a font of the cell size and face: from its glyph cache when
// it has them, else from a font made for the purpose; zeroed when none can be.
void get_font_metrics(int cell_width, int cell_height, const char *face, FontMetrics *metrics);

// Width (bottom-window cells) and line height of line `line` of a laid-out
// text; returns its bytes, newline-marker bytes included.
int measure_layout_line(const char *text, int line, int *width, int *height, const uint32_t *words);

// x offset in the bottom window of the k-th sized byte of a line of a
// laid-out text (one word per byte), and of message_state.
int layout_char_x_in(const char *text, const uint32_t *words, int line, int k);
int layout_char_x(int line, int k);
