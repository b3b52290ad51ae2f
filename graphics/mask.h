// 8-bit mask buffers (one byte per pixel of the surface they belong to): the
// raw allocation, the pointer aligned to 8 and the size, so that every routine
// that reads or writes a mask can keep inside it.
#pragma once
#include <cstdint>

struct MaskBuffer {
    uint8_t *raw;    // as allocated (7 bytes of slack), freed by free_mask_buffer
    uint8_t *bytes;  // raw rounded up to a multiple of 8; rows of `width` bytes
    int width, height;
};

// Allocates a zeroed width x height mask. 1, or 0 with the buffer empty when
// the size is not within 1..16384 per side or memory runs out.
int create_mask_buffer(MaskBuffer *mask, int width, int height);

// Frees the buffer and empties the record (an empty record is fine).
void free_mask_buffer(MaskBuffer *mask);

// 1 when the mask holds one byte for every pixel of a width x height surface.
int mask_fits(const MaskBuffer *mask, int width, int height);

struct Surface;

// The masks of a routine that reads src into dst: 1 when neither is given, or
// both are and each fits its surface.
int masks_fit_surfaces(const MaskBuffer *dst_mask, const Surface *dst, const MaskBuffer *src_mask, const Surface *src);
