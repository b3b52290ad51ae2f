// A virtual game controller for the tests, through SDL's virtual joysticks
// (the controller subsystem must be started): SDL's standard layout, button n
// is SDL_GameControllerButton n, axis n is SDL_GameControllerAxis n.
#pragma once
#include <SDL2/SDL.h>

struct VirtualPad {
    int index = -1;
    SDL_Joystick *joystick = nullptr;
    static int rumble(void *, Uint16, Uint16) { return 0; }

    bool attach(bool can_rumble)
    {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        if (can_rumble)
            desc.Rumble = rumble;
        index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return false;
        joystick = SDL_JoystickOpen(index);
        return joystick != nullptr;
    }
    void axis(SDL_GameControllerAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, a, value); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down); }
    void detach()
    {
        if (joystick)
            SDL_JoystickClose(joystick);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        joystick = nullptr;
        index = -1;
    }
};
