// The input devices and the per-frame input snapshot: the devices are created
// once after the window, and once per active frame read_input turns what they
// did since the previous frame into key_input, pad_input and mouse_input
// (common/input_records.h). Owns the left-stick latch of the controller.
#pragma once
#include "common/input_records.h"
#include "platform/input.h"
#include "platform/window.h"

// The controller's set-up: axes ranged -1000..1000, a dead zone of 60 %.
enum {
    PAD_AXIS_RANGE = 1000,
    PAD_DEAD_ZONE = 6000,
};

// Creates the keyboard, mouse and game controller for the window (the
// force-feedback controller when JoyPad is 3). Returns 1, or 0 when start-up
// fails (string 9; nothing stays created). A controller resting left of centre
// holds the left and right bits at 0 until its X axis reads 0 once.
int init_input_devices(PlatformWindow *window, int force_feedback);

// Starts gathering for the first snapshot; called once before the frame loop.
void start_input_timer();

// Fills key and pad and mouse_input from what the devices did since the
// previous snapshot. Returns 0 when the devices do not exist (nothing
// changed), else 1.
int read_input(ButtonInput *key, ButtonInput *pad);

// Forgets what the devices did since the previous snapshot (the frame loop
// calls it while the window is inactive).
void reset_input();

// Releases the devices.
void shutdown_input();

// The snapshot decode, on its own so that it can be tested: turns one slot
// into the three records, with the edges against their previous bits.
// joypad is the JoyPad setting (0 reads no controller; 1 takes the triggers
// from the Z axis; 2 and 3 from buttons 10 and 11); ignore_wheel is the /w
// option; left_latch is the controller's latch, updated.
void decode_input_snapshot(const InputSlot *slot, int joypad, int ignore_wheel, int *left_latch,
                           ButtonInput *key, ButtonInput *pad, MouseInput *mouse);
