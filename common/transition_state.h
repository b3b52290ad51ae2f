// The running screen transition, read by every screen, the compositor, the
// script engine and the effects. Owns `transition_state` (not saved; zeroed
// at game start, then front plane 9 and back plane 10).
#pragma once
#include <cstdint>

struct TransitionState {
    int32_t active;       // a transition is running
    int32_t step;         // the step reached on the latest pass; 0 at the start
    int32_t type;         // the transition type
    int32_t front_plane;  // the screen plane (9 or 10) holding the picture on screen
    int32_t back_plane;   // the other screen plane, receiving the next picture
    uint32_t start_ms;    // clock time of the start
    uint32_t duration_ms; // length of the transition
    uint32_t limit_ms;    // 0, or the time after the start at which it ends anyway
};

extern TransitionState transition_state;
