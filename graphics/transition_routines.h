// The screen transition routines: each paints into a destination plane the
// picture of one step of a transition from an old picture to a new one.
// Owns `transition_routines` (by transition type 1..21) and
// `transition_step_limits` (the step at which each routine is complete).
#pragma once

// (destination, new picture, old picture, step) -> 1 drawn, 0 when a plane
// it needs is missing, has another size, or cannot be locked. A step above
// the routine's limit counts as the limit.
typedef int (*TransitionRoutine)(int dst_plane, int new_plane, int old_plane, int step);

enum { TRANSITION_ROUTINE_COUNT = 22 };

// Entry 0 is empty; entries 1..20 are reached only through the table, entry
// 21 is draw_mosaic.
extern const TransitionRoutine transition_routines[TRANSITION_ROUTINE_COUNT];
extern const int transition_step_limits[TRANSITION_ROUTINE_COUNT];

// The mosaic over a mixed picture: src in blocks of a size that grows and
// shrinks again; step 0 shows old whole, step 18 src whole. The driver calls
// it directly, with plane 0 as the old picture.
int draw_mosaic(int dst_plane, int src_plane, int old_plane, int step);
