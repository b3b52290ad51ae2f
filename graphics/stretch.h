// The software stretch: a rectangle of one surface into a rectangle of any
// size of another, optionally smoothed, keyed, and carrying 8-bit masks along.
#pragma once
#include "graphics/mask.h"
#include "platform/surface.h"

// One resampled point: blue, green, red at the channel's own width and a
// fourth byte that carries the mask value.
struct Sample {
    int b, g, r, m;
};

// Stretches src_rect of src into dst_rect of dst. Pass both masks or neither
// (each the size of its own surface). keyed uses src's colour key (only when
// smoothing, as the resampler mixes neighbours). 1 when done; 0 when a surface
// is missing or lost, a rectangle is empty or outside its surface, or a mask
// does not fit its surface.
int stretch_blit(const Rect *src_rect, Surface *dst, Surface *src, const Rect *dst_rect, MaskBuffer *dst_mask,
                 const MaskBuffer *src_mask, int smooth, int keyed);

// stretch_blit between two planes, not keyed.
int stretch_plane(int dst_plane, int src_plane, const Rect *dst_rect, const Rect *src_rect, MaskBuffer *dst_mask,
                  const MaskBuffer *src_mask, int smooth);

// The 88 x 66 save thumbnail of plane 1 (0.11 of its size), smoothed by the
// UseFilt setting: a new buffer of three planes blue, green, red, 8 bits a
// channel, in *out (the caller frees it). 1, or 0 with *out null.
int capture_thumbnail(uint8_t **out);

// Helpers of the resampler (exposed for tests).
Sample average_box_pixels(const Surface *surface, int x, int y, int box_w, int box_h);
uint8_t average_box_mask(const uint8_t *top_left, int stride, int box_w, int box_h);
void replace_key_neighbours(const Sample *key, Sample samples[4]);
Sample interpolate_bilinear(const Sample samples[4], double fx, double fy);
