// Input devices over SDL events: the keyboard by scancode, the mouse, and one
// game controller through SDL's game-controller layer, gathered into the slot
// of the current interval. All of it runs on the window thread (the event
// pump and the snapshot), so no lock is needed.
#include "platform/input.h"

#include "platform/sdl_bridge.h"

#include <cstdlib>
#include <cstring>

// SDL scancodes and the DirectInput key codes that stand for them.
struct ScancodeCode {
    SDL_Scancode scancode;
    // An index into the 256-entry key arrays. It must not be 0, because feed_key takes 0 to mean
    // that the scancode has no device code.
    uint8_t code;
};

static const ScancodeCode scancode_codes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// SDL's controller buttons by DirectInput button number (the order an Xbox 360
// pad reported them in); 10 and 11 are the triggers, made into buttons below.
static const SDL_GameControllerButton pad_button_of[10] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// These follow straight on from the ten entries of pad_button_of, so they must never be used to
// index that table.
enum { PAD_TRIGGER_BUTTON_LEFT = 10, PAD_TRIGGER_BUTTON_RIGHT = 11 };

// The devices' present state and the slot of the current interval.
struct InputDevices {
    int created;
    int controllers_started; // SDL's game-controller subsystem is ours to quit
    int axis_range;
    int dead_zone;
    int force_feedback;
    // Held state by device key code, not by scancode. It follows presses and releases as they
    // arrive, while slot.keyboard also keeps a key that went down and up within the interval.
    uint8_t keys_down[256];
    uint8_t mouse_down[8];
    SDL_GameController *pad;
    SDL_JoystickID pad_id;
    // Indexed by SDL's button number; pad_button_of translates from the device numbering used in
    // the slot.
    uint8_t pad_buttons_down[SDL_CONTROLLER_BUTTON_MAX];
    int16_t pad_axes[SDL_CONTROLLER_AXIS_MAX];
    // Gathers presses, motion and wheel as events arrive. The axes and hat are filled in only when
    // the slot is taken.
    InputSlot slot;
};

static InputDevices devices;
// Scancodes missing from scancode_codes stay 0 here, which feed_key ignores.
static uint8_t code_of_scancode[SDL_NUM_SCANCODES];
static int code_table_ready = 0;

static void build_code_table()
{
    for (const ScancodeCode &entry : scancode_codes)
        code_of_scancode[entry.scancode] = entry.code;
    code_table_ready = 1;
}

// Scales a raw reading to -axis_range..axis_range, with the dead zone cut out and the rest
// stretched to fill the range. With range 1000 and dead zone 1000, raw 16384 is a travel of 5000,
// and (5000 - 1000) * 1000 / 9000 gives 444; raw -16384 gives -444.
int32_t scale_controller_axis(int raw, int axis_range, int dead_zone)
{
    int magnitude = raw < 0 ? -raw : raw;
    // A stick's negative end is -32768, one step further than its positive end; clamping makes
    // both reach exactly axis_range.
    if (magnitude > 32767)
        magnitude = 32767;
    int travel = (int)((int64_t)magnitude * 10000 / 32767); // DirectInput's 1/10000 units
    // The test against 10000 also keeps the divisor below from being zero.
    if (dead_zone >= 10000 || travel <= dead_zone)
        return 0;
    // Subtracting the dead zone first makes the value grow from 0 at its edge instead of jumping.
    // The product is taken in 64 bits so that a large axis_range does not overflow it.
    int32_t value = (int32_t)((int64_t)(travel - dead_zone) * axis_range / (10000 - dead_zone));
    return raw < 0 ? -value : value;
}

static int trigger_past_dead_zone(int raw)
{
    // The comparison is strict, in the same 1/10000 units as the axes. With dead zone 0 a raw
    // value of 3 still rounds down to 0 and is not a press, while 4 gives 1 and is; with dead zone
    // 10000 even a full pull is not.
    return (int64_t)raw * 10000 / 32767 > devices.dead_zone;
}

// The hat direction the d-pad's four buttons give.
static uint32_t pov_of_dpad()
{
    const uint8_t *down = devices.pad_buttons_down;
    // Opposite directions held together cancel out. Up gives -1, so the table's first row is the
    // northern one.
    int y = (down[SDL_CONTROLLER_BUTTON_DPAD_DOWN] ? 1 : 0) - (down[SDL_CONTROLLER_BUTTON_DPAD_UP] ? 1 : 0);
    int x = (down[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] ? 1 : 0) - (down[SDL_CONTROLLER_BUTTON_DPAD_LEFT] ? 1 : 0);
    // Clockwise from north, by (y + 1) * 3 + (x + 1).
    static const uint32_t pov_table[9] = {
        31500, 0, 4500, 27000, INPUT_POV_CENTRED, 9000, 22500, 18000, 13500,
    };
    // Up and right give y = -1 and x = 1, hence index 2 and 4500; nothing held gives index 4, the
    // centred value.
    return pov_table[(y + 1) * 3 + (x + 1)];
}

// DirectInput button b of the open controller is down now.
static int pad_button_down(int b)
{
    // The triggers must be dealt with before the table lookup, since pad_button_of has no entries
    // for 10 and 11.
    if (b == PAD_TRIGGER_BUTTON_LEFT)
        return trigger_past_dead_zone(devices.pad_axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    if (b == PAD_TRIGGER_BUTTON_RIGHT)
        return trigger_past_dead_zone(devices.pad_axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
    return devices.pad_buttons_down[pad_button_of[b]];
}

static void note_pad_buttons()
{
    // Only sets marks and never clears them, so a button released before the snapshot is still
    // reported. Marks go when start_interval or release_everything wipes them.
    for (int b = 0; b < 12; b++)
        if (pad_button_down(b))
            devices.slot.pad_buttons[b] = 0x80;
}

// The next interval begins with what is held now.
static void start_interval()
{
    InputSlot &slot = devices.slot;
    // The news of an opened controller has to outlive the wipe below, or clearing the slot would
    // lose it before take_input_slot has reported it.
    int opened = slot.pad_opened, open_x = slot.pad_open_x;
    memset(&slot, 0, sizeof slot);
    slot.pad_opened = opened;
    slot.pad_open_x = open_x;
    // A key held across intervals sends no fresh press that can be relied on, so its mark is
    // renewed from the held state.
    for (int i = 0; i < 256; i++)
        slot.keyboard[i] = devices.keys_down[i] ? 0x80 : 0;
    for (int b = 0; b < 8; b++)
        slot.mouse_buttons[b] = devices.mouse_down[b] ? 0x80 : 0;
    if (devices.pad)
        note_pad_buttons();
}

static void fill_pad_axes(InputSlot *slot)
{
    // Axes are read as they stand at the snapshot, unlike buttons, whose presses are kept for the
    // whole interval.
    const int16_t *axes = devices.pad_axes;
    int range = devices.axis_range, zone = devices.dead_zone;
    slot->pad_attached = devices.pad != nullptr;
    slot->pad_x = scale_controller_axis(axes[SDL_CONTROLLER_AXIS_LEFTX], range, zone);
    slot->pad_y = scale_controller_axis(axes[SDL_CONTROLLER_AXIS_LEFTY], range, zone);
    // Both triggers share one axis: the left alone pulls it positive, the right alone negative,
    // and equal pulls cancel to 0.
    slot->pad_z = scale_controller_axis(axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] - axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT],
                                        range, zone);
    slot->pad_rx = scale_controller_axis(axes[SDL_CONTROLLER_AXIS_RIGHTX], range, zone);
    slot->pad_ry = scale_controller_axis(axes[SDL_CONTROLLER_AXIS_RIGHTY], range, zone);
    slot->pad_pov = pov_of_dpad();
}

static void release_pad_state()
{
    memset(devices.pad_buttons_down, 0, sizeof devices.pad_buttons_down);
    memset(devices.pad_axes, 0, sizeof devices.pad_axes);
}

// Opens device index n when it is a game controller that suits the set-up.
static int open_controller(int n)
{
    // Here n is a device index, which SDL renumbers as devices come and go; it is not the instance
    // id kept in pad_id.
    if (!SDL_IsGameController(n))
        return 0;
    SDL_GameController *pad = SDL_GameControllerOpen(n);
    if (!pad)
        return 0;
    // The force-feedback set-up's effect: created silent and never played.
    if (devices.force_feedback && (!SDL_GameControllerHasRumble(pad) || SDL_GameControllerRumble(pad, 0, 0, 0) != 0)) {
        // The handle has not been stored yet, so it must be closed here. devices.pad stays null
        // and open_first_controller goes on to the next device.
        SDL_GameControllerClose(pad);
        return 0;
    }
    devices.pad = pad;
    // Later button, axis and removal events name the controller by this instance id, so it is what
    // they are matched against.
    devices.pad_id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // Buttons and axes already away from rest are read directly, rather than waiting for their
    // next change to send an event.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
        devices.pad_buttons_down[b] = SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)b);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++)
        devices.pad_axes[a] = SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)a);
    devices.slot.pad_opened = 1;
    // Keeps the horizontal stick position at the moment of opening, separate from pad_x, which is
    // read at the snapshot.
    devices.slot.pad_open_x = scale_controller_axis(devices.pad_axes[SDL_CONTROLLER_AXIS_LEFTX],
                                                    devices.axis_range, devices.dead_zone);
    note_pad_buttons();
    return 1;
}

static void open_first_controller()
{
    int count = SDL_NumJoysticks();
    // A successful open sets devices.pad, which ends the loop; with no suitable controller it
    // simply stays null.
    for (int n = 0; n < count && !devices.pad; n++)
        open_controller(n);
}

static void close_controller()
{
    if (devices.pad)
        SDL_GameControllerClose(devices.pad);
    devices.pad = nullptr;
    devices.pad_id = -1;
    // Without this the last stick position and held buttons of the closed controller would go on
    // being reported.
    release_pad_state();
}

// Focus lost: nothing stays held, the controller reads centred, and the next
// snapshot reports every key and button released.
static void release_everything()
{
    memset(devices.keys_down, 0, sizeof devices.keys_down);
    memset(devices.mouse_down, 0, sizeof devices.mouse_down);
    release_pad_state();
    // The marks in the slot are wiped along with the held state, otherwise a press made earlier in
    // this interval would still be reported. Mouse motion and wheel counts are left as they are.
    memset(devices.slot.keyboard, 0, sizeof devices.slot.keyboard);
    memset(devices.slot.mouse_buttons, 0, sizeof devices.slot.mouse_buttons);
    memset(devices.slot.pad_buttons, 0, sizeof devices.slot.pad_buttons);
}

int create_input_devices(int axis_range, int dead_zone, int force_feedback)
{
    if (!code_table_ready)
        build_code_table();
    // Lets a second call set the devices up afresh: the earlier controller is closed and its
    // subsystem reference given back before the fields are overwritten.
    release_input_devices();
    // These settings must be in place before a controller is opened, because open_controller reads
    // all three.
    devices.axis_range = axis_range;
    devices.dead_zone = dead_zone;
    devices.force_feedback = force_feedback;
    devices.pad = nullptr;
    devices.pad_id = -1;
    // New devices hold nothing until events say so.
    release_everything();
    // Without the controller subsystem the keyboard and mouse still work.
    devices.controllers_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (devices.controllers_started)
        open_first_controller();
    // With force feedback asked for, a suitable controller is required: the call undoes its
    // subsystem start and returns 0, leaving created at 0. Without it, a missing controller is no
    // failure.
    if (force_feedback && !devices.pad) {
        if (devices.controllers_started)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        devices.controllers_started = 0;
        return 0;
    }
    devices.created = 1;
    // Keeps the pad_opened mark set while opening, so the first snapshot reports the controller.
    start_interval();
    return 1;
}

void release_input_devices()
{
    // Makes a repeated call, or one before any creation, do nothing.
    if (!devices.created)
        return;
    // The controller must be closed while its subsystem is still running.
    close_controller();
    if (devices.controllers_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    devices.controllers_started = 0;
    devices.created = 0;
}

int input_devices_created()
{
    return devices.created != 0;
}

void take_input_slot(InputSlot *slot)
{
    // Must come before the copy, since the axes, the hat and pad_attached are not kept up to date
    // between snapshots.
    fill_pad_axes(&devices.slot);
    *slot = devices.slot;
    // Cleared after the copy and before start_interval, which would otherwise carry it over; each
    // opening is thus reported in one snapshot.
    devices.slot.pad_opened = 0;
    start_interval();
}

void clear_input_slot()
{
    // Drops gathered motion, wheel turns and finished presses, but whatever is still held is
    // marked again at once.
    start_interval();
}

// SDL's mouse buttons 1..8 by device button: primary, secondary, middle, extras.
// SDL's buttons are logical (the desktop's left-handed swap already applied), so 0 and 1 are never exchanged here.
static int device_button_of(int sdl_button)
{
    // SDL numbers the middle button 2 and the right one 3, so these cannot just be shifted down by
    // one. The extras can: 4 becomes 3 and 8 becomes 7, the last entry of the button arrays.
    // Others give -1 and are ignored.
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdl_button >= 4 && sdl_button <= 8 ? sdl_button - 1 : -1;
    }
}

static void feed_key(const SDL_KeyboardEvent &key, int down)
{
    // Key events may be fed before create_input_devices has run, so the table is built here too
    // when needed.
    if (!code_table_ready)
        build_code_table();
    // As an unsigned number a negative scancode becomes very large, so the single bound check
    // below covers both ends.
    unsigned scancode = (unsigned)key.keysym.scancode;
    uint8_t code = scancode < SDL_NUM_SCANCODES ? code_of_scancode[scancode] : 0;
    if (!code)
        return;
    devices.keys_down[code] = (uint8_t)down;
    // A release leaves the mark standing: a key tapped within one interval reads 0x80 in that
    // snapshot and 0 in the next.
    if (down)
        devices.slot.keyboard[code] = 0x80;
}

static void feed_mouse_button(const SDL_MouseButtonEvent &button, int down)
{
    int b = device_button_of(button.button);
    if (b < 0)
        return;
    devices.mouse_down[b] = (uint8_t)down;
    if (down)
        devices.slot.mouse_buttons[b] = 0x80;
}

static void feed_controller_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For this event SDL's which is a device index, as open_controller expects; for the other
        // controller events it is an instance id. A controller added while one is open is passed
        // over.
        if (devices.created && devices.controllers_started && !devices.pad)
            open_controller(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (devices.pad && event.cdevice.which == devices.pad_id) {
            close_controller();
            // Another controller already plugged in takes over, since its own added event may have
            // long gone by.
            open_first_controller();
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (devices.pad && event.cbutton.which == devices.pad_id && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
            devices.pad_buttons_down[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
            note_pad_buttons();
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (devices.pad && event.caxis.which == devices.pad_id && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
            devices.pad_axes[event.caxis.axis] = event.caxis.value;
            // Triggers move as axes, so a short pull past the dead zone has to be caught here to
            // count as a press.
            note_pad_buttons();
        }
        break;
    }
}

void feed_input_event(const SDL_Event *event)
{
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        feed_key(event->key, event->type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        // Relative motion is summed over the interval, as one snapshot may cover many motion
        // events.
        devices.slot.mouse_dx += event->motion.xrel;
        devices.slot.mouse_dy += event->motion.yrel;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        feed_mouse_button(event->button, event->type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL: {
        // SDL reports a flipped wheel with its sign reversed; negating it gives the same sense for
        // both settings.
        int notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        // Each notch counts 120, so two notches one way and one back leave 120.
        devices.slot.mouse_wheel += notches * 120;
        break;
    }
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            release_everything();
        break;
    default:
        // Controller events end up here with everything else; types that feed_controller_event
        // does not list are ignored.
        feed_controller_event(*event);
        break;
    }
}
