// The vector rows of blend_planes, written once over a vector type: built
// with SSE2 (graphics/blend_sse2.cpp) and with AVX2 (graphics/blend_avx2.cpp).
// Every lane computes the plain rule's integers: a weighted mix
// (a1 (256 - A) + a2 A) >> 8, or a1 + (a2 A >> 8) limited to the channel's
// largest value, and the colour key selecting the first source's pixel.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/blend_rows.h"

namespace {

enum { MODE_KEY = 1, MODE_MASK = 2, MODE_ADD = 4 };

template <class T>
inline typename T::V mix_lanes(typename T::V a1, typename T::V a2, typename T::V a, typename T::V max, bool add)
{
    if (add)
        return T::min16(T::add16(a1, T::template srli16<8>(T::mul16(a2, a))), max);
    return T::template srli16<8>(T::add16(T::mul16(a1, T::sub16(T::set16(256), a)), T::mul16(a2, a)));
}

// m + 1 for a non-zero mask byte, else 0, on 16-bit lanes.
template <class T>
inline typename T::V alpha_of_mask(typename T::V m)
{
    return T::andnot(T::cmpeq16(m, T::zero()), T::add16(m, T::set16(1)));
}

// T::PIXELS_32 pixels of XRGB8888 layout.
template <class T>
inline typename T::V blend_pixels_32(const BlendJob &job, typename T::V p1, typename T::V p2, const uint8_t *m,
                                     typename T::V global)
{
    using V = typename T::V;
    const V zero = T::zero(), colour = T::set32(0x00FFFFFF), max = T::set16(255);
    V a_lo = global, a_hi = global;
    if (m)
        T::mask_alpha_32(m, &a_lo, &a_hi);
    bool add = (job.mode & MODE_ADD) != 0;
    V lo = mix_lanes<T>(T::unpacklo8(p1, zero), T::unpacklo8(p2, zero), a_lo, max, add);
    V hi = mix_lanes<T>(T::unpackhi8(p1, zero), T::unpackhi8(p2, zero), a_hi, max, add);
    V out = T::and_(T::packus16(lo, hi), colour);
    if (job.mode & MODE_KEY) {
        V keyed = T::cmpeq32(T::and_(p2, colour), T::set32((int)job.key));
        out = T::or_(T::and_(keyed, p1), T::andnot(keyed, out));
    }
    return out;
}

template <class T>
int blend_row_32(const BlendJob &job, int row)
{
    uint8_t *d = job.dst + (size_t)row * job.dst_pitch;
    const uint8_t *s1 = job.src1 + (size_t)row * job.src1_pitch;
    const uint8_t *s2 = job.src2 + (size_t)row * job.src2_pitch;
    const uint8_t *m = job.mask ? job.mask + (size_t)row * job.mask_pitch : nullptr;
    const typename T::V global = T::set16((short)job.alpha);
    int x = 0;
    for (; x + T::PIXELS_32 <= job.width; x += T::PIXELS_32) {
        typename T::V p1 = T::load(s1 + (size_t)x * 4), p2 = T::load(s2 + (size_t)x * 4);
        T::store(d + (size_t)x * 4, blend_pixels_32<T>(job, p1, p2, m ? m + x : nullptr, global));
    }
    return x;
}

template <class T>
int blend_row_16(const BlendJob &job, int row)
{
    using V = typename T::V;
    uint8_t *d = job.dst + (size_t)row * job.dst_pitch;
    const uint8_t *s1 = job.src1 + (size_t)row * job.src1_pitch;
    const uint8_t *s2 = job.src2 + (size_t)row * job.src2_pitch;
    const uint8_t *m = job.mask ? job.mask + (size_t)row * job.mask_pitch : nullptr;
    const V key = T::set16((short)job.key), global = T::set16((short)job.alpha);
    V low[3], max[3];
    int shift[3];
    for (int c = 0; c < 3; c++) {
        shift[c] = job.channels[c].shift;
        low[c] = T::set16((short)(job.channels[c].mask >> shift[c]));
        max[c] = T::set16((short)job.channels[c].max);
    }
    bool add = (job.mode & MODE_ADD) != 0;
    int x = 0;
    for (; x + T::PIXELS_16 <= job.width; x += T::PIXELS_16) {
        V p1 = T::load(s1 + (size_t)x * 2), p2 = T::load(s2 + (size_t)x * 2);
        V a = m ? alpha_of_mask<T>(T::widen8(m + x)) : global;
        V out = T::zero();
        for (int c = 0; c < 3; c++) {
            V a1 = T::and_(T::srl16(p1, shift[c]), low[c]);
            V a2 = T::and_(T::srl16(p2, shift[c]), low[c]);
            out = T::or_(out, T::sll16(mix_lanes<T>(a1, a2, a, max[c], add), shift[c]));
        }
        if (job.mode & MODE_KEY) {
            V keyed = T::cmpeq16(p2, key);
            out = T::or_(T::and_(keyed, p1), T::andnot(keyed, out));
        }
        T::store(d + (size_t)x * 2, out);
    }
    return x;
}

// 24 bits with one alpha and no key: every byte is a channel, so whole
// groups of pixels are blended as bytes.
template <class T>
int blend_row_24_bytes(const BlendJob &job, int row)
{
    using V = typename T::V;
    uint8_t *d = job.dst + (size_t)row * job.dst_pitch;
    const uint8_t *s1 = job.src1 + (size_t)row * job.src1_pitch;
    const uint8_t *s2 = job.src2 + (size_t)row * job.src2_pitch;
    const V zero = T::zero(), a = T::set16((short)job.alpha), max = T::set16(255);
    bool add = (job.mode & MODE_ADD) != 0;
    // Groups of T::BYTES pixels (three registers), so that no pixel is split.
    int total = job.width / T::BYTES * T::BYTES * 3, i = 0;
    for (; i < total; i += T::BYTES) {
        V p1 = T::load(s1 + i), p2 = T::load(s2 + i);
        V lo = mix_lanes<T>(T::unpacklo8(p1, zero), T::unpacklo8(p2, zero), a, max, add);
        V hi = mix_lanes<T>(T::unpackhi8(p1, zero), T::unpackhi8(p2, zero), a, max, add);
        T::store(d + i, T::packus16(lo, hi));
    }
    return i / 3;
}

template <class T>
int blend_row_vector(const BlendJob &job, int row)
{
    const BlendChannel *c = job.channels;
    if (job.bytes == 4 && c[0].shift == 16 && c[1].shift == 8 && c[2].shift == 0)
        return blend_row_32<T>(job, row);
    if (job.bytes == 2)
        return blend_row_16<T>(job, row);
    if (job.bytes == 3) {
        if (!job.mask && !(job.mode & MODE_KEY))
            return blend_row_24_bytes<T>(job, row);
        return T::blend_row_24_pixels(job, row);
    }
    return 0;
}

}  // namespace
