// A device without presentation in a chosen screen format, for the pixel tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"

struct ScreenFormatCase {
    const char *name;
    const SurfaceFormat *format;
};

inline const ScreenFormatCase SCREEN_FORMATS[] = {
    {"xrgb8888", &FORMAT_XRGB8888},
    {"rgb888", &FORMAT_RGB888},
    {"rgb565", &FORMAT_RGB565},
};

// The pixel-routine variants to compare: 0 plain, 1 SSE2, 2 AVX2 (where the
// processor has it).
inline std::vector<int> vector_levels()
{
    std::vector<int> levels = {0, 1};
    if (query_cpu_flags() & 4)
        levels.push_back(2);
    return levels;
}

inline void set_vector_level(int level)
{
    graphics_device.mmx_usable = level >= 1;
    graphics_device.avx2_usable = level >= 2;
}

inline void open_test_device(const SurfaceFormat *format)
{
    force_screen_format(format);
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
}

inline void close_test_device()
{
    release_device();
    force_screen_format(nullptr);
}

// Colour planes (blue, green, red) of one colour, or of pseudo-random bytes.
inline std::vector<uint8_t> solid_colour_planes(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    std::vector<uint8_t> planes((size_t)w * h * 3);
    std::fill(planes.begin(), planes.begin() + (size_t)w * h, b);
    std::fill(planes.begin() + (size_t)w * h, planes.begin() + (size_t)w * h * 2, g);
    std::fill(planes.begin() + (size_t)w * h * 2, planes.end(), r);
    return planes;
}

inline std::vector<uint8_t> random_colour_planes(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> planes((size_t)w * h * 3);
    for (auto &v : planes) {
        seed = seed * 1103515245u + 12345u;
        v = (uint8_t)(seed >> 16);
    }
    return planes;
}

// Fills a plane with pseudo-random pixel values of its format.
inline void fill_random_pixels(Surface *s, uint32_t seed)
{
    uint32_t bits = s->format.red_mask | s->format.green_mask | s->format.blue_mask;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
            seed = seed * 1103515245u + 12345u;
            uint32_t v = (seed >> 8) ^ (seed << 13);
            write_surface_pixel(s, x, y, v & bits);
        }
}
