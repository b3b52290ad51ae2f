// Inside the platform layer only: the SDL objects behind the layer's handles.
#pragma once
#include <SDL2/SDL.h>

#include "platform/window.h"

// The SDL window of a game window, or null.
SDL_Window *sdl_window_of(PlatformWindow *window);

// 1 when SDL can show windows here (a display exists and the video driver is
// not the dummy one).
int sdl_display_available();

// Every event the window's event pump takes is offered to the input layer
// (platform/input.cpp), which accumulates it for the next input snapshot.
void feed_input_event(const SDL_Event *event);
