// Inside the platform layer only: the SDL objects behind the layer's handles.
#pragma once
#include <SDL2/SDL.h>

#include <vector>

#include "platform/window.h"

// The game window: the SDL window and what the window's events said about it.
struct PlatformWindow {
    SDL_Window *sdl = nullptr;
    uint32_t id = 0;
    int focused = 1;                // a window starts active, as app_active does
    int minimised = 0;
    int deactivated_minimised = 0;  // the last deactivation reported the window minimised
    int cursor_x = 0, cursor_y = 0; // client pixels, from mouse events and warps
    int cursor_outside = 0;         // the pointer left the window (leave event)
    int topmost = 0;                // asked to stay above the others
    std::vector<int> icon_sizes;    // the icon's pictures, one after another
    std::vector<uint32_t> icon_pixels;
};

// The SDL window of a game window, or null.
SDL_Window *sdl_window_of(PlatformWindow *window);

// Gives the window system the window's icon pictures again: a renderer of
// another kind than the window was made for makes SDL create the system's
// window anew, and SDL then carries over one picture only.
void apply_window_icons(PlatformWindow *window);

struct RenderDevice;
struct SurfaceFormat;

// The SDL renderer of a render device (platform/render.h), or null.
SDL_Renderer *sdl_renderer_of(RenderDevice *device);

// SDL's pixel format for a surface format of the layer.
uint32_t sdl_format_of(const SurfaceFormat &format);

// 1 when SDL can show windows here (a display exists and the video driver is
// not the dummy one).
int sdl_display_available();

// Every event the window's event pump takes is offered to the input layer
// (platform/input.cpp), which accumulates it for the next input snapshot.
void feed_input_event(const SDL_Event *event);

// Updates the window's tracked cursor from one of its mouse events.
void track_cursor_event(PlatformWindow *window, const SDL_Event *event);
