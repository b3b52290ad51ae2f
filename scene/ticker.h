// The ticker: one line of text scrolling from right to left through a window
// of the screen, fading over 32 pixels at both edges of the window, repeated
// without end or run once. Owns `ticker` (made at game start, null without
// memory) and its slot-file record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    TICKER_PLANE = 2020,
    TICKER_TEXT_BYTES = 256,
    TICKER_MIN_WIDTH = 65,
    TICKER_EDGE = 32,
    TICKER_RECORD_BYTES = 296,
};

struct Ticker {
    int32_t speed;        // pixels per frame tick
    int32_t plane;
    int32_t x, y;         // the window's top-left corner
    int32_t width;        // the window's width, at least 65
    int32_t one_pass;     // runs through once, then stops
    int32_t render;       // the text must be rasterised before the next draw
    int32_t active;
    int32_t entering;     // the text's head is still on its way to the left edge
    int32_t offset;       // pixels scrolled since the start
    char text[TICKER_TEXT_BYTES];
    int32_t text_width;   // glyph width x byte length + 4
    int32_t text_height;  // glyph height + 4
    MaskBuffer buffer;    // coverage of the rendered line, text_width x text_height
    int32_t width_asked;
    int32_t glyph_w, glyph_h;
    int32_t colour;
    int32_t font_choice;  // 1: SpecialFontName; 0: the face in use
};

extern Ticker *ticker;

// Makes ticker: plane 2020, width 800 at (0, 0), inactive. 0 without memory.
int create_ticker();
// The teardown at shutdown: plane and buffer, then the record.
void destroy_ticker();

// Starts the text (cut to 255 bytes on a character boundary) in a window of
// width at the ticker's x, y. 1, or 0 when the buffer cannot be had.
int start_ticker(const char *text, int glyph_w, int glyph_h, int colour, int font_choice, int speed,
                 int one_pass, int width);

// Releases the plane, frees the buffer, inactive.
void stop_ticker();

// stop_ticker, and every field back to what create_ticker gives it (the
// return to the title).
void clear_ticker();

// The teardown of the plane and buffer (shutdown and the return to the title).
void free_ticker();

// The compositor's scroll before each draw: speed x ticks. An endless ticker
// that has filled its window keeps its offset within one text width of it,
// which shows the same picture.
void advance_ticker(int ticks);

// Draws the window onto plane 1: 0 when nothing was drawn, else the bits 1,
// 2, 4 for the rectangles (each may be null) the window meets.
int draw_ticker(const Rect *first, const Rect *second, const Rect *third);

// The slot-file record.
struct TickerRecord {
    int32_t x, y;
    int32_t active;
    int32_t speed;
    int32_t one_pass;
    char text[TICKER_TEXT_BYTES];
    int32_t glyph_w, glyph_h;
    int32_t colour;
    int32_t font_choice;
    int32_t width_asked;
};

void save_ticker_state(uint8_t out[TICKER_RECORD_BYTES]);

// Reads and checks a record: flags 0/1, the text terminated, the glyph size,
// colour and speed as one byte each, the position and width as 16 bits.
int read_ticker_record(const uint8_t *bytes, size_t size, TickerRecord *out);

// Stops the ticker and takes the record; an active one starts again (its
// text scrolls in again from the right). 1, or 0 when that start failed (it
// is then inactive).
int load_ticker_state(const TickerRecord *record);
