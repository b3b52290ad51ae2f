// The running screen transition and the two screen planes it mixes: the
// `transition_state` record (front plane on screen, back plane being drawn).
// The transition's start and steps are the transition driver's; the
// compositor swaps the screen planes.
#pragma once
#include <cstdint>

struct TransitionState {
    int32_t active;       // a transition is running
    int32_t step;         // the step reached on the latest pass
    int32_t type;
    int32_t front_plane;  // 9 or 10: the picture now on screen
    int32_t back_plane;   // the other: where the next picture is composed
    uint32_t start_ms;
    uint32_t duration_ms;
    uint32_t limit_ms;    // 0, or the time after the start at which it ends anyway
};

extern TransitionState transition_state;

// Zeroes the record with front plane 9 and back plane 10 (game start).
void reset_transition_state();

// The finished back plane goes on screen: front := back, back := the other.
void swap_screen_buffers();
