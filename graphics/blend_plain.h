// The plain per-pixel rule of blend_planes: the reference every vector row
// matches, and the last pixels of each row after the vector steps. Internal
// to each file that includes it; the AVX2 file includes it before it turns
// AVX2 on, so that this code (and the surface helpers it uses) stays built
// for every processor.
#pragma once
#include <cstdint>

#include "graphics/blend_rows.h"
#include "platform/surface.h"

namespace {

// The BlendMode bits (graphics/blend.h, which this header does not include).
enum { MODE_KEY = 1, MODE_MASK = 2, MODE_ADD = 4 };

inline int plain_mask_alpha(uint8_t m)
{
    return m ? m + 1 : 0;
}

inline uint32_t plain_blend_pixel(const BlendJob &job, uint32_t p1, uint32_t p2, int a)
{
    if ((job.mode & MODE_KEY) && (p2 & job.key_bits) == job.key)
        return p1;
    uint32_t out = 0;
    for (const BlendChannel &c : job.channels) {
        int a1 = (int)((p1 & c.mask) >> c.shift), a2 = (int)((p2 & c.mask) >> c.shift);
        int v;
        if (job.mode & MODE_ADD) {
            v = a1 + ((a2 * a) >> 8);
            if (v > c.max)
                v = c.max;
        } else {
            // floor((a1 x 256 + (a2 - a1) x A) / 256); the sum is never negative.
            v = (a1 * (256 - a) + a2 * a) >> 8;
        }
        out |= ((uint32_t)v << c.shift) & c.mask;
    }
    return out;
}

// Pixels from..width of one row, one at a time.
inline void blend_row_plain(const BlendJob &job, int row, int from)
{
    uint8_t *d = job.dst + (size_t)row * job.dst_pitch;
    const uint8_t *s1 = job.src1 + (size_t)row * job.src1_pitch;
    const uint8_t *s2 = job.src2 + (size_t)row * job.src2_pitch;
    const uint8_t *m = job.mask ? job.mask + (size_t)row * job.mask_pitch : nullptr;
    int b = job.bytes;
    for (int x = from; x < job.width; x++) {
        int a = m ? plain_mask_alpha(m[x]) : job.alpha;
        uint32_t p1 = load_pixel_bytes(s1 + (size_t)x * b, b);
        uint32_t p2 = load_pixel_bytes(s2 + (size_t)x * b, b);
        store_pixel_bytes(d + (size_t)x * b, b, plain_blend_pixel(job, p1, p2, a));
    }
}

}  // namespace
