// The vector rows of blend_planes built with SSE2 (every x86-64 processor).
#include <emmintrin.h>

#include "graphics/blend_kernels.h"

namespace {

struct Sse2 {
    using V = __m128i;
    enum { BYTES = 16, PIXELS_32 = 4, PIXELS_16 = 8 };
    static V load(const void *p) { return _mm_loadu_si128((const __m128i *)p); }
    static void store(void *p, V v) { _mm_storeu_si128((__m128i *)p, v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set16(short v) { return _mm_set1_epi16(v); }
    static V set32(int v) { return _mm_set1_epi32(v); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V min16(V a, V b) { return _mm_min_epi16(a, b); }
    template <int N>
    static V srli16(V a) { return _mm_srli_epi16(a, N); }
    static V srl16(V a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static V sll16(V a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V cmpeq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V packus16(V a, V b) { return _mm_packus_epi16(a, b); }
    // Eight mask bytes as 16-bit lanes.
    static V widen8(const uint8_t *m) { return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)m), zero()); }
    // The alphas of four pixels, each repeated over its four channel lanes.
    static void mask_alpha_32(const uint8_t *m, V *lo, V *hi)
    {
        uint32_t four;
        memcpy(&four, m, 4);
        V a = alpha_of_mask<Sse2>(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)four), zero()));
        V pairs = _mm_unpacklo_epi16(a, a);
        *lo = _mm_unpacklo_epi32(pairs, pairs);
        *hi = _mm_unpackhi_epi32(pairs, pairs);
    }
    // Masked or keyed 24-bit rows need byte shuffles: left to the plain rule.
    static int blend_row_24_pixels(const BlendJob &, int) { return 0; }
};

}  // namespace

int blend_row_sse2(const BlendJob &job, int row)
{
    return blend_row_vector<Sse2>(job, row);
}
