// Layer motion: the two motion slots (A moves and shakes, B zooms and
// rotations) with their easing, delays, fades and hurry modes; the immediate
// zoom and rotation of sprites and the background; the geometry of the
// transform rectangles. Owns `layer_move_timer`, `layer_zoom_timer`,
// `transform_centres`, `transform_mode` and `stick_pan_enabled`.
#pragma once
#include <cstdint>

#include "platform/surface.h"

enum {
    MOTION_TIMER_RECORD_SIZE = 24,  // six u32, the elapsed time in place of the start
    TRANSFORM_CENTRE_COUNT = 3,
    MOTION_SLOT_A = 1,              // bits of start_motion_slots and hurry_layer_motion
    MOTION_SLOT_B = 2,
};

enum MotionEasing {
    EASING_LINEAR = 0,
    EASING_OUT = 1,   // 1 - (1 - t)^2
    EASING_IN = 2,    // t^2
};

struct MotionTimer {
    int32_t easing;     // MotionEasing; other values are linear
    int32_t delaying;   // the common delay has not yet passed
    int32_t running;
    int32_t no_wait;    // the interpreter goes on while the slot runs
    uint32_t delay_ms;
    uint32_t start_ms;  // after the delay: the time the delay ended
};

struct TransformCentre {
    int32_t x, y;
};

extern MotionTimer layer_move_timer;  // slot A
extern MotionTimer layer_zoom_timer;  // slot B
// 0: the sprites' centre (transform mode 1); 1: the background's zoom
// centre; 2: the target a zoom animation moves the background's centre to.
extern TransformCentre transform_centres[TRANSFORM_CENTRE_COUNT];
extern int32_t transform_mode;        // 1: sprites zoom about centre 0, else about their top edge's middle
extern int32_t stick_pan_enabled;     // the right stick and the wheel pan the background

// Both slots idle, the centres back to the middle, mode 0 (game start, title).
void reset_layer_motions();

// Progress t (0..1) through the easing curve.
double ease_progress(int easing, double t);

// Prepares a move (code 0..6: layer code) or shake (101..106: layer code -
// 100) for slot A; other codes prepare nothing.
void set_layer_move(int code, int dx, int dy, uint32_t ms, int fade_mode, uint32_t fade_ms, uint32_t delay);

// Starts slot A (bit 1), B (bit 2) or both at now: hurried while skipping,
// the fade plane prepared, the message window hidden unless variable 996.
void start_motion_slots(int slots, int no_wait, int easing, int hurry_mode, uint32_t delay, uint32_t now);

// The "%W" point of a message: the slots that have a taking-part layer start
// at once without waiting, eased by variable 955 and hurried by variable 954.
void start_motions_at_reveal(uint32_t now);

// One frame of slot A or B: 1, or 0 while the slot's delay runs.
int step_layer_moves(uint32_t now);
int step_layer_zooms(uint32_t now);

// Shortens the prepared motions of the slots: mode 0 a third of every delay
// and duration, mode 2 no delays and 100 ms each (hidden layers drop out).
void hurry_layer_motion(int mode, int slots);

// The decide key or a click while a motion makes the script wait (slot A
// also while no message is shown): every move and zoom ends at its next
// step. 1 when it applied.
int hurry_motion_by_player();

// Prepares a zoom and rotation animation of layer L (0..6) for slot B.
void set_layer_zoom_animation(int layer, int zoom_x_percent, int zoom_y_percent, int angle_up, int angle_tenths,
                              uint32_t ms, int fade_mode, uint32_t fade_ms, uint32_t delay);

// Zooms and rotates sprite n at once (1 : 1 and 0 degrees end the transform).
void zoom_sprite(int n, int zoom_x_percent, int zoom_y_percent, int angle_tenths);

// The sprites' centre; every visible transformed sprite is placed again.
void set_transform_centre(int x, int y);

// Zooms the background at once about (cx, cy). 0 when a factor was below
// 100 % and 100 % was taken instead (the caller's box says so), else 1.
int zoom_background(int zoom_x_percent, int zoom_y_percent, int cx, int cy);

void set_transform_mode(int mode);
void set_background_zoom_target(int x, int y);

// Each edge floor(edge x factor + 0.5).
Rect scale_rect(double zx, double zy, const Rect *rect);

// The transform rectangles of the background (about the screen point
// (cx, cy)) and of sprite n; transform_valid tells whether anything shows.
void compute_background_zoom(double zx, double zy, int cx, int cy);
void compute_sprite_transform(int n, double zx, double zy, double angle);

// 1 while the slot runs past its common delay.
int motion_slot_past_delay(const MotionTimer *slot);

// The paused interval added to the start of each running slot.
void shift_motion_timers(uint32_t interval);

// A slot's saved form against now (the elapsed time in place of the start of
// a running slot), and its reader: the elapsed time stays in start_ms until
// resume_motion_timer.
// The reader refuses (0, *slot untouched) flags other than 0 and 1.
void write_motion_timer(const MotionTimer *slot, uint32_t now, uint8_t out[MOTION_TIMER_RECORD_SIZE]);
int read_motion_timer(const uint8_t in[MOTION_TIMER_RECORD_SIZE], MotionTimer *slot);
void resume_motion_timer(MotionTimer *slot, uint32_t now);

// The centres (8 bytes each) and the mode (4 bytes); the readers refuse
// coordinates beyond what a script can place.
void write_transform_centre(const TransformCentre *centre, uint8_t out[8]);
int read_transform_centre(const uint8_t in[8], TransformCentre *centre);

// The background's source window panned by the right stick's values (each
// -1000..1000, |v| / 100 pixels) or by wheel notches (8 pixels each, up for
// positive): 1 when it moved (the caller recomposes the scene).
int pan_background_by_stick(int stick_x, int stick_y);
int pan_background_by_wheel(int wheel);
