// The message window's show and hide fade as drawn on plane 1: frame 0 of the
// skin squeezed to the fade's height, through its mask scaled by the window
// alpha and by the fade's progress. The squeezed pictures and masks are kept
// in plane 8 from pass to pass and fade to fade. Owns window_fade_heights.
#pragma once

#include "platform/surface.h"

// Blends frame 0 squeezed to height rows (1..200) over plane 1 at at, its
// mask scaled by the window alpha and then by p (the fade's progress, for
// the fade in or out over steps steps). Nothing when frame 0 or its mask is
// missing. first_pass: the fade's first pass, where frame 0's mask is
// compared with the one the kept rows were made from.
void blend_squeezed_window(Point at, int height, double p, int fade_in, int steps, int first_pass);

// Steps of the show and hide fade: variable 972 in ms of 15 ms frames.
int window_fade_steps();

// The fade's progress at step of steps (rising for the show, falling for the
// hide), and the window's height (of 200 rows) at progress p. The passes and
// the kept heights made ahead of them take both from here, so that what is
// kept is what a pass looks for.
double window_fade_progress(int step, int steps, int fade_in);
int window_fade_height(double p);

// Makes the kept pictures and masks of every height the fade's schedule
// reaches, at the alpha, smoothing and steps in force now, where they are not
// made yet: for a fade that then finds them all, costing no more than a later
// one. Nothing without frame 0 and its mask.
void prepare_window_fade();

// Lets go of the kept pictures and masks and of plane 8 (with the window's
// buffers, and wherever a run must start as a fresh one does).
void forget_window_fade();
