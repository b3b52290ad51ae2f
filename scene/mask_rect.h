// Scaling a rectangle of an 8-bit mask for one draw and putting the bytes
// back afterwards (fades of sprites, effects, windows and their buttons).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

struct MaskRectBackup {
    Rect rect;         // the part of the mask that was saved (inside the mask)
    int stride;        // bytes per mask row
    uint8_t *saved;    // the rectangle's bytes, row after row; null when nothing was saved
    size_t capacity;   // bytes the copy has room for
    uint8_t *mask;     // the mask's first byte
};

// Saves the rectangle of the mask (cut to the mask) into the backup, then
// multiplies each of its bytes by alpha / 256. Nothing is scaled when the
// mask is missing or the copy cannot be made. Returns the backup.
MaskRectBackup *scale_mask_rect(const Rect *rect, MaskRectBackup *backup, int alpha, MaskBuffer *mask);

// The rectangle of the mask (cut to the mask) scaled as scale_mask_rect
// scales it, into the scaled copy: a mask of the same width whose rows reach
// the rectangle's last, where only the rectangle's bytes are set; the mask
// itself is left as it is. The copy holds until the next call or
// forget_spare_mask_copy. Null when the mask is missing, nothing of the
// rectangle lies on it, or the copy cannot be made.
const MaskBuffer *scale_mask_rect_into_copy(const Rect *rect, int alpha, const MaskBuffer *mask);

// As scale_mask_rect with a factor growing across the rectangle from the
// smaller of a and b to the larger: away from the left edge for direction 0,
// from the right edge for direction 1, constant otherwise.
MaskRectBackup *ramp_mask_rect(const Rect *rect, MaskRectBackup *backup, int a, MaskBuffer *mask, int direction,
                               int b);

// Copies the saved bytes back and lets go of the copy (kept as the spare
// for the next backup); 0 when there was none.
int restore_mask_rect(MaskRectBackup *backup);

// Frees the spare copy and the scaled copy (wherever a run must start as a
// fresh one does).
void forget_spare_mask_copy();
