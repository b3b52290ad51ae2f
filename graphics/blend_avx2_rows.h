// The vector rows of blend_planes built with AVX2, used where the processor
// has it: 256-bit steps, then 128-bit ones with byte shuffles. Each
// graphics/blend_avx2_KIND.cpp includes this once for its kind of pixel (so
// that the kinds compile in parallel), having defined BLEND_AVX2_KIND (a
// KIND_ value) and BLEND_AVX2_ROWS (the function's name).
// Only the kernels live here (nothing inline from other headers), so no AVX2
// code can stand in for a function that other files call.
// The headers with inline code of their own come before the target switch,
// so that their code is built for every processor.
#ifndef BLEND_AVX2_ROWS
#error "define BLEND_AVX2_KIND and BLEND_AVX2_ROWS first"
#endif
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#include "graphics/blend_plain.h"
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,prfchw"))), apply_to = function)
#else
#pragma GCC target("avx2,prfchw")
#endif

#include "graphics/blend_kernels.h"

namespace {

struct Avx2 {
    using V = __m256i;
    enum { BYTES = 32, PIXELS_32 = 8, PIXELS_16 = 16, SHUFFLES = 1, PAIRS = 1 };
    // Ops with the same names as Lanes128's (graphics/blend_kernels.h).
    static V load(const void *p) { return _mm256_loadu_si256((const __m256i *)p); }
    static void store(void *p, V v) { _mm256_storeu_si256((__m256i *)p, v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set16(short v) { return _mm256_set1_epi16(v); }
    static V set32(int v) { return _mm256_set1_epi32(v); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V addsu16(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V subsu16(V a, V b) { return _mm256_subs_epu16(a, b); }
    template <int N>
    static V srai16(V a) { return _mm256_srai_epi16(a, N); }
    template <int N>
    static V srli16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N>
    static V slli16(V a) { return _mm256_slli_epi16(a, N); }
    template <int N>
    static V slli32(V a) { return _mm256_slli_epi32(a, N); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V cmpeq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V cmpeq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    // Within each 128-bit half, like the SSE2 forms; pack undoes unpack.
    static V unpacklo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V packus16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static uint32_t movemask8(V a) { return (uint32_t)_mm256_movemask_epi8(a); }
    static V select(V k, V a, V b) { return _mm256_blendv_epi8(b, a, k); }
    static V widen_mask_16_of(__m128i sixteen) { return _mm256_cvtepu8_epi16(sixteen); }
    static V widen_mask_16(const uint8_t *m) { return widen_mask_16_of(_mm_loadu_si128((const __m128i *)m)); }
    // Eight mask bytes, each in both 16-bit lanes of its pixel's 32 bits.
    static V widen_mask_32_of(__m128i eight)
    {
        return _mm256_shuffle_epi8(_mm256_broadcastq_epi64(eight),
                                   _mm256_setr_epi8(0, -1, 0, -1, 1, -1, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 4, -1, 4, -1,
                                                    5, -1, 5, -1, 6, -1, 6, -1, 7, -1, 7, -1));
    }
    static V widen_mask_32(const uint8_t *m) { return widen_mask_32_of(_mm_loadl_epi64((const __m128i *)m)); }
    // The two halves from (and to) two rows.
    static V load_halves(const uint8_t *a, const uint8_t *b)
    {
        return _mm256_set_m128i(_mm_loadu_si128((const __m128i *)b), _mm_loadu_si128((const __m128i *)a));
    }
    static void store_halves(uint8_t *a, uint8_t *b, V v)
    {
        _mm_storeu_si128((__m128i *)a, _mm256_castsi256_si128(v));
        _mm_storeu_si128((__m128i *)b, _mm256_extracti128_si256(v, 1));
    }
    // Eight bytes from (and to) each of four rows, in row order.
    static V load_quarters(const uint8_t *a, const uint8_t *b, const uint8_t *c, const uint8_t *d)
    {
        __m128i ab = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)a), _mm_loadl_epi64((const __m128i *)b));
        __m128i cd = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)c), _mm_loadl_epi64((const __m128i *)d));
        return _mm256_set_m128i(cd, ab);
    }
    static void store_quarters(uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d, V v)
    {
        __m128i ab = _mm256_castsi256_si128(v), cd = _mm256_extracti128_si256(v, 1);
        _mm_storel_epi64((__m128i *)a, ab);
        _mm_storeh_pi((__m64 *)b, _mm_castsi128_ps(ab));
        _mm_storel_epi64((__m128i *)c, cd);
        _mm_storeh_pi((__m64 *)d, _mm_castsi128_ps(cd));
    }
    // Groups of 32 pixels (96 bytes, three registers): byte j of register k
    // belongs to pixel (32 k + j) / 3; each 128-bit half shuffles from the
    // 16 mask bytes that hold its pixels.
    static void mask_bytes_24(const uint8_t *m, V out[3])
    {
        const __m128i first = _mm_loadu_si128((const __m128i *)m), second = _mm_loadu_si128((const __m128i *)(m + 16));
        const V i0 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8,
                                      9, 9, 9, 10, 10);
        const V i1 = _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 0, 0, 0, 1, 1,
                                      1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        const V i2 = _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13,
                                      13, 13, 14, 14, 14, 15, 15, 15);
        out[0] = _mm256_shuffle_epi8(_mm256_set_m128i(first, first), i0);
        out[1] = _mm256_shuffle_epi8(_mm256_set_m128i(second, first), i1);
        out[2] = _mm256_shuffle_epi8(_mm256_set_m128i(second, second), i2);
    }
    static V bits_as_bytes(uint32_t bits)
    {
        const V pattern = _mm256_set1_epi64x((long long)0x8040201008040201ull);
        V spread = _mm256_shuffle_epi8(_mm256_set1_epi32((int)bits),
                                       _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                                                        2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, pattern), pattern);
    }
    // Eight packed 3-byte pixels as XRGB, four per half (the load reads 8
    // bytes past them, inside the surface's slack), and back, exactly 24
    // bytes stored.
    static V widen_24(const uint8_t *p)
    {
        V halves = _mm256_permutevar8x32_epi32(load(p), _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
        return _mm256_shuffle_epi8(halves, _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    }
    static void store_narrowed_24(uint8_t *p, V v)
    {
        V packed = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
        packed = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm_storeu_si128((__m128i *)p, _mm256_castsi256_si128(packed));
        _mm_storel_epi64((__m128i *)(p + 16), _mm256_extracti128_si256(packed, 1));
    }
    // Four packed 3-byte pixels of each of two rows as XRGB in the halves,
    // and back, exactly 12 bytes a row stored: one shuffle for both rows,
    // then eight bytes and four a row (a masked store of three 32-bit lanes
    // takes several times as long on some processors).
    static V widen_halves_24(const uint8_t *a, const uint8_t *b)
    {
        return _mm256_shuffle_epi8(load_halves(a, b), _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10,
                                                                       11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1,
                                                                       9, 10, 11, -1));
    }
    static void store_halves_narrowed_24(uint8_t *a, uint8_t *b, V v)
    {
        V packed = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                                           2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
        store_low_12(a, _mm256_castsi256_si128(packed));
        store_low_12(b, _mm256_extracti128_si256(packed, 1));
    }
    // Half h of register k starts at byte 32 k + 16 h, at pixel byte phase (32 k + 16 h) mod 3.
    static void key_patterns_24(const __m128i phases[3], V out[3])
    {
        out[0] = _mm256_set_m128i(phases[1], phases[0]);
        out[1] = _mm256_set_m128i(phases[0], phases[2]);
        out[2] = _mm256_set_m128i(phases[2], phases[1]);
    }
};

}  // namespace

void BLEND_AVX2_ROWS(const BlendJob &job)
{
    blend_rows_of_pixel_kind<Avx2, Lanes128<true>, BLEND_AVX2_KIND>(job);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
