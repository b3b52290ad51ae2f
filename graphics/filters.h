// Pixel filters on planes: invert and recolour a rectangle, a vertical
// two-colour gradient, a flat tint, 3 x 3 blur and sharpen of a whole plane
// with its mask. At 32 bits per pixel blur and sharpen go through OpenCV.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

// The scratch plane of the flat tint.
enum { PLANE_TINT = 2005 };

// The rectangle filters clip their rectangle to the 800 x 600 screen (and to
// the plane) and write the clipped rectangle back. All return 1 when done and
// 0 when the plane is missing, the clipped rectangle is empty or a lock fails.
int invert_plane_rect(Rect *rect, int plane);
int filter_plane_rect(int plane, Rect *rect, int type);  // 1 sepia, 2 false colour, other grey
int tint_plane_rect(Rect *rect, int alpha, int plane, int red, int green, int blue);  // 0..15 each

// Fills rect row by row from top colour to bottom colour (bytes blue, green,
// red, unused) in 14-bit fixed-point steps.
int fill_gradient_rect(const uint8_t top[4], const Rect *rect, int plane, const uint8_t bottom[4]);

// One pass of a 3 x 3 kernel over the whole plane (and its mask), reading
// from a copy. 0 for planes under 3 rows or a mask that does not fit.
int convolve_plane_3x3(const int kernel[9], int plane, int divisor, MaskBuffer *mask);
int blur_plane(int plane, MaskBuffer *mask, int count);
int sharpen_plane(int plane, MaskBuffer *mask, int count);

// Turns and scales the source plane into the destination rectangle: each
// destination pixel (x, y), relative to the rectangle's centre (dcx, dcy),
// shows the source at (scx + (dx cos a - dy sin a) / scale, scy + (dx sin a +
// dy cos a) / scale), black with mask 0 outside the source. Angle in degrees;
// both masks or neither (each the size of its plane). 1 or 0.
int rotate_zoom_plane(const Rect *dst_rect, int dst_plane, int src_plane, MaskBuffer *dst_mask,
                      const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                      double scx, double scy);

// One pixel split into 8-bit channels (16-bit channels widened by their loss).
void unpack_pixel(int depth, uint32_t pixel, int *blue, int *green, int *red);
