// 32-bit planes and their masks as OpenCV images over their own memory (no
// copy): the resize, filters and warp read and write the pixels in place, four
// channels (blue, green, red and the unused byte), each channel on its own;
// a mask goes through the same call as an image of its own.
#pragma once
#include <opencv2/core.hpp>

#include "graphics/mask.h"
#include "platform/surface.h"

// An 8-bit, 4-channel header over rect of a locked 32-bit surface (written
// through only where the caller may write the surface).
cv::Mat surface_image(const Surface *surface, const Rect &rect);

// An 8-bit, 1-channel header over rect of a mask (rows of mask->width bytes).
cv::Mat mask_image(const MaskBuffer *mask, const Rect &rect);

// 1 when the unused byte of every pixel of rect is 0, so that every
// interpolation of it stays 0 too.
int unused_bytes_clear(const Surface *surface, const Rect &rect);

// Sets the unused byte of every pixel of rect to 0, as the routines write
// pixels (red x 65536 + green x 256 + blue).
void clear_unused_bytes(Surface *surface, const Rect &rect);

