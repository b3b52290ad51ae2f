// The save thumbnail: plane 1 shrunk to 88 x 66 and split into blue, green
// and red planes; at 16 bits the channels are widened without their low bits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "tests/graphics/graphics_fixture.h"

TEST(Thumbnail, PlaneOneShrunkIntoThreePlanes)
{
    struct {
        const SurfaceFormat *format;
        uint8_t blue, green, red;  // expected of the colour 0x00AB5533 (r 0x33, g 0x55, b 0xAB)
    } cases[] = {
        {&FORMAT_XRGB8888, 0xAB, 0x55, 0x33},
        {&FORMAT_RGB565, 0xA8, 0x54, 0x30},
    };
    for (const auto &c : cases) {
        open_test_device(c.format);
        ASSERT_TRUE(create_plane(1, 800, 600));
        fill_plane(1, 0x00AB5533);
        uint8_t *planes = nullptr;
        ASSERT_TRUE(capture_thumbnail(&planes));
        ASSERT_NE(planes, nullptr);
        const size_t n = 88 * 66;
        for (size_t i : {(size_t)0, n / 2, n - 1}) {
            EXPECT_EQ(planes[i], c.blue) << i;
            EXPECT_EQ(planes[n + i], c.green) << i;
            EXPECT_EQ(planes[2 * n + i], c.red) << i;
        }
        free(planes);
        release_plane(1);
        // Without plane 1 there is nothing to take.
        EXPECT_FALSE(capture_thumbnail(&planes));
        EXPECT_EQ(planes, nullptr);
        close_test_device();
    }
}
