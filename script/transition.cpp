// The transition record and the swap of the two screen planes.
// Owns `transition_state`.
#include "script/transition.h"

#include "graphics/planes.h"

TransitionState transition_state = {0, 0, 0, PLANE_SCREEN_A, PLANE_SCREEN_B, 0, 0, 0};

void reset_transition_state()
{
    transition_state = TransitionState{};
    transition_state.front_plane = PLANE_SCREEN_A;
    transition_state.back_plane = PLANE_SCREEN_B;
}

void swap_screen_buffers()
{
    int back = transition_state.back_plane;
    transition_state.front_plane = back;
    transition_state.back_plane = back == PLANE_SCREEN_A ? PLANE_SCREEN_B : PLANE_SCREEN_A;
}
