// The input snapshot records: the key word, the controller word and the mouse,
// filled once per frame by read_input (media/input) and read by the input
// dispatch, the mouse glue and the screens. Owns key_input, pad_input, mouse_input.
#pragma once
#include <cstdint>

// A word of buttons with its edges since the previous snapshot.
struct ButtonInput {
    int32_t stick_x;   // controller only: right stick Rx, -1000..1000
    int32_t stick_y;   // controller only: right stick Ry, -1000..1000
    uint32_t bits;     // held in the last snapshot
    uint32_t pressed;  // bits & ~previous bits
    uint32_t released; // previous bits & ~bits
};

struct MouseInput {
    int32_t dx, dy;    // motion since the previous snapshot
    int32_t wheel;     // 120 per notch, away from the player positive; 0 under /w
    uint16_t buttons;  // bit 0 primary, 1 secondary, 2 middle, 3.. extra buttons
    uint16_t pressed;
    uint16_t released;
};

// Bits of the key word (key_input.bits); bits 28..31 stay 0.
enum KeyBit : uint32_t {
    KEY_UP = 1u << 0,
    KEY_DOWN = 1u << 1,
    KEY_LEFT = 1u << 2,
    KEY_RIGHT = 1u << 3,
    KEY_RETURN = 1u << 4, // Return and keypad Enter
    KEY_SPACE = 1u << 5,
    KEY_LEFT_CTRL = 1u << 6,
    KEY_RIGHT_CTRL = 1u << 7,
    KEY_TAB = 1u << 8,
    KEY_ESCAPE = 1u << 9,
    KEY_F1 = 1u << 10,
    KEY_F2 = 1u << 11,
    KEY_F3 = 1u << 12,
    KEY_F4 = 1u << 13,
    KEY_LEFT_ALT = 1u << 14,
    KEY_F6 = 1u << 15,
    KEY_F7 = 1u << 16,
    KEY_F8 = 1u << 17,
    KEY_F9 = 1u << 18,
    KEY_F10 = 1u << 19,
    KEY_F11 = 1u << 20,
    KEY_F12 = 1u << 21,
    KEY_NUMPAD_0 = 1u << 22,
    KEY_NUMPAD_1 = 1u << 23,
    KEY_HOME = 1u << 24,
    KEY_END = 1u << 25,
    KEY_PAGE_UP = 1u << 26,
    KEY_PAGE_DOWN = 1u << 27,
};

// Bits of the controller word (pad_input.bits).
enum PadBit : uint32_t {
    PAD_UP = 1u << 0,
    PAD_DOWN = 1u << 1,
    PAD_LEFT = 1u << 2,
    PAD_RIGHT = 1u << 3,
    PAD_BUTTON_0 = 1u << 4, // buttons 0..3 are bits 4..7, buttons 4..7 bits 8..11
    PAD_BUTTON_10 = 1u << 12, // with JoyPad 1: Z > 0 (left trigger)
    PAD_BUTTON_11 = 1u << 13, // with JoyPad 1: Z < 0 (right trigger)
    PAD_BUTTON_8 = 1u << 14,
    PAD_BUTTON_9 = 1u << 15,
};

// Mouse buttons (mouse_input.buttons).
enum MouseBit : uint16_t {
    MOUSE_PRIMARY = 1u << 0,
    MOUSE_SECONDARY = 1u << 1,
    MOUSE_MIDDLE = 1u << 2,
    MOUSE_EXTRA_1 = 1u << 3,
};

extern ButtonInput key_input;
extern ButtonInput pad_input;
extern MouseInput mouse_input;
