// DirectDraw's Blt between planes, as the transition routines and the
// full-screen effects use it: a rectangle copy that stretches with the
// nearest pixels (no filtering) when the two sizes differ, and a colour fill.
// Both follow the surfaces' rules: a rectangle that is empty or not inside
// its plane fails and nothing is drawn.
#pragma once
#include <cstdint>

#include "platform/surface.h"

// src_rect of src onto dst_rect of dst: a copy when the sizes are equal
// (memmove within one plane), else destination pixel i shows source pixel
// left + floor(i x source width / destination width), the same for rows.
// 1, or 0 when a plane is missing or lost or a rectangle is refused.
int blt_plane(int dst_plane, const Rect *dst_rect, int src_plane, const Rect *src_rect);

// The same rectangle of src onto dst.
int blt_plane_same_rect(int dst_plane, int src_plane, const Rect *rect);

// The whole of src onto the same place of dst (which must be as large).
int blt_plane_whole(int dst_plane, int src_plane);

// The surface-level stretch of blt_plane (the surfaces share one format).
int stretch_surface(Surface *dst, const Rect *dst_rect, Surface *src, const Rect *src_rect);
