// The input layer fed with SDL events, as the window's event pump feeds it:
// gathering between snapshots, focus loss, and a virtual game controller
// through SDL's game-controller layer.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "common/config_record.h"
#include "media/input.h"
#include "platform/sdl_bridge.h"
#include "tests/support/virtual_pad.h"

namespace {

// Feeds hand-built SDL events to the input layer and checks the key, pad and mouse records frame
// by frame. Keyboard, mouse and focus events go straight to feed_input_event; changes on the
// virtual pad first become SDL events and reach it through pump_into_input. A test makes the
// devices, feeds events and calls read_input, which stands for one frame and turns what was
// gathered since the last call into bits, pressed and released. The records and config_values are
// globals, so the fixture resets what the tests use.
void feed_key(SDL_Scancode scancode, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    feed_input_event(&event);
}

void feed_mouse_button(Uint8 button, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.x = 40;
    event.button.y = 30;
    feed_input_event(&event);
}

void feed_focus_lost()
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    feed_input_event(&event);
}

// Every event SDL has queued goes to the input layer, as the event pump does.
void pump_into_input()
{
    // Polls the controllers first, so that changes on the virtual pad are in the queue before the
    // loop drains it.
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        feed_input_event(&event);
}

class InputEvents : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        // A test that needs another JoyPad mode overwrites this before it calls
        // init_input_devices.
        config_values.values[CONFIG_JOYPAD] = 2;
        key_input = {};
        pad_input = {};
        mouse_input = {};
    }
    void TearDown() override
    {
        shutdown_input();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

TEST_F(InputEvents, NothingBeforeTheDevicesExist)
{
    EXPECT_EQ(read_input(&key_input, &pad_input), 0);
}

TEST_F(InputEvents, KeysAreGatheredBetweenSnapshots)
{
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    start_input_timer();

    // A tap between two frames.
    feed_key(SDL_SCANCODE_SPACE, true);
    // Both events arrive before the read, so looking only at the keys down at that moment would
    // miss the tap.
    feed_key(SDL_SCANCODE_SPACE, false);
    ASSERT_EQ(read_input(&key_input, &pad_input), 1);
    EXPECT_EQ(key_input.bits, KEY_SPACE);
    EXPECT_EQ(key_input.pressed, KEY_SPACE);
    // No event comes in between: the tap counts as held for one frame, and its release is reported
    // on the next read.
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.released, KEY_SPACE);

    // Return and keypad Enter: letting go of one keeps the bit.
    feed_key(SDL_SCANCODE_RETURN, true);
    feed_key(SDL_SCANCODE_KP_ENTER, true);
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, KEY_RETURN);
    feed_key(SDL_SCANCODE_RETURN, false);
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, KEY_RETURN);
    EXPECT_EQ(key_input.released, 0u);

    // A held key stays held over frames without events.
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, KEY_RETURN);

    // Losing the focus releases it.
    feed_focus_lost();
    // No key-up was fed for keypad Enter, so the release can only come from the focus event.
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, 0u);
    EXPECT_EQ(key_input.released, KEY_RETURN);

    // reset_input forgets a tap seen while inactive.
    feed_key(SDL_SCANCODE_ESCAPE, true);
    feed_key(SDL_SCANCODE_ESCAPE, false);
    reset_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, 0u);
}

TEST_F(InputEvents, MouseMotionWheelAndButtons)
{
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 100;
    event.motion.y = 50;
    event.motion.xrel = 3;
    event.motion.yrel = -2;
    feed_input_event(&event);
    // Relative motion adds up until the next read: 3 + 4 gives dx 7, and -2 - 1 gives dy -3.
    event.motion.xrel = 4;
    event.motion.yrel = -1;
    feed_input_event(&event);
    // SDL_Event is a union, so uncleared motion values would be read as wheel fields.
    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 2;
    feed_input_event(&event);
    event.wheel.y = 1;
    // A flipped wheel counts the other way: 2 - 1 leaves one notch, which reads as 120.
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    feed_input_event(&event);
    feed_mouse_button(SDL_BUTTON_RIGHT, true);
    feed_mouse_button(SDL_BUTTON_RIGHT, false);
    feed_mouse_button(SDL_BUTTON_LEFT, true);

    // read_input is not handed the mouse record; it fills the global mouse_input as well.
    read_input(&key_input, &pad_input);
    EXPECT_EQ(mouse_input.dx, 7);
    EXPECT_EQ(mouse_input.dy, -3);
    EXPECT_EQ(mouse_input.wheel, 120);
    EXPECT_EQ(mouse_input.buttons, MOUSE_PRIMARY | MOUSE_SECONDARY);
    EXPECT_EQ(mouse_input.pressed, MOUSE_PRIMARY | MOUSE_SECONDARY);

    // Motion and wheel are totals for one frame and drop to 0, while the left button, not yet let
    // go, stays set. The right one was only tapped, so its release shows up now.
    read_input(&key_input, &pad_input);
    EXPECT_EQ(mouse_input.dx, 0);
    EXPECT_EQ(mouse_input.wheel, 0);
    EXPECT_EQ(mouse_input.buttons, MOUSE_PRIMARY);
    EXPECT_EQ(mouse_input.released, MOUSE_SECONDARY);

    feed_focus_lost();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(mouse_input.buttons, 0);
    EXPECT_EQ(mouse_input.released, MOUSE_PRIMARY);
}

// A key or button still held when the devices go (a game that quits on a
// press) is not held by the devices made next.
TEST_F(InputEvents, DevicesMadeAgainHoldNothing)
{
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    feed_key(SDL_SCANCODE_SPACE, true);
    feed_mouse_button(SDL_BUTTON_LEFT, true);
    read_input(&key_input, &pad_input);
    ASSERT_EQ(key_input.bits, KEY_SPACE);
    ASSERT_EQ(mouse_input.buttons, MOUSE_PRIMARY);
    shutdown_input();

    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    start_input_timer();
    // Clearing the records by hand leaves the input layer's own gathered state as the only place
    // an old press could come from.
    key_input = {};
    mouse_input = {};
    read_input(&key_input, &pad_input);
    EXPECT_EQ(key_input.bits, 0u);
    EXPECT_EQ(mouse_input.buttons, 0);
}

// Adds SDL's controller subsystem and a virtual pad, not yet attached, so that a test can choose
// whether the pad or the devices come first.
class InputController : public InputEvents {
protected:
    VirtualPad pad;
    void SetUp() override
    {
        InputEvents::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    }
    void TearDown() override
    {
        // The input layer lets go of the controller before the pad and the subsystem vanish. The
        // base TearDown calls shutdown_input again, so it must stand a second call.
        shutdown_input();
        pad.detach();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        InputEvents::TearDown();
    }
    // Triggers rest at the bottom of the virtual axis.
    void rest_triggers()
    {
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
};

TEST_F(InputController, ButtonsHatAndAxes)
{
    // The argument says whether the pad can rumble.
    ASSERT_TRUE(pad.attach(false));
    rest_triggers();
    pump_into_input();
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    start_input_timer();
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, 0u); // an empty slot reads centred

    // A button tapped between two frames is seen; the hat and the sticks give
    // their newest values.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    // SDL sees the pad's state only when it polls. Without a pump between press and release it
    // would find A unchanged and queue no event.
    pump_into_input();
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_BUTTON_0 | PAD_UP | PAD_LEFT);
    EXPECT_EQ(pad_input.stick_x, 1000);

    // The left stick past the dead zone; the right trigger as button 11.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_DOWN | PAD_BUTTON_11);
    EXPECT_EQ(pad_input.released, PAD_BUTTON_0 | PAD_UP | PAD_LEFT);

    // Held over a frame without events, then released by the focus loss.
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_DOWN | PAD_BUTTON_11);
    // The pad itself still has the sticks and the trigger pushed, so the zeros that follow come
    // from the focus loss alone.
    feed_focus_lost();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, 0u);
    EXPECT_EQ(pad_input.stick_x, 0);
    EXPECT_EQ(pad_input.released, PAD_DOWN | PAD_BUTTON_11);
}

TEST_F(InputController, JoyPadOneReadsTheTriggersAsZ)
{
    config_values.values[CONFIG_JOYPAD] = 1;
    ASSERT_TRUE(pad.attach(false));
    rest_triggers();
    pump_into_input();
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_BUTTON_10);
    // Z is one signed value, positive for button 10 and negative for button 11, so the left
    // trigger goes back before the right is pulled.
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_BUTTON_11);
}

TEST_F(InputController, StickRestingLeftAtStartUpIsLatched)
{
    ASSERT_TRUE(pad.attach(false));
    rest_triggers();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pump_into_input();
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    start_input_timer();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, 0u);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pump_into_input();
    // A snapshot has to see X at 0 before sideways bits come back, so this read cannot be dropped.
    read_input(&key_input, &pad_input);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, PAD_LEFT);
}

TEST_F(InputController, ArrivalAndRemoval)
{
    ASSERT_EQ(init_input_devices(nullptr, 0), 1);
    ASSERT_TRUE(pad.attach(false));
    rest_triggers();
    pump_into_input();
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, 1u << 5);
    pad.detach();
    pump_into_input();
    read_input(&key_input, &pad_input);
    EXPECT_EQ(pad_input.bits, 0u);
    EXPECT_EQ(pad_input.released, 1u << 5);
}

// The call fails with no controller and with one that cannot rumble, then succeeds once a rumbling
// one replaces it, so a failed call must leave the layer able to try again.
TEST_F(InputController, ForceFeedbackNeedsAControllerThatRumbles)
{
    config_values.values[CONFIG_JOYPAD] = 3;
    EXPECT_EQ(init_input_devices(nullptr, 1), 0);
    ASSERT_TRUE(pad.attach(false));
    pump_into_input();
    EXPECT_EQ(init_input_devices(nullptr, 1), 0);
    pad.detach();
    ASSERT_TRUE(pad.attach(true));
    pump_into_input();
    EXPECT_EQ(init_input_devices(nullptr, 1), 1);
}

} // namespace
