// Whole-screen drawing operations that the transition driver combines into
// its transition types and the script's screen effects use: zoom with a
// cross-fade, line jitter, rule-mask wipe, zoom through a rule mask,
// rotation, slides and the sine wave. Stateless; plane 2040 is the scratch
// plane the caller creates for the zooms.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

// dst := a + (b - a) x alpha / 256 over the whole 800 x 600 (alpha above
// 255 counts as 255). 1 or 0 as blend_planes.
int mix_planes(int dst_plane, int a_plane, int b_plane, int alpha);

// The inset rectangle for zoom factor k (0..32) of a w x h plane: left =
// (w / 64) x k, top = trunc(h x k / 64), right and bottom mirrored.
Rect zoom_inset_rect(int w, int h, int k);

// Plane 1 shows base with picture growing out of the centre and fading in
// (step 0..32). 0 when a plane is missing; when the scaled copy fails plane
// 1 shows base and the result is 0.
int draw_zoom_fade(int picture_plane, int base_plane, int step);

// dst := mix(outgoing to incoming, alpha), then every row of dst shifted
// sideways by a random amount of at most about min(alpha, 256 - alpha) / 2.
// Alpha 0 draws nothing; above 255 counts as 255.
int draw_line_jitter(int alpha, int dst_plane, int incoming_plane, int outgoing_plane);

// Plane 1 takes each pixel from first where the mask byte lies below the
// threshold (above 0) or above it (above 1), else from second. 0 without a
// mask, with a mask or plane that does not match plane 1's size, or a lock
// failure.
int draw_rule_wipe(const MaskBuffer *mask, int first_plane, int second_plane, int threshold, int above);

// A zoom of one plane (growing with inverse 0, shrinking with 1), faded
// toward another, then combined with the zoomed plane through the mask.
int draw_zoom_rule(int zoomed_plane, int toward_plane, int step, const MaskBuffer *mask, int inverse);

// dst := src turned by angle degrees about the centre in 10-bit fixed point
// (positive is counter-clockwise on screen); outside the source black, or
// with wrap the source repeated once. Both planes of one size.
int rotate_plane(int dst_plane, int src_plane, double angle, int wrap);

// Plane 1 shows outgoing pushed out by offset pixels (to the left or up)
// and incoming coming in behind it.
int draw_slide_horizontal(int offset, int incoming_plane, int outgoing_plane);
int draw_slide_vertical(int offset, int incoming_plane, int outgoing_plane);

// dst := src with every row (columns 0) or every column (1) cropped by a
// sine wave of two periods over the height (width) and stretched back.
int draw_wave(int dst_plane, int src_plane, int columns, int amplitude, int phase);
