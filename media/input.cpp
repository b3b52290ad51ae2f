// The input snapshot: the key map, the controller word and the mouse record
// decoded from the platform's slot once per frame. Owns left_latch.
#include "media/input.h"

#include "common/config_record.h"
#include "shell/program.h"

// The DirectInput key code of each bit of the key word (F5 is absent: it
// toggles full screen through the window's accelerator).
static const uint8_t key_map[28] = {
    0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x1D, 0x9D, 0x0F, 0x01, 0x3B, 0x3C, 0x3D, 0x3E,
    0x38, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x52, 0x4F, 0xC7, 0xCF, 0xC9, 0xD1,
};

enum { KEY_CODE_NUMPAD_ENTER = 0x9C };

// Controller buttons 0..9 by bit of the controller word (buttons 10 and 11 are
// bits 12 and 13, read apart because JoyPad 1 takes them from the Z axis).
static const int pad_button_bits[10][2] = {
    {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {8, 14}, {9, 15},
};

// Hat directions: which POV values count as each direction bit.
static const struct {
    uint32_t bit;
    uint32_t povs[3];
} pov_bits[4] = {
    {PAD_UP, {0, 4500, 31500}},
    {PAD_DOWN, {13500, 18000, 22500}},
    {PAD_LEFT, {22500, 27000, 31500}},
    {PAD_RIGHT, {4500, 9000, 13500}},
};

static int left_latch = 0;

static void set_button_bits(ButtonInput *input, uint32_t bits)
{
    uint32_t previous = input->bits;
    input->bits = bits;
    input->pressed = bits & ~previous;
    input->released = previous & ~bits;
}

static uint32_t decode_key_word(const InputSlot *slot)
{
    uint32_t bits = 0;
    for (int i = 0; i < 28; i++)
        if (slot->keyboard[key_map[i]] & 0x80)
            bits |= 1u << i;
    if (slot->keyboard[KEY_CODE_NUMPAD_ENTER] & 0x80)
        bits |= KEY_RETURN;
    return bits;
}

static uint32_t decode_pad_word(const InputSlot *slot, int joypad, int *latch)
{
    uint32_t bits = 0;
    if (slot->pad_y < 0)
        bits |= PAD_UP;
    if (slot->pad_y > 0)
        bits |= PAD_DOWN;
    if (slot->pad_x < 0)
        bits |= PAD_LEFT;
    if (slot->pad_x > 0)
        bits |= PAD_RIGHT;
    for (const auto &direction : pov_bits)
        for (uint32_t pov : direction.povs)
            if (slot->pad_pov == pov)
                bits |= direction.bit;
    for (const auto &pair : pad_button_bits)
        if (slot->pad_buttons[pair[0]] & 0x80)
            bits |= 1u << pair[1];
    if (joypad == 1) {
        if (slot->pad_z > 0)
            bits |= PAD_BUTTON_10;
        if (slot->pad_z < 0)
            bits |= PAD_BUTTON_11;
    } else {
        if (slot->pad_buttons[10] & 0x80)
            bits |= PAD_BUTTON_10;
        if (slot->pad_buttons[11] & 0x80)
            bits |= PAD_BUTTON_11;
    }
    if (*latch) {
        if (slot->pad_x == 0)
            *latch = 0;
        else
            bits &= ~(uint32_t)(PAD_LEFT | PAD_RIGHT);
    }
    return bits;
}

void decode_input_snapshot(const InputSlot *slot, int joypad, int ignore_wheel, int *latch,
                           ButtonInput *key, ButtonInput *pad, MouseInput *mouse)
{
    // 1. The key word; Return and keypad Enter share bit 4.
    set_button_bits(key, decode_key_word(slot));

    // 2. The mouse.
    mouse->dx = slot->mouse_dx;
    mouse->dy = slot->mouse_dy;
    mouse->wheel = ignore_wheel ? 0 : slot->mouse_wheel;
    uint16_t buttons = 0;
    for (int b = 0; b < 8; b++)
        if (slot->mouse_buttons[b])
            buttons |= (uint16_t)(1u << b);
    uint16_t previous = mouse->buttons;
    mouse->buttons = buttons;
    mouse->pressed = (uint16_t)(buttons & ~previous);
    mouse->released = (uint16_t)(previous & ~buttons);

    // 3. The controller: a new one rests left of centre only when its X was
    // negative as it was opened.
    if (slot->pad_opened)
        *latch = slot->pad_open_x < 0;
    uint32_t pad_bits = 0;
    if (slot->pad_attached && joypad != 0) {
        pad->stick_x = slot->pad_rx;
        pad->stick_y = slot->pad_ry;
        pad_bits = decode_pad_word(slot, joypad, latch);
    } else {
        pad->stick_x = 0;
        pad->stick_y = 0;
    }
    // Edges still run when the controller goes away, so a held button reports
    // its release.
    set_button_bits(pad, pad_bits);
}

int init_input_devices(PlatformWindow *, int force_feedback)
{
    left_latch = 0;
    return create_input_devices(PAD_AXIS_RANGE, PAD_DEAD_ZONE, force_feedback);
}

void start_input_timer()
{
    clear_input_slot();
}

int read_input(ButtonInput *key, ButtonInput *pad)
{
    if (!input_devices_created())
        return 0;
    InputSlot slot;
    take_input_slot(&slot);
    decode_input_snapshot(&slot, config_values.values[CONFIG_JOYPAD], ignore_wheel_option, &left_latch, key, pad, &mouse_input);
    return 1;
}

void reset_input()
{
    clear_input_slot();
}

void shutdown_input()
{
    release_input_devices();
}
