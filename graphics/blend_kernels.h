// The vector rows of blend_planes, written once over a vector type: built
// with SSE2 (graphics/blend_sse2.cpp) and with AVX2 (graphics/blend_avx2_*.cpp),
// whose 128-bit steps may also shuffle bytes. Every lane computes the plain
// rule's integers: a weighted mix (a1 (256 - A) + a2 A) >> 8, or
// a1 + (a2 A >> 8) limited to the channel's largest value, and the colour key
// selecting the first source's pixel. Each row takes the wide registers while
// whole ones remain, then the 128-bit ones, then the plain rule; every row of
// a job has the same steps, planned once, with the constants built once.
#pragma once
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#include "graphics/blend_plain.h"

namespace {

// The low 12 bytes of a register (four packed 3-byte pixels) as eight
// bytes and four: exactly the 12 are written.
inline void store_low_12(uint8_t *p, __m128i v)
{
    _mm_storel_epi64((__m128i *)p, v);
    uint32_t tail = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    memcpy(p + 8, &tail, 4);
}

// 128-bit registers. SHUFFLE: byte shuffles and byte selects may be used (the
// AVX2 build, where they exist); without them masked or keyed 24-bit rows are
// left to the plain rule.
template <bool SHUFFLE>
struct Lanes128 {
    using V = __m128i;
    enum { BYTES = 16, PIXELS_32 = 4, PIXELS_16 = 8, SHUFFLES = SHUFFLE, PAIRS = 0 };
    static V load(const void *p) { return _mm_loadu_si128((const __m128i *)p); }
    static void store(void *p, V v) { _mm_storeu_si128((__m128i *)p, v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set16(short v) { return _mm_set1_epi16(v); }
    static V set32(int v) { return _mm_set1_epi32(v); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V addsu16(V a, V b) { return _mm_adds_epu16(a, b); }
    static V subsu16(V a, V b) { return _mm_subs_epu16(a, b); }
    template <int N>
    static V srai16(V a) { return _mm_srai_epi16(a, N); }
    template <int N>
    static V srli16(V a) { return _mm_srli_epi16(a, N); }
    template <int N>
    static V slli16(V a) { return _mm_slli_epi16(a, N); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V cmpeq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V cmpeq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V packus16(V a, V b) { return _mm_packus_epi16(a, b); }
    static uint32_t movemask8(V a) { return (uint32_t)_mm_movemask_epi8(a); }
    // Where k is all ones a, else b.
    static V select(V k, V a, V b)
    {
        if constexpr (SHUFFLE)
            return _mm_blendv_epi8(b, a, k);
        return _mm_or_si128(_mm_and_si128(k, a), _mm_andnot_si128(k, b));
    }
    // Eight mask bytes as 16-bit lanes.
    static V widen_mask_16(const uint8_t *m) { return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)m), zero()); }
    // Four mask bytes, each in both 16-bit lanes of its pixel's 32 bits.
    static V widen_mask_32(const uint8_t *m)
    {
        uint32_t four;
        memcpy(&four, m, 4);
        V bytes = _mm_cvtsi32_si128((int)four);
        if constexpr (SHUFFLE)
            return _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1));
        V words = _mm_unpacklo_epi8(bytes, zero());
        return _mm_unpacklo_epi16(words, words);
    }
    // 24 bits, in groups of 16 pixels (three registers): the mask byte of
    // each colour byte; a register of the 16-bit chunk's set bits as bytes.
    static void mask_bytes_24(const uint8_t *m, V out[3])
    {
        const V all = load(m);
        out[0] = _mm_shuffle_epi8(all, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
        out[1] = _mm_shuffle_epi8(all, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
        out[2] = _mm_shuffle_epi8(all, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
    }
    static V bits_as_bytes(uint32_t bits)
    {
        const V pattern = _mm_set1_epi64x((long long)0x8040201008040201ull);
        V spread = _mm_shuffle_epi8(_mm_cvtsi32_si128((int)bits),
                                    _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
        return _mm_cmpeq_epi8(_mm_and_si128(spread, pattern), pattern);
    }
    // The key's bytes from pixel byte phase 0, 1, 2 on, for the three registers of a group.
    static void key_patterns_24(const __m128i phases[3], V out[3])
    {
        out[0] = phases[0];
        out[1] = phases[1];
        out[2] = phases[2];
    }
    // Four packed 3-byte pixels as XRGB (the load reads 4 bytes past them,
    // inside the surface's slack) and back, exactly 12 bytes stored.
    static V widen_24(const uint8_t *p)
    {
        return _mm_shuffle_epi8(load(p), _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    }
    static void store_narrowed_24(uint8_t *p, V v)
    {
        store_low_12(p, _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)));
    }
};

template <class T>
inline typename T::V mix_lanes(typename T::V a1, typename T::V a2, typename T::V a, typename T::V ia)
{
    return T::template srli16<8>(T::add16(T::mul16(a1, ia), T::mul16(a2, a)));
}

template <class T>
inline typename T::V add_lanes(typename T::V a1, typename T::V a2, typename T::V a, typename T::V max)
{
    return T::min16(T::add16(a1, T::template srli16<8>(T::mul16(a2, a))), max);
}

// m + 1 for a non-zero mask byte, else 0, on 16-bit lanes: m plus the
// lesser of m and 1, two steps.
template <class T>
inline typename T::V alpha_of_mask(typename T::V m, typename T::V one)
{
    return T::add16(m, T::min16(m, one));
}

inline int load_u32(const uint8_t *p)
{
    int v;
    memcpy(&v, p, 4);
    return v;
}

// A row's pixel pointers (m: its mask bytes, in masked modes).
struct BlendRow {
    uint8_t *d;
    const uint8_t *s1, *s2, *m;
};

// Everything a job's steps read besides the pixels, built once per job.
template <class T>
struct BlendConstants {
    using V = typename T::V;
    V alpha, inverse, one, full, max8;
    V low_bytes, green, colour, key32, key16;
    V key_bytes[3] = {};  // 24 bits: the key's bytes at each register's pixel byte phase
    // Always inline: a call left the constants in memory, which a file's
    // other inlining could decide either way.
    [[gnu::always_inline]] BlendConstants(const BlendJob &job, const __m128i key_phases[3] = nullptr)
        : alpha(T::set16((short)job.alpha)), inverse(T::set16((short)(256 - job.alpha))), one(T::set16(1)),
          full(T::set16(256)), max8(T::set16(255)), low_bytes(T::set32(0x00FF00FF)), green(T::set32(0x0000FF00)),
          colour(T::set32(0x00FFFFFF)), key32(T::set32((int)job.key)), key16(T::set16((short)job.key))
    {
        if (key_phases)
            T::key_patterns_24(key_phases, key_bytes);
    }
};

// 32 bits (XRGB8888), T::PIXELS_32 pixels: blue and red in the 16-bit lanes
// of one register, green (and the unused byte) in another, so that each
// pixel's alpha covers its own 32-bit lane. mask: each pixel's mask byte in
// both 16-bit lanes of its 32 bits (masked modes only).
template <class T, int MODE>
inline typename T::V blend_xrgb(const BlendConstants<T> &c, typename T::V p1, typename T::V p2, typename T::V mask)
{
    using V = typename T::V;
    V a = c.alpha, ia = c.inverse;
    if constexpr ((MODE & MODE_MASK) != 0) {
        a = alpha_of_mask<T>(mask, c.one);
        ia = T::sub16(c.full, a);
    }
    V rb1 = T::and_(p1, c.low_bytes), rb2 = T::and_(p2, c.low_bytes);
    V g1 = T::template srli16<8>(p1), g2 = T::template srli16<8>(p2);
    V out;
    if constexpr ((MODE & MODE_ADD) != 0)
        out = T::or_(add_lanes<T>(rb1, rb2, a, c.max8),
                     T::and_(T::template slli16<8>(add_lanes<T>(g1, g2, a, c.max8)), c.green));
    else
        out = T::or_(mix_lanes<T>(rb1, rb2, a, ia), T::and_(T::add16(T::mul16(g1, ia), T::mul16(g2, a)), c.green));
    if constexpr ((MODE & MODE_KEY) != 0)
        out = T::select(T::cmpeq32(T::and_(p2, c.colour), c.key32), p1, out);
    return out;
}

// Rows of unmasked modes carry no mask (m is null): its pixel x is only
// reached in the masked modes.
template <class T, int MODE>
inline typename T::V mask_words_32(const uint8_t *m, int x)
{
    if constexpr ((MODE & MODE_MASK) != 0)
        return T::widen_mask_32(m + x);
    else
        return T::zero();
}

template <class T, int MODE>
[[gnu::always_inline]] inline void step_32(const BlendConstants<T> &c, const BlendRow &r, int x)
{
    T::store(r.d + (size_t)x * 4, blend_xrgb<T, MODE>(c, T::load(r.s1 + (size_t)x * 4), T::load(r.s2 + (size_t)x * 4),
                                                       mask_words_32<T, MODE>(r.m, x)));
}

// 24 bits, T::PIXELS_32 pixels widened to XRGB and blended as 32-bit pixels.
template <class T, int MODE>
[[gnu::always_inline]] inline void step_24_widened(const BlendConstants<T> &c, const BlendRow &r, int x)
{
    size_t at = (size_t)x * 3;
    T::store_narrowed_24(r.d + at, blend_xrgb<T, MODE>(c, T::widen_24(r.s1 + at), T::widen_24(r.s2 + at),
                                                       mask_words_32<T, MODE>(r.m, x)));
}

// 16 bits: each channel at its own place, fixed at build time.
template <class T, int SHIFT, int BITS>
inline typename T::V channel_16(typename T::V p)
{
    if constexpr (SHIFT + BITS == 16)
        return T::template srli16<SHIFT>(p);
    else if constexpr (SHIFT == 0)
        return T::and_(p, T::set16((short)((1 << BITS) - 1)));
    else
        return T::and_(T::template srli16<SHIFT>(p), T::set16((short)((1 << BITS) - 1)));
}

// The 16-bit formats: red shift and bits, green shift and bits, blue bits.
template <int RS, int RB, int GS, int GB, int BB>
struct Format16 {
    static int matches(const BlendJob &job)
    {
        const BlendChannel *c = job.channels;
        return c[0].shift == RS && c[0].max == (1 << RB) - 1 && c[1].shift == GS && c[1].max == (1 << GB) - 1 &&
               c[2].shift == 0 && c[2].max == (1 << BB) - 1;
    }
    // Additive: each channel's share of the second pixel, floor(a2 A / 256),
    // is added to the first pixel's channel where it lies and limited there,
    // one shift a channel in place of four. From bit 8 up the share is the
    // low product of the channel and A << (SHIFT - 8), whose bits at the
    // channel's place are the share's (the share never passes the channel's
    // largest value); lower down a high multiply brings it to bit 0. A
    // channel at the top of the 16 bits is limited by a saturating add, one
    // whose sum stays below bit 15 by a signed least, and one reaching bit 15
    // (red of 555) by a saturating subtraction.
    template <class T, int SHIFT, int BITS>
    static typename T::V add_at_place(typename T::V p1, typename T::V p2, typename T::V a)
    {
        using V = typename T::V;
        const V place = T::set16((short)(((1 << BITS) - 1) << SHIFT));
        const V first = T::and_(p1, place);
        V share;
        if constexpr (SHIFT >= 8)
            share = T::and_(T::mul16(channel_16<T, SHIFT, BITS>(p2), T::template slli16<SHIFT - 8>(a)), place);
        else if constexpr (SHIFT > 0)
            share = T::template slli16<SHIFT>(T::mulhi16(T::and_(p2, place), T::template slli16<8 - SHIFT>(a)));
        else
            share = T::template srli16<8>(T::mul16(T::and_(p2, place), a));
        if constexpr (SHIFT + BITS == 16) {
            return T::and_(T::addsu16(first, share), place);
        } else if constexpr (SHIFT + BITS < 15) {
            return T::min16(T::add16(first, share), place);
        } else {
            const V sum = T::add16(first, share);
            return T::sub16(sum, T::subsu16(sum, place));
        }
    }
    template <class T, int MODE>
    static typename T::V add(const BlendConstants<T> &c, typename T::V p1, typename T::V p2, typename T::V a)
    {
        typename T::V out = T::or_(T::or_(add_at_place<T, RS, RB>(p1, p2, a), add_at_place<T, GS, GB>(p1, p2, a)),
                                   add_at_place<T, 0, BB>(p1, p2, a));
        if constexpr ((MODE & MODE_KEY) != 0)
            out = T::select(T::cmpeq16(p2, c.key16), p1, out);
        return out;
    }
    // The weighted mix by the same integers written as a1 + floor((a2 - a1) A / 256):
    // each channel's difference is added to the first pixel at the channel's
    // place, which carries into no other channel (every sum is a channel value).
    // Blue by a low multiply; green at its place by a high one, its
    // difference times A << (8 - GS); red by a low one times A << (RS - 8),
    // whose bits at red's place are the result's. Fewer steps than mixing
    // each channel from both pixels, for rows where they count.
    template <class T, int MODE>
    static typename T::V mix_by_differences(const BlendConstants<T> &c, typename T::V p1, typename T::V p2,
                                            typename T::V a)
    {
        static_assert((MODE & MODE_ADD) == 0 && RS >= 8 && GS <= 8);
        using V = typename T::V;
        const V blue_bits = T::set16((short)((1 << BB) - 1)), green_bits = T::set16((short)(((1 << GB) - 1) << GS));
        V blue = T::template srai16<8>(T::mul16(T::sub16(T::and_(p2, blue_bits), T::and_(p1, blue_bits)), a));
        V green = T::template slli16<GS>(T::mulhi16(T::sub16(T::and_(p2, green_bits), T::and_(p1, green_bits)),
                                                    T::template slli16<8 - GS>(a)));
        V red = T::and_(T::mul16(T::sub16(channel_16<T, RS, RB>(p2), channel_16<T, RS, RB>(p1)),
                                 T::template slli16<RS - 8>(a)),
                        T::set16((short)(((1 << RB) - 1) << RS)));
        V out = T::add16(T::add16(p1, blue), T::add16(green, red));
        // Bits outside the channels (the top bit of 555) are not the first pixel's.
        if constexpr (RS + RB < 16)
            out = T::and_(out, T::set16((short)((1 << (RS + RB)) - 1)));
        if constexpr ((MODE & MODE_KEY) != 0)
            out = T::select(T::cmpeq16(p2, c.key16), p1, out);
        return out;
    }
};
using Format565 = Format16<11, 5, 5, 6, 5>;
using Format555 = Format16<10, 5, 5, 5, 5>;

// mask: the pixels' mask bytes as 16-bit lanes (masked modes only).
template <class T, int MODE, class F>
inline typename T::V blend_16(const BlendConstants<T> &c, typename T::V p1, typename T::V p2, typename T::V mask)
{
    typename T::V a = c.alpha;
    if constexpr ((MODE & MODE_MASK) != 0)
        a = alpha_of_mask<T>(mask, c.one);
    if constexpr ((MODE & MODE_ADD) == 0)
        return F::template mix_by_differences<T, MODE>(c, p1, p2, a);
    else
        return F::template add<T, MODE>(c, p1, p2, a);
}

template <class T, int MODE>
inline typename T::V mask_words_16(const uint8_t *m, int x)
{
    if constexpr ((MODE & MODE_MASK) != 0)
        return T::widen_mask_16(m + x);
    else
        return T::zero();
}

template <class T, int MODE, class F>
[[gnu::always_inline]] inline void step_16(const BlendConstants<T> &c, const BlendRow &r, int x)
{
    T::store(r.d + (size_t)x * 2, blend_16<T, MODE, F>(c, T::load(r.s1 + (size_t)x * 2), T::load(r.s2 + (size_t)x * 2),
                                                       mask_words_16<T, MODE>(r.m, x)));
}

// Four mask bytes as 16-bit lanes in the low half of a 128-bit register.
inline __m128i mask_words_16_half(const uint8_t *m)
{
    uint32_t four;
    memcpy(&four, m, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)four), _mm_setzero_si128());
}

// Four 16-bit pixels in the low half of a 128-bit register.
template <class T, int MODE, class F>
[[gnu::always_inline]] inline void step_16_half(const BlendConstants<T> &c, const BlendRow &r, int x)
{
    __m128i p1 = _mm_loadl_epi64((const __m128i *)(r.s1 + (size_t)x * 2));
    __m128i p2 = _mm_loadl_epi64((const __m128i *)(r.s2 + (size_t)x * 2));
    __m128i mask = (MODE & MODE_MASK) ? mask_words_16_half(r.m + x) : _mm_setzero_si128();
    _mm_storel_epi64((__m128i *)(r.d + (size_t)x * 2), blend_16<T, MODE, F>(c, p1, p2, mask));
}

// Bit k set for k a multiple of 3 below 3 x pixels: the first byte of each
// 3-byte pixel in a group's byte mask.
constexpr unsigned __int128 pixel_starts(int pixels)
{
    unsigned __int128 bits = 0;
    for (int i = 0; i < pixels; i++)
        bits |= (unsigned __int128)1 << (3 * i);
    return bits;
}

// One register of a 24-bit group blended as bytes: every byte is a channel;
// mask_bytes holds each byte's pixel mask byte (masked modes only).
template <class T, int MODE>
[[gnu::always_inline]] inline typename T::V blend_bytes_24(const BlendConstants<T> &c, typename T::V p1,
                                                           typename T::V p2, typename T::V mask_bytes)
{
    using V = typename T::V;
    const V zero = T::zero();
    V a_lo = c.alpha, a_hi = c.alpha, ia_lo = c.inverse, ia_hi = c.inverse;
    if constexpr ((MODE & MODE_MASK) != 0) {
        a_lo = alpha_of_mask<T>(T::unpacklo8(mask_bytes, zero), c.one);
        a_hi = alpha_of_mask<T>(T::unpackhi8(mask_bytes, zero), c.one);
        ia_lo = T::sub16(c.full, a_lo);
        ia_hi = T::sub16(c.full, a_hi);
    }
    V lo1 = T::unpacklo8(p1, zero), lo2 = T::unpacklo8(p2, zero);
    V hi1 = T::unpackhi8(p1, zero), hi2 = T::unpackhi8(p2, zero);
    if constexpr ((MODE & MODE_ADD) != 0)
        return T::packus16(add_lanes<T>(lo1, lo2, a_lo, c.max8), add_lanes<T>(hi1, hi2, a_hi, c.max8));
    else
        return T::packus16(mix_lanes<T>(lo1, lo2, a_lo, ia_lo), mix_lanes<T>(hi1, hi2, a_hi, ia_hi));
}

// 24 bits, T::BYTES pixels (three registers, no pixel split) blended as
// bytes; the key is found where all three bytes of a pixel equal it. Every
// register is named by a constant index, so that the group stays in
// registers: a loop over them kept the arrays on the stack, and reading a
// register back from two half-stores cost more than the blend.
template <class T, int MODE>
[[gnu::always_inline]] inline void group_24(const BlendConstants<T> &c, const BlendRow &r, int x)
{
    using V = typename T::V;
    const uint8_t *a = r.s1 + (size_t)x * 3, *b = r.s2 + (size_t)x * 3;
    uint8_t *d = r.d + (size_t)x * 3;
    const V p1[3] = {T::load(a), T::load(a + T::BYTES), T::load(a + 2 * T::BYTES)};
    const V p2[3] = {T::load(b), T::load(b + T::BYTES), T::load(b + 2 * T::BYTES)};
    V m[3] = {T::zero(), T::zero(), T::zero()};
    if constexpr ((MODE & MODE_MASK) != 0)
        T::mask_bytes_24(r.m + x, m);
    V out[3] = {blend_bytes_24<T, MODE>(c, p1[0], p2[0], m[0]), blend_bytes_24<T, MODE>(c, p1[1], p2[1], m[1]),
                blend_bytes_24<T, MODE>(c, p1[2], p2[2], m[2])};
    if constexpr ((MODE & MODE_KEY) != 0) {
        using Bits = unsigned __int128;
        constexpr Bits starts = pixel_starts(T::BYTES);
        const Bits eq = (Bits)T::movemask8(T::cmpeq8(p2[0], c.key_bytes[0])) |
                        (Bits)T::movemask8(T::cmpeq8(p2[1], c.key_bytes[1])) << T::BYTES |
                        (Bits)T::movemask8(T::cmpeq8(p2[2], c.key_bytes[2])) << (2 * T::BYTES);
        Bits keyed = eq & (eq >> 1) & (eq >> 2) & starts;
        if (keyed) {
            keyed |= (keyed << 1) | (keyed << 2);
            out[0] = T::select(T::bits_as_bytes((uint32_t)keyed), p1[0], out[0]);
            out[1] = T::select(T::bits_as_bytes((uint32_t)(keyed >> T::BYTES)), p1[1], out[1]);
            out[2] = T::select(T::bits_as_bytes((uint32_t)(keyed >> (2 * T::BYTES))), p1[2], out[2]);
        }
    }
    T::store(d, out[0]);
    T::store(d + T::BYTES, out[1]);
    T::store(d + 2 * T::BYTES, out[2]);
}

enum { KIND_PLAIN, KIND_32, KIND_565, KIND_555, KIND_24 };

inline int blend_kind(const BlendJob &job)
{
    const BlendChannel *c = job.channels;
    if (job.bytes == 4 && c[0].shift == 16 && c[1].shift == 8 && c[2].shift == 0)
        return KIND_32;
    if (job.bytes == 2 && Format565::matches(job))
        return KIND_565;
    if (job.bytes == 2 && Format555::matches(job))
        return KIND_555;
    if (job.bytes == 3 && c[0].shift % 8 == 0 && c[1].shift % 8 == 0 && c[2].shift % 8 == 0 && c[0].max == 255 &&
        c[1].max == 255 && c[2].max == 255)
        return KIND_24;
    return KIND_PLAIN;
}

// The key's three bytes from pixel byte phase p on, over a 128-bit register.
inline __m128i key_phase_128(uint32_t key, int p)
{
    alignas(16) uint8_t bytes[16];
    for (int i = 0; i < 16; i++)
        bytes[i] = (uint8_t)(key >> (8 * ((p + i) % 3)));
    return _mm_load_si128((const __m128i *)bytes);
}

// The 128-bit steps of two rows at once in one wide register (its halves),
// so that narrow blends (a few pixels a row) take half the steps.
// XRGB pixels (PACKED: 3-byte ones, widened to XRGB and back).
template <class W, int MODE, bool PACKED>
[[gnu::always_inline]] inline void pair_step_xrgb(const BlendConstants<W> &c, const BlendRow &r0, const BlendRow &r1,
                                                  int x)
{
    size_t at = (size_t)x * (PACKED ? 3 : 4);
    auto load = [at](const uint8_t *a, const uint8_t *b) {
        if constexpr (PACKED)
            return W::widen_halves_24(a + at, b + at);
        else
            return W::load_halves(a + at, b + at);
    };
    typename W::V mask = W::zero();
    if constexpr ((MODE & MODE_MASK) != 0)
        mask = W::widen_mask_32_of(_mm_unpacklo_epi32(_mm_cvtsi32_si128(load_u32(r0.m + x)),
                                                      _mm_cvtsi32_si128(load_u32(r1.m + x))));
    typename W::V out = blend_xrgb<W, MODE>(c, load(r0.s1, r1.s1), load(r0.s2, r1.s2), mask);
    if constexpr (PACKED)
        W::store_halves_narrowed_24(r0.d + at, r1.d + at, out);
    else
        W::store_halves(r0.d + at, r1.d + at, out);
}

template <class W, int MODE, class F>
[[gnu::always_inline]] inline void pair_step_16(const BlendConstants<W> &c, const BlendRow &r0, const BlendRow &r1, int x)
{
    size_t at = (size_t)x * 2;
    typename W::V mask = W::zero();
    if constexpr ((MODE & MODE_MASK) != 0)
        mask = W::widen_mask_16_of(_mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)(r0.m + x)),
                                                      _mm_loadl_epi64((const __m128i *)(r1.m + x))));
    W::store_halves(r0.d + at, r1.d + at,
                    blend_16<W, MODE, F>(c, W::load_halves(r0.s1 + at, r1.s1 + at),
                                         W::load_halves(r0.s2 + at, r1.s2 + at), mask));
}

// Four 16-bit pixels of each row in one 128-bit register.
template <class N, int MODE, class F>
[[gnu::always_inline]] inline void pair_step_16_half(const BlendConstants<N> &c, const BlendRow &r0, const BlendRow &r1, int x)
{
    size_t at = (size_t)x * 2;
    auto halves = [at](const uint8_t *a, const uint8_t *b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)(a + at)), _mm_loadl_epi64((const __m128i *)(b + at)));
    };
    __m128i mask = _mm_setzero_si128();
    if constexpr ((MODE & MODE_MASK) != 0)
        mask = _mm_unpacklo_epi64(mask_words_16_half(r0.m + x), mask_words_16_half(r1.m + x));
    __m128i out = blend_16<N, MODE, F>(c, halves(r0.s1, r1.s1), halves(r0.s2, r1.s2), mask);
    _mm_storel_epi64((__m128i *)(r0.d + at), out);
    _mm_storel_epi64((__m128i *)(r1.d + at), _mm_unpackhi_epi64(out, out));
}

// How far each row pointer moves from one row to the next.
struct BlendPitches {
    size_t d, s1, s2, m;
};

inline BlendRow next_blend_row(const BlendRow &r, const BlendPitches &p, int rows = 1)
{
    return BlendRow{r.d + p.d * rows, r.s1 + p.s1 * rows, r.s2 + p.s2 * rows, r.m + p.m * rows};
}

// Narrow rows touch a cache line of the destination per row: it is asked for
// some rows ahead, as the processor's own prefetching picks up the stride of
// a short column too late, and asked for to be written (PREFETCHW where the
// code is built for it), since every line read is written back.
enum { PREFETCH_ROWS = 32 };

inline void prefetch_rows(const uint8_t *p, size_t pitch, int ahead, int rows)
{
    for (int row = ahead; row < ahead + rows; row++)
        __builtin_prefetch(p + row * pitch, 1, 3);
}

// Long rows ask for the second source's row AHEAD rows on, a cache line at a
// time as their steps go. The picture blended over is often one kept from
// frame to frame and read once a frame (a window fade's squeezed rows), out
// of the caches by then, and the processor's own prefetching does not keep up
// with it beside a blend's other streams: a row ahead hides the trip to
// memory. Short rows (the weather's cells) are left as they are, the asking
// would cost them more than it saves. Past the last row the address is only
// a hint: nothing is read.
enum { PREFETCH_SOURCE_ROW_BYTES = 512 };

template <int AHEAD, int SPAN>
[[gnu::always_inline]] inline void prefetch_source_row_ahead(const BlendRow &r, const BlendPitches &p, size_t at)
{
    if constexpr (AHEAD > 0)
        for (int o = 0; o < SPAN; o += 64)
            __builtin_prefetch(r.s2 + p.s2 * AHEAD + at + (size_t)o, 0, 3);
}

// The first row and the pitches of a job of four-pixel rows (unmasked modes
// carry no mask). Each of their loops builds them, with its constants, from
// the job where blend_planes wrote it, so that only what the loop uses is
// made and nothing goes through the stack on the way.
inline BlendRow four_pixel_row(const BlendJob &job, int mode)
{
    return BlendRow{job.dst, job.src1, job.src2, (mode & MODE_MASK) ? job.mask : nullptr};
}

inline BlendPitches four_pixel_pitches(const BlendJob &job, int mode)
{
    return BlendPitches{(size_t)job.dst_pitch, (size_t)job.src1_pitch, (size_t)job.src2_pitch,
                        (mode & MODE_MASK) ? (size_t)job.mask_pitch : 0};
}

// Where rows 1 to 3 of a step lie from row 0, per pointer.
struct QuadOffsets {
    size_t d[4], s1[4], s2[4], m[4];
};

// Offsets of rows 0, 1, 2, 3, or of rows 0 .. rows - 1 with the last one
// again in the lanes past them (a last step that is not whole).
// Written out row by row, so that the offsets stay in registers: a loop
// over them kept the record on the stack.
inline QuadOffsets quad_offsets(const BlendPitches &p, int rows)
{
    const size_t k1 = rows > 1 ? 1 : 0, k2 = rows > 2 ? 2 : k1, k3 = rows > 3 ? 3 : k2;
    return QuadOffsets{{0, k1 * p.d, k2 * p.d, k3 * p.d},
                       {0, k1 * p.s1, k2 * p.s1, k3 * p.s1},
                       {0, k1 * p.s2, k2 * p.s2, k3 * p.s2},
                       {0, k1 * p.m, k2 * p.m, k3 * p.m}};
}

// Four rows of four 16-bit pixels in one wide register (its quarters). All
// four rows are read before any is written, so lanes that repeat a row write
// it twice with the same pixels. PACKED_MASK: the four rows' mask bytes are
// one 16-byte run (a cell's own mask, four bytes a row).
template <class W, int MODE, class F, bool IN_PLACE, bool PACKED_MASK>
[[gnu::always_inline]] inline void quad_step_16(const BlendConstants<W> &c, uint8_t *d, const uint8_t *a,
                                                const uint8_t *b, const uint8_t *m, const QuadOffsets &o)
{
    typename W::V mask = W::zero();
    if constexpr ((MODE & MODE_MASK) != 0 && PACKED_MASK)
        mask = W::widen_mask_16_of(_mm_loadu_si128((const __m128i *)m));
    else if constexpr ((MODE & MODE_MASK) != 0)
        mask = W::widen_mask_16_of(
            _mm_setr_epi32(load_u32(m), load_u32(m + o.m[1]), load_u32(m + o.m[2]), load_u32(m + o.m[3])));
    typename W::V p1 = IN_PLACE ? W::load_quarters(d, d + o.d[1], d + o.d[2], d + o.d[3])
                                : W::load_quarters(a, a + o.s1[1], a + o.s1[2], a + o.s1[3]);
    typename W::V p2 = W::load_quarters(b, b + o.s2[1], b + o.s2[2], b + o.s2[3]);
    W::store_quarters(d, d + o.d[1], d + o.d[2], d + o.d[3], blend_16<W, MODE, F>(c, p1, p2, mask));
}

// Rows of four 16-bit pixels, four rows a step; a last step of one to three
// rows repeats its last row.
template <class W, int MODE, class F, bool IN_PLACE, bool PACKED_MASK>
[[gnu::noinline]] void blend_quads_16(const BlendJob &job)
{
    const BlendConstants<W> c(job);
    const BlendRow r = four_pixel_row(job, MODE);
    const BlendPitches p = four_pixel_pitches(job, MODE);
    const int height = job.height;
    const QuadOffsets o = quad_offsets(p, 4);
    const size_t step_d = 4 * p.d, step_s1 = 4 * p.s1, step_s2 = 4 * p.s2, step_m = PACKED_MASK ? 16 : 4 * p.m;
    uint8_t *d = r.d;
    const uint8_t *a = IN_PLACE ? r.d : r.s1, *b = r.s2, *m = r.m;
    const int quads = height / 4;
    for (int q = 0; q < quads; q++) {
        quad_step_16<W, MODE, F, IN_PLACE, PACKED_MASK>(c, d, a, b, m, o);
        d += step_d;
        b += step_s2;
        if constexpr (!IN_PLACE)
            a += step_s1;
        if constexpr ((MODE & MODE_MASK) != 0)
            m += step_m;
    }
    // The packed mask's run would pass the mask's end: the last rows read it row by row.
    if (height % 4)
        quad_step_16<W, MODE, F, IN_PLACE, false>(c, d, a, b, m, quad_offsets(p, height % 4));
}

// Four pixels of each of two rows as XRGB in a wide register's halves.
template <class W, bool PACKED>
[[gnu::always_inline]] inline typename W::V load_four_xrgb(const uint8_t *row0, const uint8_t *row1)
{
    if constexpr (PACKED)
        return W::widen_halves_24(row0, row1);
    else
        return W::load_halves(row0, row1);
}

// Two rows of four XRGB pixels in one wide register (its halves), the
// second row `next` bytes past the first in each plane (0: the first again).
// PACKED: 3-byte pixels, widened to XRGB and back. PACKED_MASK: the two
// rows' mask bytes are one 8-byte run.
template <class W, int MODE, bool PACKED, bool IN_PLACE, bool PACKED_MASK>
[[gnu::always_inline]] inline void pair_step_four(const BlendConstants<W> &c, uint8_t *d, const uint8_t *a,
                                                  const uint8_t *b, const uint8_t *m, const BlendPitches &next)
{
    typename W::V mask = W::zero();
    if constexpr ((MODE & MODE_MASK) != 0 && PACKED_MASK)
        mask = W::widen_mask_32_of(_mm_loadl_epi64((const __m128i *)m));
    else if constexpr ((MODE & MODE_MASK) != 0)
        mask = W::widen_mask_32_of(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(load_u32(m)), _mm_cvtsi32_si128(load_u32(m + next.m))));
    typename W::V p1 = IN_PLACE ? load_four_xrgb<W, PACKED>(d, d + next.d) : load_four_xrgb<W, PACKED>(a, a + next.s1);
    typename W::V out = blend_xrgb<W, MODE>(c, p1, load_four_xrgb<W, PACKED>(b, b + next.s2), mask);
    if constexpr (PACKED)
        W::store_halves_narrowed_24(d, d + next.d, out);
    else
        W::store_halves(d, d + next.d, out);
}

// Rows of four 32- or 24-bit pixels, two rows a step; an odd last row goes in
// both halves.
template <class W, int MODE, bool PACKED, bool IN_PLACE, bool PACKED_MASK>
[[gnu::noinline]] void blend_pairs_four(const BlendJob &job)
{
    const BlendConstants<W> c(job);
    const BlendRow r = four_pixel_row(job, MODE);
    // The pitches in locals: a store through a pixel pointer could change
    // them for all the compiler knows.
    const BlendPitches next = four_pixel_pitches(job, MODE);
    const int height = job.height;
    const size_t step_d = 2 * next.d, step_s1 = 2 * next.s1, step_s2 = 2 * next.s2,
                 step_m = PACKED_MASK ? 8 : 2 * next.m;
    uint8_t *d = r.d;
    const uint8_t *a = IN_PLACE ? r.d : r.s1, *b = r.s2, *m = r.m;
    const int pairs = height / 2;
    for (int i = 0; i < pairs; i++) {
        if (2 * i + PREFETCH_ROWS + 2 <= height)
            prefetch_rows(d, next.d, PREFETCH_ROWS, 2);
        pair_step_four<W, MODE, PACKED, IN_PLACE, PACKED_MASK>(c, d, a, b, m, next);
        d += step_d;
        b += step_s2;
        if constexpr (!IN_PLACE)
            a += step_s1;
        if constexpr ((MODE & MODE_MASK) != 0)
            m += step_m;
    }
    if (height % 2)
        pair_step_four<W, MODE, PACKED, IN_PLACE, false>(c, d, a, b, m, BlendPitches{0, 0, 0, 0});
}

// Rows of exactly four pixels at every depth (the weather's cells, a few
// hundred a frame): straight to their steps, with the constants of the wide
// registers only and no plan of steps.
template <class W, int KIND, int MODE>
void blend_four_pixel_rows(const BlendJob &job)
{
    // Blending in place (the first source is the destination) reads through
    // the destination's pointers, so that the loop's pointers fit in registers.
    const bool in_place = job.dst == job.src1 && job.dst_pitch == job.src1_pitch;
    const bool packed = (MODE & MODE_MASK) != 0 && job.mask_pitch == 4;
    if constexpr (KIND == KIND_32 || KIND == KIND_24) {
        constexpr bool PACKED = KIND == KIND_24;
        if (in_place && packed)
            blend_pairs_four<W, MODE, PACKED, true, true>(job);
        else if (in_place)
            blend_pairs_four<W, MODE, PACKED, true, false>(job);
        else if (packed)
            blend_pairs_four<W, MODE, PACKED, false, true>(job);
        else
            blend_pairs_four<W, MODE, PACKED, false, false>(job);
    } else {
        using F = typename std::conditional<KIND == KIND_565, Format565, Format555>::type;
        if (in_place && packed)
            blend_quads_16<W, MODE, F, true, true>(job);
        else if (in_place)
            blend_quads_16<W, MODE, F, true, false>(job);
        else if (packed)
            blend_quads_16<W, MODE, F, false, true>(job);
        else
            blend_quads_16<W, MODE, F, false, false>(job);
    }
}

template <class W, int KIND>
void blend_four_pixel_rows_by_mode(const BlendJob &job)
{
    switch (job.mode & 7) {
    case 0: return blend_four_pixel_rows<W, KIND, 0>(job);
    case 1: return blend_four_pixel_rows<W, KIND, 1>(job);
    case 2: return blend_four_pixel_rows<W, KIND, 2>(job);
    case 3: return blend_four_pixel_rows<W, KIND, 3>(job);
    case 4: return blend_four_pixel_rows<W, KIND, 4>(job);
    case 5: return blend_four_pixel_rows<W, KIND, 5>(job);
    case 6: return blend_four_pixel_rows<W, KIND, 6>(job);
    default: return blend_four_pixel_rows<W, KIND, 7>(job);
    }
}

// Narrow blends (a few pixels a row, no wide steps, no plain pixels; rows of
// exactly four pixels go their own way): pairs of rows
// through their 128-bit steps in wide registers, nothing else in the loop.
// The rows done, an even number.
template <class Wide, class Narrow, int KIND, int MODE, class F, bool IN_PLACE>
[[gnu::noinline]] int blend_narrow_pairs(const BlendConstants<Wide> &cw, const BlendConstants<Narrow> &cn,
                                         BlendRow r0, BlendPitches p, int height, int full, int half)
{
    int row = 0;
    for (; row + 1 < height; row += 2) {
        BlendRow r1 = next_blend_row(r0, p);
        if (row + PREFETCH_ROWS + 2 <= height)
            prefetch_rows(r0.d, p.d, PREFETCH_ROWS, 2);
        if constexpr (IN_PLACE) {
            r0.s1 = r0.d;
            r1.s1 = r1.d;
        }
        if constexpr (KIND == KIND_565 || KIND == KIND_555) {
            if (full)
                pair_step_16<Wide, MODE, F>(cw, r0, r1, 0);
            if (half)
                pair_step_16_half<Narrow, MODE, F>(cn, r0, r1, full ? 8 : 0);
        }
        r0 = next_blend_row(r1, p);
    }
    return row;
}

// Wide: the widest registers; Narrow: 128-bit ones, used after them (the
// SSE2 build passes the same type twice and its second steps find nothing
// left). Wide::PAIRS: the 128-bit steps of two rows go in one wide register.
template <class Wide, class Narrow, int KIND, int MODE>
void blend_rows_of_kind(const BlendJob &job)
{
    // Only keyed 24-bit groups compare the key byte by byte.
    __m128i phases[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    if constexpr (KIND == KIND_24 && (MODE & MODE_KEY) != 0)
        for (int p = 0; p < 3; p++)
            phases[p] = key_phase_128(job.key, p);
    const BlendConstants<Wide> cw(job, phases);
    const BlendConstants<Narrow> cn(job, phases);
    constexpr bool masked_or_keyed = (MODE & (MODE_MASK | MODE_KEY)) != 0;
    using F = typename std::conditional<KIND == KIND_565, Format565, Format555>::type;
    // Step sizes, widest first: 0 wide, 1 wide (24 bits: widened pixels),
    // 2 and 3 the 128-bit ones.
    int sizes[4] = {0, 0, 0, 0};
    if constexpr (KIND == KIND_32) {
        sizes[0] = Wide::PIXELS_32;
        sizes[2] = Narrow::PIXELS_32;
    } else if constexpr (KIND == KIND_565 || KIND == KIND_555) {
        sizes[0] = Wide::PIXELS_16;
        sizes[2] = Narrow::PIXELS_16;
        sizes[3] = 4;
    } else if constexpr (KIND == KIND_24) {
        // Groups of bytes need shuffles only for masks and keys; the widened
        // steps always do.
        sizes[0] = !masked_or_keyed || Wide::SHUFFLES ? Wide::BYTES : 0;
        sizes[1] = Wide::SHUFFLES ? Wide::PIXELS_32 : 0;
        sizes[2] = Narrow::SHUFFLES ? Narrow::PIXELS_32 : 0;
    }
    int counts[4], left = job.width;
    for (int i = 0; i < 4; i++) {
        counts[i] = sizes[i] > 0 ? left / sizes[i] : 0;
        left -= counts[i] * sizes[i];
    }
    const int wide_end = counts[0] * sizes[0] + counts[1] * sizes[1], narrow_end = job.width - left;
    // Row pointers move by the pitches (the job's fields are read once).
    const BlendPitches pitches = {(size_t)job.dst_pitch, (size_t)job.src1_pitch, (size_t)job.src2_pitch,
                                  (MODE & MODE_MASK) ? (size_t)job.mask_pitch : 0};
    const int width = job.width, height = job.height;
    BlendRow r0 = {job.dst, job.src1, job.src2, (MODE & MODE_MASK) ? job.mask : nullptr};
    auto next_row = [&](const BlendRow &r) __attribute__((always_inline)) { return next_blend_row(r, pitches); };
    auto wide_steps = [&]<int AHEAD>(const BlendRow &r) __attribute__((always_inline)) {
        // A cache line is asked for once, at the first of its steps.
        constexpr int LINE_STEPS = Wide::BYTES < 64 ? 64 / Wide::BYTES : 1;
        int x = 0;
        if constexpr (KIND == KIND_32) {
            for (int i = 0; i < counts[0]; i++, x += sizes[0]) {
                if (i % LINE_STEPS == 0)
                    prefetch_source_row_ahead<AHEAD, 64>(r, pitches, (size_t)x * 4);
                step_32<Wide, MODE>(cw, r, x);
            }
        } else if constexpr (KIND == KIND_565 || KIND == KIND_555) {
            for (int i = 0; i < counts[0]; i++, x += sizes[0]) {
                if (i % LINE_STEPS == 0)
                    prefetch_source_row_ahead<AHEAD, 64>(r, pitches, (size_t)x * 2);
                step_16<Wide, MODE, F>(cw, r, x);
            }
        } else if constexpr (KIND == KIND_24) {
            if constexpr (!masked_or_keyed || Wide::SHUFFLES)
                for (int i = 0; i < counts[0]; i++, x += sizes[0]) {
                    prefetch_source_row_ahead<AHEAD, 3 * Wide::BYTES>(r, pitches, (size_t)x * 3);
                    group_24<Wide, MODE>(cw, r, x);
                }
            if constexpr (Wide::SHUFFLES)
                for (int i = 0; i < counts[1]; i++, x += sizes[1]) {
                    prefetch_source_row_ahead<AHEAD, 3 * Wide::PIXELS_32>(r, pitches, (size_t)x * 3);
                    step_24_widened<Wide, MODE>(cw, r, x);
                }
        }
    };
    auto narrow_steps = [&](const BlendRow &r) __attribute__((always_inline)) {
        int x = wide_end;
        if constexpr (KIND == KIND_32) {
            for (int i = 0; i < counts[2]; i++, x += sizes[2])
                step_32<Narrow, MODE>(cn, r, x);
        } else if constexpr (KIND == KIND_565 || KIND == KIND_555) {
            for (int i = 0; i < counts[2]; i++, x += sizes[2])
                step_16<Narrow, MODE, F>(cn, r, x);
            for (int i = 0; i < counts[3]; i++, x += sizes[3])
                step_16_half<Narrow, MODE, F>(cn, r, x);
        } else if constexpr (KIND == KIND_24) {
            if constexpr (Narrow::SHUFFLES)
                for (int i = 0; i < counts[2]; i++, x += sizes[2])
                    step_24_widened<Narrow, MODE>(cn, r, x);
        }
    };
    auto pair_steps = [&](const BlendRow &a, const BlendRow &b) __attribute__((always_inline)) {
        int x = wide_end;
        if constexpr (!Wide::PAIRS) {
            (void)a, (void)b, (void)x;
        } else if constexpr (KIND == KIND_32) {
            for (int i = 0; i < counts[2]; i++, x += sizes[2])
                pair_step_xrgb<Wide, MODE, false>(cw, a, b, x);
        } else if constexpr (KIND == KIND_565 || KIND == KIND_555) {
            for (int i = 0; i < counts[2]; i++, x += sizes[2])
                pair_step_16<Wide, MODE, F>(cw, a, b, x);
            for (int i = 0; i < counts[3]; i++, x += sizes[3])
                pair_step_16_half<Narrow, MODE, F>(cn, a, b, x);
        } else if constexpr (KIND == KIND_24) {
            for (int i = 0; i < counts[2]; i++, x += sizes[2])
                pair_step_xrgb<Wide, MODE, true>(cw, a, b, x);
        }
    };
    int row = 0;
    if constexpr (Wide::PAIRS) {
        if (wide_end == 0 && narrow_end == width) {
            // Blending in place (the first source is the destination) reads
            // through the destination's pointers, so that the loop's pointers
            // fit in registers.
            if (r0.d == r0.s1 && pitches.d == pitches.s1)
                row = blend_narrow_pairs<Wide, Narrow, KIND, MODE, F, true>(cw, cn, r0, pitches, height, counts[2],
                                                                           counts[3]);
            else
                row = blend_narrow_pairs<Wide, Narrow, KIND, MODE, F, false>(cw, cn, r0, pitches, height, counts[2],
                                                                            counts[3]);
            r0 = next_blend_row(r0, pitches, row);
        }
    }
    // AHEAD: the rows of the next step of rows are asked for (0: none).
    auto all_steps = [&]<int AHEAD>() __attribute__((always_inline)) {
        if constexpr (Wide::PAIRS) {
            for (; row + 1 < height; row += 2) {
                BlendRow r1 = next_row(r0);
                wide_steps.template operator()<2 * AHEAD>(r0);
                wide_steps.template operator()<2 * AHEAD>(r1);
                pair_steps(r0, r1);
                if (narrow_end < width) {
                    blend_row_plain(job, row, narrow_end);
                    blend_row_plain(job, row + 1, narrow_end);
                }
                r0 = next_row(r1);
            }
        }
        for (; row < height; row++, r0 = next_row(r0)) {
            wide_steps.template operator()<AHEAD>(r0);
            narrow_steps(r0);
            if (narrow_end < width)
                blend_row_plain(job, row, narrow_end);
        }
    };
    if ((size_t)wide_end * job.bytes >= PREFETCH_SOURCE_ROW_BYTES)
        all_steps.template operator()<1>();
    else
        all_steps.template operator()<0>();
}

template <class Wide, class Narrow, int KIND>
void blend_rows_by_mode(const BlendJob &job)
{
    switch (job.mode & 7) {
    case 0: return blend_rows_of_kind<Wide, Narrow, KIND, 0>(job);
    case 1: return blend_rows_of_kind<Wide, Narrow, KIND, 1>(job);
    case 2: return blend_rows_of_kind<Wide, Narrow, KIND, 2>(job);
    case 3: return blend_rows_of_kind<Wide, Narrow, KIND, 3>(job);
    case 4: return blend_rows_of_kind<Wide, Narrow, KIND, 4>(job);
    case 5: return blend_rows_of_kind<Wide, Narrow, KIND, 5>(job);
    case 6: return blend_rows_of_kind<Wide, Narrow, KIND, 6>(job);
    default: return blend_rows_of_kind<Wide, Narrow, KIND, 7>(job);
    }
}

// The job is copied into a local, so that no store through a pixel pointer
// makes the compiler read its fields again.
template <class Wide, class Narrow, int KIND>
[[gnu::noinline]] void blend_rows_of_copied_job(const BlendJob &shared)
{
    const BlendJob job = shared;
    blend_rows_by_mode<Wide, Narrow, KIND>(job);
}

// One kind of pixel. Rows of four pixels read their fields once from the job
// as it stands: the copy's whole-register loads of a record just written
// field by field would wait for its stores, which costs more than such a
// blend's rows. The other rows' steps are a call of their own, so that the
// four-pixel rows are chosen before any register is saved or any stack set
// up for them.
template <class Wide, class Narrow, int KIND>
void blend_rows_of_pixel_kind(const BlendJob &shared)
{
    if constexpr (Wide::PAIRS) {
        if (shared.width == 4)
            return blend_four_pixel_rows_by_mode<Wide, KIND>(shared);
    }
    blend_rows_of_copied_job<Wide, Narrow, KIND>(shared);
}

inline void blend_rows_plain(const BlendJob &job)
{
    for (int row = 0; row < job.height; row++)
        blend_row_plain(job, row, 0);
}

template <class Wide, class Narrow>
void blend_rows(const BlendJob &job)
{
    switch (blend_kind(job)) {
    case KIND_32: return blend_rows_of_pixel_kind<Wide, Narrow, KIND_32>(job);
    case KIND_565: return blend_rows_of_pixel_kind<Wide, Narrow, KIND_565>(job);
    case KIND_555: return blend_rows_of_pixel_kind<Wide, Narrow, KIND_555>(job);
    case KIND_24: return blend_rows_of_pixel_kind<Wide, Narrow, KIND_24>(job);
    default: return blend_rows_plain(job);
    }
}

}  // namespace
