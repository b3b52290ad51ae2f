// The vector rows of blend_planes built with AVX2, used where the processor
// has it. Only the kernels live here (nothing inline from other headers), so
// no AVX2 code can stand in for a function that other files call.
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "graphics/blend_kernels.h"

namespace {

struct Avx2 {
    using V = __m256i;
    enum { BYTES = 32, PIXELS_32 = 8, PIXELS_16 = 16 };
    static V load(const void *p) { return _mm256_loadu_si256((const __m256i *)p); }
    static void store(void *p, V v) { _mm256_storeu_si256((__m256i *)p, v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set16(short v) { return _mm256_set1_epi16(v); }
    static V set32(int v) { return _mm256_set1_epi32(v); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
    template <int N>
    static V srli16(V a) { return _mm256_srli_epi16(a, N); }
    static V srl16(V a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static V sll16(V a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V cmpeq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    // Within each 128-bit half, like the SSE2 forms; pack undoes unpack.
    static V unpacklo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V packus16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V widen8(const uint8_t *m) { return _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)m)); }
    // The alphas of eight pixels in the order unpacklo8 / unpackhi8 give
    // them: low register pixels 0, 1 | 4, 5; high register 2, 3 | 6, 7.
    static void mask_alpha_32(const uint8_t *m, V *lo, V *hi)
    {
        __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)m), _mm_setzero_si128());
        __m128i a = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_setzero_si128()), _mm_add_epi16(v, _mm_set1_epi16(1)));
        __m128i first = _mm_unpacklo_epi16(a, a), second = _mm_unpackhi_epi16(a, a);
        *lo = _mm256_set_m128i(_mm_unpacklo_epi32(second, second), _mm_unpacklo_epi32(first, first));
        *hi = _mm256_set_m128i(_mm_unpackhi_epi32(second, second), _mm_unpackhi_epi32(first, first));
    }
    // Eight packed 3-byte pixels widened to XRGB (four per half), blended as
    // 32-bit pixels and packed back; exactly 24 bytes are stored. The loads
    // read a few bytes past the group, inside the surface's row slack.
    static int blend_row_24_pixels(const BlendJob &job, int row)
    {
        uint8_t *d = job.dst + (size_t)row * job.dst_pitch;
        const uint8_t *s1 = job.src1 + (size_t)row * job.src1_pitch;
        const uint8_t *s2 = job.src2 + (size_t)row * job.src2_pitch;
        const uint8_t *m = job.mask ? job.mask + (size_t)row * job.mask_pitch : nullptr;
        const V widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                         -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const V narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                          8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const V global = set16((short)job.alpha);
        int x = 0;
        for (; x + 8 <= job.width; x += 8) {
            const uint8_t *a = s1 + (size_t)x * 3, *b = s2 + (size_t)x * 3;
            V p1 = _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128((const __m128i *)(a + 12)),
                                                        _mm_loadu_si128((const __m128i *)a)),
                                       widen);
            V p2 = _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128((const __m128i *)(b + 12)),
                                                        _mm_loadu_si128((const __m128i *)b)),
                                       widen);
            V out = _mm256_shuffle_epi8(blend_pixels_32<Avx2>(job, p1, p2, m ? m + x : nullptr, global), narrow);
            __m128i first = _mm256_castsi256_si128(out), second = _mm256_extracti128_si256(out, 1);
            uint8_t *o = d + (size_t)x * 3;
            _mm_storel_epi64((__m128i *)o, first);
            uint32_t tail = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(first, 8));
            memcpy(o + 8, &tail, 4);
            _mm_storel_epi64((__m128i *)(o + 12), second);
            tail = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(second, 8));
            memcpy(o + 20, &tail, 4);
        }
        return x;
    }
};

}  // namespace

int blend_row_avx2(const BlendJob &job, int row)
{
    return blend_row_vector<Avx2>(job, row);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
