// The snapshot decode as a table: slots in, the three records out, frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "media/input.h"

namespace {

// Checks the decoding of input without SDL events or devices: an InputSlot is filled by hand,
// decode_input_snapshot turns it into the records, and these are compared. The table test builds a
// new slot for each frame but carries the records and the latch through a case, because pressed
// and released are changes against the frame before. A frame's fill function therefore sets all
// that is held in that frame, and what it leaves out counts as let go. scale_controller_axis is
// tested alone and also supplies stick values to the dead-zone case.
InputSlot empty_slot()
{
    InputSlot slot;
    memset(&slot, 0, sizeof slot);
    slot.pad_attached = 1;
    // A pov of 0 means up, so the zeroed slot needs the centred value set.
    slot.pad_pov = INPUT_POV_CENTRED;
    return slot;
}

// A raw SDL axis value at a fraction of the travel given in 1/10000.
int raw_axis(int travel)
{
    // The division drops the fraction: 5000 gives 16383 and 8000 gives 26213.
    return (int)((int64_t)travel * 32767 / 10000);
}

// fill changes an empty slot; the rest is what the checked record must hold after that slot is
// decoded.
struct Frame {
    std::function<void(InputSlot &)> fill;
    uint32_t bits, pressed, released;
};

struct SnapshotCase {
    const char *name;
    int joypad;
    bool pad; // check pad_input, else key_input
    std::vector<Frame> frames;
};

// Frames of a case build on each other. When the hat turns from up-left to up-right, up stays set,
// so pressed holds only PAD_RIGHT and released only PAD_LEFT.
const std::vector<SnapshotCase> snapshot_cases = {
    {"a tap within one interval is seen once, released the frame after", 2, false, {
        {[](InputSlot &s) { s.keyboard[0x39] = 0x80; }, KEY_SPACE, KEY_SPACE, 0},
        {[](InputSlot &) {}, 0, 0, KEY_SPACE},
        {[](InputSlot &) {}, 0, 0, 0},
    }},
    {"Return and keypad Enter share one bit", 2, false, {
        {[](InputSlot &s) { s.keyboard[0x1C] = 0x80; s.keyboard[0x9C] = 0x80; }, KEY_RETURN, KEY_RETURN, 0},
        {[](InputSlot &s) { s.keyboard[0x9C] = 0x80; }, KEY_RETURN, 0, 0},
        {[](InputSlot &) {}, 0, 0, KEY_RETURN},
    }},
    {"every key of the map has its bit; F5 has none", 2, false, {
        {[](InputSlot &s) { s.keyboard[0xC8] = s.keyboard[0xD1] = s.keyboard[0x38] = s.keyboard[0x3F] = 0x80; },
         KEY_UP | KEY_PAGE_DOWN | KEY_LEFT_ALT, KEY_UP | KEY_PAGE_DOWN | KEY_LEFT_ALT, 0},
    }},
    {"hat 31500 is up-left, 4500 up-right", 2, true, {
        {[](InputSlot &s) { s.pad_pov = 31500; }, PAD_UP | PAD_LEFT, PAD_UP | PAD_LEFT, 0},
        {[](InputSlot &s) { s.pad_pov = 4500; }, PAD_UP | PAD_RIGHT, PAD_RIGHT, PAD_LEFT},
        {[](InputSlot &s) { s.pad_pov = 18000; }, PAD_DOWN, PAD_DOWN, PAD_UP | PAD_RIGHT},
        {[](InputSlot &) {}, 0, 0, PAD_DOWN},
    }},
    {"JoyPad 1 takes the triggers from Z and ignores buttons 10 and 11", 1, true, {
        {[](InputSlot &s) { s.pad_z = 500; s.pad_buttons[11] = 0x80; }, PAD_BUTTON_10, PAD_BUTTON_10, 0},
        {[](InputSlot &s) { s.pad_z = -1; s.pad_buttons[10] = 0x80; }, PAD_BUTTON_11, PAD_BUTTON_11, PAD_BUTTON_10},
    }},
    {"JoyPad 2 takes buttons 10 and 11 and ignores Z", 2, true, {
        {[](InputSlot &s) { s.pad_z = 500; s.pad_buttons[11] = 0x80; }, PAD_BUTTON_11, PAD_BUTTON_11, 0},
    }},
    {"the buttons land on their bits", 3, true, {
        {[](InputSlot &s) { s.pad_buttons[0] = s.pad_buttons[7] = s.pad_buttons[8] = s.pad_buttons[9] = 0x80; },
         PAD_BUTTON_0 | (1u << 11) | PAD_BUTTON_8 | PAD_BUTTON_9, PAD_BUTTON_0 | (1u << 11) | PAD_BUTTON_8 | PAD_BUTTON_9, 0},
    }},
    {"JoyPad 0 reads no controller", 0, true, {
        {[](InputSlot &s) { s.pad_buttons[0] = 0x80; s.pad_x = -1000; s.pad_pov = 0; }, 0, 0, 0},
    }},
    {"a stick resting left at start-up gives no sideways bits until X reads 0", 2, true, {
        {[](InputSlot &s) { s.pad_opened = 1; s.pad_open_x = -200; s.pad_x = -200; }, 0, 0, 0},
        {[](InputSlot &s) { s.pad_x = 300; s.pad_pov = 9000; }, 0, 0, 0},
        {[](InputSlot &s) { s.pad_x = 0; s.pad_pov = 27000; }, PAD_LEFT, PAD_LEFT, 0},
        {[](InputSlot &s) { s.pad_x = -300; }, PAD_LEFT, 0, 0},
    }},
    {"a stick opened at rest latches nothing", 2, true, {
        {[](InputSlot &s) { s.pad_opened = 1; s.pad_open_x = 0; s.pad_x = -200; }, PAD_LEFT, PAD_LEFT, 0},
    }},
    {"the dead zone: 50 % of the travel is centre, 70 % a push", 2, true, {
        {[](InputSlot &s) { s.pad_x = scale_controller_axis(raw_axis(5000), 1000, 6000);
                            // Half the travel is raw 16383, below the dead zone's edge at 19660
                            // (60 %), so both axes scale to 0.
                            s.pad_y = scale_controller_axis(-raw_axis(5000), 1000, 6000); }, 0, 0, 0},
        {[](InputSlot &s) { s.pad_x = scale_controller_axis(raw_axis(7000), 1000, 6000);
                            // Raw 22936 lies past 19660 and scales to about 250 of 1000, enough
                            // for a direction bit; a negative Y is up.
                            s.pad_y = scale_controller_axis(-raw_axis(7000), 1000, 6000); },
         PAD_RIGHT | PAD_UP, PAD_RIGHT | PAD_UP, 0},
    }},
    {"a controller that goes away reports its buttons released", 2, true, {
        {[](InputSlot &s) { s.pad_buttons[1] = 0x80; }, 1u << 5, 1u << 5, 0},
        {[](InputSlot &s) { s.pad_attached = 0; }, 0, 0, 1u << 5},
    }},
};

TEST(InputSnapshot, DecodeTable)
{
    for (const SnapshotCase &c : snapshot_cases) {
        ButtonInput key = {}, pad = {};
        MouseInput mouse = {};
        // Lives outside the frame loop: a stick found off centre in a case's first frame has to
        // stay latched in the later ones.
        int latch = 0;
        for (size_t f = 0; f < c.frames.size(); f++) {
            InputSlot slot = empty_slot();
            c.frames[f].fill(slot);
            decode_input_snapshot(&slot, c.joypad, 0, &latch, &key, &pad, &mouse);
            const ButtonInput &got = c.pad ? pad : key;
            SCOPED_TRACE(testing::Message() << c.name << ", frame " << f);
            EXPECT_EQ(got.bits, c.frames[f].bits);
            EXPECT_EQ(got.pressed, c.frames[f].pressed);
            EXPECT_EQ(got.released, c.frames[f].released);
        }
    }
}

TEST(InputSnapshot, RightStickAndMouse)
{
    ButtonInput key = {}, pad = {};
    MouseInput mouse = {};
    int latch = 0;
    InputSlot slot = empty_slot();
    slot.pad_rx = -1000;
    slot.pad_ry = 250;
    slot.mouse_dx = 7;
    slot.mouse_dy = -3;
    slot.mouse_wheel = -240;
    slot.mouse_buttons[1] = 0x80;
    decode_input_snapshot(&slot, 2, 0, &latch, &key, &pad, &mouse);
    EXPECT_EQ(pad.stick_x, -1000);
    EXPECT_EQ(pad.stick_y, 250);
    EXPECT_EQ(mouse.dx, 7);
    EXPECT_EQ(mouse.dy, -3);
    EXPECT_EQ(mouse.wheel, -240);
    EXPECT_EQ(mouse.buttons, MOUSE_SECONDARY);
    EXPECT_EQ(mouse.pressed, MOUSE_SECONDARY);

    // /w: the wheel reads 0 while motion and buttons still arrive.
    slot.mouse_buttons[1] = 0;
    slot.mouse_buttons[0] = 0x80;
    decode_input_snapshot(&slot, 0, 1, &latch, &key, &pad, &mouse);
    EXPECT_EQ(mouse.wheel, 0);
    EXPECT_EQ(mouse.dx, 7);
    EXPECT_EQ(mouse.buttons, MOUSE_PRIMARY);
    EXPECT_EQ(mouse.pressed, MOUSE_PRIMARY);
    EXPECT_EQ(mouse.released, MOUSE_SECONDARY);
    EXPECT_EQ(pad.stick_x, 0); // JoyPad 0
}

TEST(InputSnapshot, AxisScale)
{
    EXPECT_EQ(scale_controller_axis(0, 1000, 6000), 0);
    EXPECT_EQ(scale_controller_axis(raw_axis(6000), 1000, 6000), 0);
    EXPECT_EQ(scale_controller_axis(32767, 1000, 6000), 1000);
    EXPECT_EQ(scale_controller_axis(-32768, 1000, 6000), -1000);
    // raw_axis(8000) is 26213, cut down from 26213.6; with 1 added it lies 6554 of 13107 steps
    // past the edge at 19660, just over half, so the result is 500 and not 499.
    EXPECT_EQ(scale_controller_axis(raw_axis(8000) + 1, 1000, 6000), 500);
    EXPECT_EQ(scale_controller_axis(-raw_axis(8000) - 1, 1000, 6000), -500);
    // With no dead zone the whole travel counts: 16384 * 1000 / 32767 is just over 500.
    EXPECT_EQ(scale_controller_axis(16384, 1000, 0), 500);
}

} // namespace
