// The reveal of the current message (how many bytes are shown after each
// frame, with the pauses of the markup) and the glyph fade-in queue
// (glyph_fade_queue) that fades each newly shown stretch of text in.
// Owns reveal_frames, char_wait_counter, pulse_counter, finish_all_fades.
#pragma once
#include <cstdint>

#include "platform/surface.h"
#include "common/progress_counter.h"

enum { GLYPH_FADE_LIMIT = 1024 };

// Clips r to (0, 0, width, height); 1 when something remains.
inline int clip_rect(Rect *r, int width, int height)
{
    return cut_rect(r, width, height);
}

struct GlyphFadeQueue {
    int32_t count;
    int32_t speed_mode;
    int32_t group[GLYPH_FADE_LIMIT];
    int32_t colour[GLYPH_FADE_LIMIT];
    int32_t block_width[GLYPH_FADE_LIMIT];
    int32_t accum[GLYPH_FADE_LIMIT];
    int32_t level[GLYPH_FADE_LIMIT];
    Rect rect[GLYPH_FADE_LIMIT];
    int32_t direction[GLYPH_FADE_LIMIT];
};

extern int32_t reveal_frames;
extern ProgressCounter char_wait_counter;
extern ProgressCounter pulse_counter;
extern int32_t finish_all_fades;
extern GlyphFadeQueue glyph_fade_queue;

// Stops the per-character pause counter (active, value and period 0).
void stop_char_wait_counter();

// Bytes of text to reveal from byte start on: at most n characters (a
// double-byte pair or a newline marker is one character of two bytes),
// fewer when a pause of the markup holds the reveal.
int count_shown_chars(const char *text, int start, int n, uint32_t elapsed);

// Bytes revealed by a reveal spread evenly over duration ms from start.
int reveal_text(const char *text, uint32_t duration, uint32_t start, uint32_t elapsed);

// One reveal step of the bottom window (the message is not complete); the
// icon's animation restarts when the message becomes complete.
void run_reveal_step(int frames, uint32_t elapsed);

// The page mode's reveal step over its own frame accumulator (frames added
// by the caller): no fixed pace for mode 1, and up to 52 characters a pass
// while a page break is pending.
void run_page_reveal_step(int32_t *accumulated, int frames, uint32_t elapsed);

// The end of a complete message, each frame; was_complete tells whether it
// was complete when the frame began.
void run_message_end(int was_complete, uint32_t elapsed);

// Queues a rectangle for fade-in (direction 0) or fade-out (negative). 1 when
// it was queued or the fades were finished, 0 when the queue is full or the
// clipped rectangle is empty.
int queue_glyph_fade(int speed_mode, Rect rect, int instant, int effects_skipped, int direction, int group,
                     int block_width, uint32_t colour, int page_area);

// Empties the queue (a message drawn from its first byte).
void empty_glyph_fade_queue();

// Steps the levels and the pulse counter, once per frame.
void advance_glyph_fades(int frames, uint32_t elapsed);

// Draws every pending entry: the text plane blended over the background
// plane into the target through the coverage (ramped for an entry still
// fading). 1 when a fade-out finished in this call.
struct MaskBuffer;
int draw_glyph_fades(int target_plane, int background_plane, int text_plane, MaskBuffer *alpha);

// 1 while an entry has a level other than 0.
int glyph_fades_pending();

// Frames per level step for a speed mode.
int glyph_fade_step(int speed_mode);
