// Input devices over SDL events.
#include "platform/input.h"

#include "platform/sdl_bridge.h"

void feed_input_event(const SDL_Event *)
{
}
