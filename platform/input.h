// Keyboard, mouse and game controller: what DirectInput gave the design.
// Input state is built from the window's events only (never polled from the
// system), so events injected by tests act exactly like a player's. Between
// two snapshots the layer gathers what the devices did into one InputSlot, as
// the design's sampling timer gathered its samples into a slot: a key, button
// or mouse button that was down at any moment of the interval reads as down, so
// a tap between two frames is seen; motion and wheel are summed; the
// controller's axes and hat give their newest values. A new interval starts
// from the devices' present state (held keys stay held). When the window loses
// the focus every key and button is released and the controller reads centred.
#pragma once
#include <cstdint>

enum : uint32_t {
    INPUT_POV_CENTRED = 0xFFFFFFFFu, // the hat at rest
};

struct InputSlot {
    uint8_t keyboard[256];    // by DirectInput key code: 0x80 when down at some moment of the interval
    int32_t mouse_dx;         // motion summed over the interval, in window pixels
    int32_t mouse_dy;
    int32_t mouse_wheel;      // 120 per notch, positive away from the player
    uint8_t mouse_buttons[8]; // 0 primary, 1 secondary, 2 middle, 3.. extra: 0x80 when down at some moment
    int32_t pad_attached;     // a game controller is open
    int32_t pad_opened;       // it was opened since the previous slot (pad_open_x is its X then)
    int32_t pad_open_x;
    int32_t pad_x, pad_y;     // left stick, newest, -range..range after the dead zone
    int32_t pad_z;            // left trigger positive, right trigger negative, newest
    int32_t pad_rx, pad_ry;   // right stick, newest
    uint32_t pad_pov;         // d-pad, newest: hundredths of a degree clockwise from north, or INPUT_POV_CENTRED
    uint8_t pad_buttons[12];  // by DirectInput button (A B X Y, shoulders, Back, Start, stick presses,
                              // 10 and 11 the triggers past the dead zone): 0x80 when down at some moment
};

// Starts the devices. The keyboard and mouse always work (they come with the
// window's events). The first attached game controller is opened, or the first
// to arrive later while none is open, with its axes ranged -axis_range ..
// axis_range and a dead zone of dead_zone / 10000 of the travel. With
// force_feedback only a controller that can rumble is taken, one must be
// attached now, and its effect (silent) must start. Returns 1, or 0 when the
// force-feedback controller is missing (nothing then stays created).
int create_input_devices(int axis_range, int dead_zone, int force_feedback);

// Closes the controller and stops gathering. Safe to call when not created.
void release_input_devices();

// 1 between create_input_devices and release_input_devices.
int input_devices_created();

// Hands out what happened since the previous take (or clear) and starts the
// next interval from the devices' present state.
void take_input_slot(InputSlot *slot);

// Forgets what happened since the previous take: the next slot starts from the
// present state. A controller's opening is kept for the next take.
void clear_input_slot();

// A raw SDL axis value (-32768..32767) as DirectInput reported it under a range
// and dead zone property: 0 inside the dead zone, beyond it scaled so that the
// edge of the dead zone is 0 and full travel is +-axis_range.
int32_t scale_controller_axis(int raw, int axis_range, int dead_zone);
