// The six crosshairs: green aiming lines across the screen through a point
// that can glide to a new one, with a target circle that shrinks onto it.
// They are drawn straight into plane 1's pixels with a 2-pixel pen. Owns
// `crosshairs` and their slot-file record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/progress_counter.h"

enum {
    CROSSHAIR_COUNT = 6,
    CROSSHAIR_GLIDE_MS = 200,
    CROSSHAIR_RECORD_BYTES = CROSSHAIR_COUNT * 16,
    CROSSHAIR_COLOUR = 0x0000E100,  // red 0, green 225, blue 0 (0x00BBGGRR)
};

struct Crosshair {
    int32_t shown;
    int32_t circle;         // the target circle is drawn
    int32_t x, y;           // the point (the target while gliding)
    ProgressCounter move;   // run once over 200 ms while gliding
    int32_t from_x, from_y; // where the glide started
};

extern Crosshair crosshairs[CROSSHAIR_COUNT];

// The first values: every crosshair at (400, 300), everything else 0.
void init_crosshairs();

// Draws crosshair i when it is shown; 1 when it drew.
int draw_crosshair(int i);

// Glide to (x, y) over 200 ms; lock also shows the target circle.
void move_crosshair(int i, int x, int y);
void lock_crosshair(int i, int x, int y);

// The show and clear instructions.
void show_crosshair(int i, int x, int y);
void clear_crosshair(int i);

// The slot-file record: for each crosshair i32 shown, circle, x, y.
void write_crosshair_records(uint8_t out[CROSSHAIR_RECORD_BYTES]);

// Reads and checks the record (flags 0/1, points within +-2^20) into out,
// each with its glide stopped. 1, or 0 with out untouched.
int read_crosshair_records(const uint8_t *bytes, size_t size, Crosshair out[CROSSHAIR_COUNT]);
