// OpenCV headers over planes and masks, and the unused byte of 32-bit pixels.
#include "graphics/opencv_images.h"

#include <cstring>
#include <immintrin.h>

#include "graphics/device.h"

cv::Mat surface_image(const Surface *surface, const Rect &rect)
{
    return cv::Mat(rect.bottom - rect.top, rect.right - rect.left, CV_8UC4,
                   surface->pixels + (size_t)rect.top * surface->pitch + (size_t)rect.left * 4, (size_t)surface->pitch);
}

cv::Mat mask_image(const MaskBuffer *mask, const Rect &rect)
{
    return cv::Mat(rect.bottom - rect.top, rect.right - rect.left, CV_8UC1,
                   mask->bytes + (size_t)rect.top * mask->width + rect.left, (size_t)mask->width);
}

// The unused bytes of the rows ORed together, the last load of a row ending
// at its end (overlapping the one before: ORing a pixel twice changes
// nothing), in registers of their own so that the loads do not wait on one
// another. Rows of 32 bytes or more (eight pixels); the value has a set bit
// of every unused byte seen.
__attribute__((target("avx2"))) static uint32_t unused_bits_avx2(const uint8_t *row, size_t pitch, int rows,
                                                                  size_t bytes)
{
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    for (int y = 0; y < rows; y++, row += pitch) {
        size_t i = 0;
        for (; i + 128 <= bytes; i += 128) {
            a = _mm256_or_si256(a, _mm256_loadu_si256((const __m256i *)(row + i)));
            b = _mm256_or_si256(b, _mm256_loadu_si256((const __m256i *)(row + i + 32)));
            c = _mm256_or_si256(c, _mm256_loadu_si256((const __m256i *)(row + i + 64)));
            d = _mm256_or_si256(d, _mm256_loadu_si256((const __m256i *)(row + i + 96)));
        }
        for (; i + 32 <= bytes; i += 32)
            a = _mm256_or_si256(a, _mm256_loadu_si256((const __m256i *)(row + i)));
        if (i < bytes)
            b = _mm256_or_si256(b, _mm256_loadu_si256((const __m256i *)(row + bytes - 32)));
    }
    __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    __m128i half = _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    half = _mm_or_si128(half, _mm_srli_si128(half, 8));
    half = _mm_or_si128(half, _mm_srli_si128(half, 4));
    return (uint32_t)_mm_cvtsi128_si32(half) & 0xFF000000u;
}

// The same with 16-byte loads (rows of 16 bytes or more), and pixel by pixel
// for narrower rows.
static uint32_t unused_bits_sse2(const uint8_t *row, size_t pitch, int rows, size_t bytes)
{
    __m128i a = _mm_setzero_si128(), b = a;
    uint32_t seen = 0;
    for (int y = 0; y < rows; y++, row += pitch) {
        if (bytes < 16) {
            for (size_t i = 0; i < bytes; i += 4) {
                uint32_t p;
                memcpy(&p, row + i, 4);
                seen |= p;
            }
            continue;
        }
        size_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            a = _mm_or_si128(a, _mm_loadu_si128((const __m128i *)(row + i)));
            b = _mm_or_si128(b, _mm_loadu_si128((const __m128i *)(row + i + 16)));
        }
        for (; i + 16 <= bytes; i += 16)
            a = _mm_or_si128(a, _mm_loadu_si128((const __m128i *)(row + i)));
        if (i < bytes)
            b = _mm_or_si128(b, _mm_loadu_si128((const __m128i *)(row + bytes - 16)));
    }
    __m128i all = _mm_or_si128(a, b);
    all = _mm_or_si128(all, _mm_srli_si128(all, 8));
    all = _mm_or_si128(all, _mm_srli_si128(all, 4));
    return (seen | (uint32_t)_mm_cvtsi128_si32(all)) & 0xFF000000u;
}

int unused_bytes_clear(const Surface *surface, const Rect &rect)
{
    size_t bytes = (size_t)(rect.right - rect.left) * 4;
    const uint8_t *row = surface->pixels + (size_t)rect.top * surface->pitch + (size_t)rect.left * 4;
    int rows = rect.bottom - rect.top;
    if (graphics_device.avx2_usable && bytes >= 32)
        return unused_bits_avx2(row, (size_t)surface->pitch, rows, bytes) == 0;
    return unused_bits_sse2(row, (size_t)surface->pitch, rows, bytes) == 0;
}

void clear_unused_bytes(Surface *surface, const Rect &rect)
{
    cv::Mat image = surface_image(surface, rect);
    cv::bitwise_and(image, cv::Scalar(255, 255, 255, 0), image);
}

