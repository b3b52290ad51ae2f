// Typewriter captions: a short text that, after a pause, is typed out one
// character every 100 ms behind a blinking block cursor, stays for two
// seconds and fades out. Owns `chapter_title_label`, `clock_label` and the
// pair `skip_labels` (which no instruction starts).
#pragma once
#include <cstdint>

#include "common/progress_counter.h"

enum {
    CAPTION_GLYPH_W = 15,
    CAPTION_GLYPH_H = 30,
    CAPTION_COLOUR = 15,
    CAPTION_CURSOR_PLANE = 2012,
    CHAPTER_TITLE_PLANE = 2011,
    CLOCK_PLANE = 2010,
};

// A zeroed buffer aligned to 16; all three fields 0 when it could not be had.
struct AlignedBuffer {
    int32_t size;
    uint8_t *raw;
    uint8_t *aligned;
};

struct CaptionLabel {
    int32_t active;
    int32_t render;        // the text must be rasterised before the next draw
    int32_t x, y;          // where the text stands on the screen
    int32_t glyph_w, glyph_h;
    int32_t colour;
    int32_t plane;
    int32_t shown;         // bytes revealed so far
    const char *text;      // the caller's text (not copied)
    int32_t fade_out;      // fades out once complete; 0 for an empty text
    AlignedBuffer *glyph_buffer; // coverage of the plane's size
    ProgressCounter reveal; // 1500 ms delay, then 100 ms a character
    ProgressCounter cursor; // endless, 500 ms: the cursor's blink
    ProgressCounter fade;   // 2000 ms delay, then 1000 ms of fading
};

extern CaptionLabel chapter_title_label;
extern CaptionLabel clock_label;
extern CaptionLabel skip_labels[2];

// Allocates size zeroed bytes aligned to 16 into the record.
void init_aligned_buffer(AlignedBuffer *buffer, int32_t size);
void free_aligned_buffer(AlignedBuffer *buffer);

// Characters of a NUL-terminated Big5 text (a legal pair counts once) and the
// byte offset of character n by the same stepping (at most the length).
int count_dbcs_chars(const char *text);
int dbcs_char_offset(const char *text, int n);

// Starts the caption at (x, y) with the text (kept by pointer) on plane.
// Counters of an earlier run are cleared first.
void start_caption_label(CaptionLabel *label, int x, int y, const char *text, int plane);

// Draws and advances the caption onto plane 1. 1 while it is active with a text.
int draw_caption_label(CaptionLabel *label, uint32_t elapsed_ms);

// Ends the caption at once (glyph buffer freed, counters stopped).
void stop_caption_label(CaptionLabel *label);

// A 1000-ms fade-out starts at once.
void restart_caption_fade(CaptionLabel *label);
