// The area shrink of rows. OpenCV weighs each source row by the part of a
// destination row it covers: a destination row is the sum, in single
// precision and in the order of the rows, of each row's bytes times its
// weight, rounded to the nearest (ties to even) and held to 0..255. Where the
// ratio of the heights is a whole number k, it sums the k bytes as integers
// and multiplies the sum by 1 / k in single precision instead. The sums are
// made here in that order, sixteen bytes at a time, with a multiply and an
// add apart (the build makes no fused multiply-adds).
#include "graphics/area_rows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <immintrin.h>

namespace {

// The source rows of one destination row and their weights.
struct AreaRow {
    int first, count;  // source rows first .. first + count - 1
    float weight[3];   // of the first row, of the rows between, of the last
    int has_first_part, has_last_part;
};

// As OpenCV's table of the area resize makes it for destination row d at
// scale (source rows per destination row).
AreaRow area_row(int d, int src_rows, double scale)
{
    double f1 = d * scale, f2 = f1 + scale, cell = std::min(scale, src_rows - f1);
    int s1 = (int)std::ceil(f1), s2 = (int)std::floor(f2);
    s2 = std::min(s2, src_rows - 1);
    s1 = std::min(s1, s2);
    AreaRow r = {};
    r.has_first_part = s1 - f1 > 1e-3;
    r.has_last_part = f2 - s2 > 1e-3;
    r.first = r.has_first_part ? s1 - 1 : s1;
    r.count = (s2 - s1) + r.has_first_part + r.has_last_part;
    r.weight[0] = (float)((s1 - f1) / cell);
    r.weight[1] = (float)(1.0 / cell);
    r.weight[2] = (float)(std::min(std::min(f2 - s2, 1.), cell) / cell);
    return r;
}

float weight_of(const AreaRow &r, int i)
{
    if (i == 0 && r.has_first_part)
        return r.weight[0];
    if (i == r.count - 1 && r.has_last_part)
        return r.weight[2];
    return r.weight[1];
}

inline void widen_bytes(__m128i v, __m128 out[4])
{
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
    out[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    out[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    out[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    out[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
}

// Rounded to the nearest (the processor's mode, as OpenCV rounds) and held
// to 0..255.
inline __m128i narrow_sums(const __m128 s[4])
{
    __m128i a = _mm_packs_epi32(_mm_cvtps_epi32(s[0]), _mm_cvtps_epi32(s[1]));
    __m128i b = _mm_packs_epi32(_mm_cvtps_epi32(s[2]), _mm_cvtps_epi32(s[3]));
    return _mm_packus_epi16(a, b);
}

inline uint8_t narrow_sum(float s)
{
    int v = _mm_cvtss_si32(_mm_set_ss(s));
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

size_t weigh_row_avx2(const uint8_t *first, size_t src_pitch, const AreaRow &r, uint8_t *out, size_t row_bytes);
int avx2_usable();

// Destination row r of weighted rows.
void weigh_row(const uint8_t *src, size_t src_pitch, const AreaRow &r, uint8_t *out, size_t row_bytes)
{
    const uint8_t *first = src + (size_t)r.first * src_pitch;
    size_t x = avx2_usable() ? weigh_row_avx2(first, src_pitch, r, out, row_bytes) : 0;
    for (; x + 16 <= row_bytes; x += 16) {
        // Set by the first row (every destination row weighs at least one).
        __m128 sum[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()}, v[4];
        for (int i = 0; i < r.count; i++) {
            widen_bytes(_mm_loadu_si128((const __m128i *)(first + (size_t)i * src_pitch + x)), v);
            const __m128 w = _mm_set1_ps(weight_of(r, i));
            for (int k = 0; k < 4; k++)
                sum[k] = i == 0 ? _mm_mul_ps(w, v[k]) : _mm_add_ps(sum[k], _mm_mul_ps(w, v[k]));
        }
        _mm_storeu_si128((__m128i *)(out + x), narrow_sums(sum));
    }
    for (; x < row_bytes; x++) {
        float sum = 0;
        for (int i = 0; i < r.count; i++) {
            float part = weight_of(r, i) * (float)first[(size_t)i * src_pitch + x];
            sum = i == 0 ? part : sum + part;
        }
        out[x] = narrow_sum(sum);
    }
}

// weigh_row with eight lanes a step where the processor has AVX2: the same
// products and sums in the same order, lane for lane. Returns the bytes done
// (a multiple of 32).
__attribute__((target("avx2"))) size_t weigh_row_avx2(const uint8_t *first, size_t src_pitch, const AreaRow &r,
                                                      uint8_t *out, size_t row_bytes)
{
    size_t x = 0;
    for (; x + 32 <= row_bytes; x += 32) {
        __m256 sum[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (int i = 0; i < r.count; i++) {
            const uint8_t *row = first + (size_t)i * src_pitch + x;
            const __m256 w = _mm256_set1_ps(weight_of(r, i));
            for (int k = 0; k < 4; k++) {
                __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)(row + 8 * k))));
                sum[k] = i == 0 ? _mm256_mul_ps(w, v) : _mm256_add_ps(sum[k], _mm256_mul_ps(w, v));
            }
        }
        // Packing works within 128-bit halves: the quarters come out in the
        // order 0 1 2 3 after the permute.
        __m256i a = _mm256_packs_epi32(_mm256_cvtps_epi32(sum[0]), _mm256_cvtps_epi32(sum[1]));
        __m256i b = _mm256_packs_epi32(_mm256_cvtps_epi32(sum[2]), _mm256_cvtps_epi32(sum[3]));
        a = _mm256_permute4x64_epi64(a, 0xD8);
        b = _mm256_permute4x64_epi64(b, 0xD8);
        __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256((__m256i *)(out + x), bytes);
    }
    return x;
}

int avx2_usable()
{
    static const int usable = __builtin_cpu_supports("avx2");
    return usable;
}

// Destination row d of k whole rows: the integer sum times 1 / k.
void average_row(const uint8_t *src, size_t src_pitch, int d, int k, float scale, uint8_t *out, size_t row_bytes)
{
    const uint8_t *first = src + (size_t)d * k * src_pitch;
    const __m128 factor = _mm_set1_ps(scale);
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= row_bytes; x += 16) {
        __m128i low = zero, high = zero;
        __m128i sum32[4] = {zero, zero, zero, zero};
        for (int i = 0; i < k; i++) {
            __m128i v = _mm_loadu_si128((const __m128i *)(first + (size_t)i * src_pitch + x));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
            // Folded into 32 bits every 128 rows, before a 16-bit sum can pass 65,535.
            if ((i & 127) == 127 || i == k - 1) {
                sum32[0] = _mm_add_epi32(sum32[0], _mm_unpacklo_epi16(low, zero));
                sum32[1] = _mm_add_epi32(sum32[1], _mm_unpackhi_epi16(low, zero));
                sum32[2] = _mm_add_epi32(sum32[2], _mm_unpacklo_epi16(high, zero));
                sum32[3] = _mm_add_epi32(sum32[3], _mm_unpackhi_epi16(high, zero));
                low = high = zero;
            }
        }
        __m128 s[4];
        for (int j = 0; j < 4; j++)
            s[j] = _mm_mul_ps(_mm_cvtepi32_ps(sum32[j]), factor);
        _mm_storeu_si128((__m128i *)(out + x), narrow_sums(s));
    }
    for (; x < row_bytes; x++) {
        int sum = 0;
        for (int i = 0; i < k; i++)
            sum += first[(size_t)i * src_pitch + x];
        out[x] = narrow_sum((float)sum * scale);
    }
}

}  // namespace

void shrink_rows_by_area(const uint8_t *src, size_t src_pitch, int src_rows, uint8_t *dst, size_t dst_pitch,
                         int dst_rows, size_t row_bytes)
{
    // The scale as OpenCV derives it from the sizes, and its test for a
    // whole number.
    double scale = 1. / ((double)dst_rows / src_rows);
    int whole = (int)std::lround(scale);
    if (std::fabs(scale - whole) < DBL_EPSILON) {
        const float factor = 1.f / (float)whole;
        for (int d = 0; d < dst_rows; d++)
            average_row(src, src_pitch, d, whole, factor, dst + (size_t)d * dst_pitch, row_bytes);
        return;
    }
    for (int d = 0; d < dst_rows; d++)
        weigh_row(src, src_pitch, area_row(d, src_rows, scale), dst + (size_t)d * dst_pitch, row_bytes);
}
