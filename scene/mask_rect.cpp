// Temporary scaling of mask rectangles with their backups. Owns the spare
// copy: the bytes of the last backup put back, reused by the next one that
// fits, as the same rectangles are scaled frame after frame; and the scaled
// copy, the mask a scale into a copy last wrote, kept for the next one.
#include "scene/mask_rect.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

struct SpareMaskCopy {
    uint8_t *bytes;
    size_t size;
};
static SpareMaskCopy spare_mask_copy;
// The mask shaped for the last scale into it; capacity: the bytes allocated.
struct ScaledMaskCopy {
    MaskBuffer mask;
    int64_t capacity;
};
static ScaledMaskCopy scaled_mask_copy;

void forget_spare_mask_copy()
{
    free(spare_mask_copy.bytes);
    spare_mask_copy = SpareMaskCopy{};
    free_mask_buffer(&scaled_mask_copy.mask);
    scaled_mask_copy = ScaledMaskCopy{};
}

// size bytes for a backup: the spare copy when it is large enough.
static uint8_t *take_mask_copy(size_t size, size_t *capacity)
{
    SpareMaskCopy &s = spare_mask_copy;
    if (s.bytes && s.size >= size) {
        uint8_t *bytes = s.bytes;
        *capacity = s.size;
        s = SpareMaskCopy{};
        return bytes;
    }
    *capacity = size;
    return (uint8_t *)malloc(size);
}

// Keeps the larger of a backup's copy and the spare one.
static void give_back_mask_copy(uint8_t *bytes, size_t capacity)
{
    SpareMaskCopy &s = spare_mask_copy;
    if (s.bytes && s.size >= capacity) {
        free(bytes);
        return;
    }
    free(s.bytes);
    s = SpareMaskCopy{bytes, capacity};
}

// Saves the rectangle (cut to the mask) into a new copy; 0 when nothing can be saved.
static int save_mask_rect(const Rect *rect, MaskRectBackup *backup, MaskBuffer *mask)
{
    *backup = MaskRectBackup{};
    if (!rect || !mask || !mask->bytes)
        return 0;
    // Cut to the mask; it may come out empty.
    Rect r = *rect;
    cut_rect(&r, mask->width, mask->height);
    backup->rect = r;
    backup->stride = mask->width;
    backup->mask = mask->bytes;
    if (r.left >= r.right || r.top >= r.bottom)
        return 0;
    size_t w = (size_t)(r.right - r.left);
    backup->saved = take_mask_copy(w * (size_t)(r.bottom - r.top), &backup->capacity);
    if (!backup->saved)
        return 0;
    for (int y = r.top; y < r.bottom; y++)
        memcpy(backup->saved + (size_t)(y - r.top) * w, mask->bytes + (size_t)y * mask->width + r.left, w);
    return 1;
}

// count bytes times alpha, shifted down by 8, from in to out (which may be
// in); for alpha 0..256 sixteen at a time: the products fit in 16 bits.
static void scale_bytes(uint8_t *out, const uint8_t *in, size_t count, int alpha)
{
    size_t i = 0;
    if (alpha >= 0 && alpha <= 256) {
        const __m128i zero = _mm_setzero_si128(), factor = _mm_set1_epi16((short)alpha);
        for (; i + 16 <= count; i += 16) {
            __m128i v = _mm_loadu_si128((const __m128i *)(in + i));
            __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), factor), 8);
            __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), factor), 8);
            _mm_storeu_si128((__m128i *)(out + i), _mm_packus_epi16(low, high));
        }
    }
    for (; i < count; i++)
        out[i] = (uint8_t)((in[i] * alpha) >> 8);
}

// The bytes of r (inside masks of rows of stride bytes) scaled from in to
// out; rows as wide as the masks lie end to end and go as one run, so that
// a small mask takes the vector steps across its short rows.
static void scale_rect_bytes(uint8_t *out, const uint8_t *in, int stride, const Rect &r, int alpha)
{
    size_t width = (size_t)(r.right - r.left);
    if ((int)width == stride) {
        size_t at = (size_t)r.top * width;
        scale_bytes(out + at, in + at, width * (size_t)(r.bottom - r.top), alpha);
        return;
    }
    for (int y = r.top; y < r.bottom; y++) {
        size_t at = (size_t)y * stride + r.left;
        scale_bytes(out + at, in + at, width, alpha);
    }
}

MaskRectBackup *scale_mask_rect(const Rect *rect, MaskRectBackup *backup, int alpha, MaskBuffer *mask)
{
    if (!save_mask_rect(rect, backup, mask))
        return backup;
    scale_rect_bytes(backup->mask, backup->mask, backup->stride, backup->rect, alpha);
    return backup;
}

const MaskBuffer *scale_mask_rect_into_copy(const Rect *rect, int alpha, const MaskBuffer *mask)
{
    if (!rect || !mask || !mask->bytes)
        return nullptr;
    Rect r = *rect;
    if (!cut_rect(&r, mask->width, mask->height))
        return nullptr;
    // Grown to the largest asked for, so that the same draws frame after
    // frame allocate nothing.
    ScaledMaskCopy &s = scaled_mask_copy;
    MaskBuffer &c = s.mask;
    int64_t size = (int64_t)mask->width * r.bottom;
    if (!c.bytes || s.capacity < size) {
        free_mask_buffer(&c);
        s.capacity = 0;
        if (!create_mask_buffer(&c, mask->width, r.bottom))
            return nullptr;
        s.capacity = size;
    }
    c.width = mask->width;
    c.height = r.bottom;
    scale_rect_bytes(c.bytes, mask->bytes, mask->width, r, alpha);
    return &c;
}

MaskRectBackup *ramp_mask_rect(const Rect *rect, MaskRectBackup *backup, int a, MaskBuffer *mask, int direction,
                               int b)
{
    // 1. Both ends at most 256.
    if (a > 256)
        a = 256;
    if (b > 256)
        b = 256;
    int lo = a < b ? a : b, hi = a < b ? b : a;
    // 2. The width of the rectangle as asked, which sets the step.
    int width = rect ? rect->right - rect->left : 0;
    if (!save_mask_rect(rect, backup, mask) || width <= 0)
        return backup;
    // 3. The factor steps by (hi - lo) div width per column, at most 255.
    int step = (hi - lo) / width;
    const Rect &r = backup->rect;
    for (int y = r.top; y < r.bottom; y++) {
        uint8_t *p = backup->mask + (size_t)y * backup->stride;
        for (int x = r.left; x < r.right; x++) {
            int i = x - rect->left;
            int factor = direction == 0 ? lo + step * i : direction == 1 ? lo + step * (width - 1 - i) : lo;
            if (factor > 255)
                factor = 255;
            p[x] = (uint8_t)((p[x] * factor) >> 8);
        }
    }
    return backup;
}

int restore_mask_rect(MaskRectBackup *backup)
{
    if (!backup || !backup->saved)
        return 0;
    const Rect &r = backup->rect;
    size_t w = (size_t)(r.right - r.left);
    for (int y = r.top; y < r.bottom; y++)
        memcpy(backup->mask + (size_t)y * backup->stride + r.left, backup->saved + (size_t)(y - r.top) * w, w);
    give_back_mask_copy(backup->saved, backup->capacity);
    backup->saved = nullptr;
    return 1;
}
