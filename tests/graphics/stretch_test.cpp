// The software stretch: steps, boxes, smoothing, keys, masks and refusals.
#include <gtest/gtest.h>

#include "graphics/stretch.h"
#include "tests/graphics/graphics_fixture.h"

static Surface *row_of(const std::vector<uint32_t> &values, const SurfaceFormat *f)
{
    Surface *s = create_surface((int)values.size(), 2, f);
    for (int y = 0; y < 2; y++)
        for (size_t x = 0; x < values.size(); x++)
            write_surface_pixel(s, (int)x, y, values[x]);
    return s;
}

TEST(StretchBlit, HalvingMixesPairsWhenSmoothAndTakesEvenPixelsOtherwise)
{
    open_test_device(&FORMAT_RGB565);
    // Blue channel values 0, 10, 20, ... in 5 bits.
    std::vector<uint32_t> v;
    for (int i = 0; i < 8; i++)
        v.push_back((uint32_t)(i * 4));
    Surface *src = row_of(v, &FORMAT_RGB565);
    Surface *dst = create_surface(4, 1, &FORMAT_RGB565);
    Rect s = {0, 0, 8, 1}, d = {0, 0, 4, 1};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 0, 0), 1);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(read_surface_pixel(dst, i, 0), v[2 * i]) << i;
    for (int sse = 0; sse < 2; sse++) {
        graphics_device.sse_usable = sse;
        ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 1, 0), 1);
        // (2i x 4 + (2i + 1) x 4) / 2 = 8i + 2, half and half (the last pair too).
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(read_surface_pixel(dst, i, 0), (uint32_t)(8 * i + 2)) << i << " sse " << sse;
    }
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}

TEST(StretchBlit, KeyedSmoothStretchKeepsTheKeyWhereTheCentreHasIt)
{
    open_test_device(&FORMAT_RGB888);
    uint32_t key = 0x0000FF00u;
    Surface *src = row_of({key, key, 0x00804020u, 0x00804020u, key, key}, &FORMAT_RGB888);
    src->colour_key = key;
    Surface *dst = create_surface(12, 1, &FORMAT_RGB888);
    Rect s = {0, 0, 6, 1}, d = {0, 0, 12, 1};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 1, 1), 1);
    EXPECT_EQ(read_surface_pixel(dst, 0, 0), key);
    EXPECT_EQ(read_surface_pixel(dst, 11, 0), key);
    // Where the centre sample is the key the output is the key; next to it
    // the picture is not mixed with the key.
    EXPECT_EQ(read_surface_pixel(dst, 3, 0), key);
    EXPECT_EQ(read_surface_pixel(dst, 4, 0), 0x00804020u);
    EXPECT_EQ(read_surface_pixel(dst, 7, 0), 0x00804020u);
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}

TEST(StretchBlit, BoxesWhenShrinkingByFourAndMasksTravelAlong)
{
    open_test_device(&FORMAT_RGB565);
    Surface *src = create_surface(800, 600, &FORMAT_RGB565);
    fill_random_pixels(src, 5);
    Surface *dst = create_surface(88, 66, &FORMAT_RGB565);
    MaskBuffer smask, dmask;
    create_mask_buffer(&smask, 800, 600);
    create_mask_buffer(&dmask, 88, 66);
    for (int i = 0; i < 800 * 600; i++)
        smask.bytes[i] = (uint8_t)(i % 800 < 400 ? 200 : 0);
    Rect s = {0, 0, 800, 600}, d = {0, 0, 88, 66};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, &dmask, &smask, 0, 0), 1);
    EXPECT_EQ(dmask.bytes[0], 200);
    EXPECT_EQ(dmask.bytes[87], 0);
    // Unsmoothed box samples: the 4 x 4 average at (9.09 i, 9.09 j).
    Sample box = average_box_pixels(src, 9, 9, 4, 4);
    uint32_t expect = ((uint32_t)box.r << 11) | ((uint32_t)box.g << 5) | (uint32_t)box.b;
    EXPECT_EQ(read_surface_pixel(dst, 1, 1), expect);
    // Only one mask, a mask of another size, and rectangles outside are refused.
    EXPECT_EQ(stretch_blit(&s, dst, src, &d, nullptr, &smask, 0, 0), 0);
    MaskBuffer small;
    create_mask_buffer(&small, 80, 66);
    EXPECT_EQ(stretch_blit(&s, dst, src, &d, &small, &smask, 0, 0), 0);
    Rect outside = {0, 0, 801, 600};
    EXPECT_EQ(stretch_blit(&outside, dst, src, &d, nullptr, nullptr, 0, 0), 0);
    free_mask_buffer(&small);
    free_mask_buffer(&smask);
    free_mask_buffer(&dmask);
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}

TEST(StretchBlit, ThirtyTwoBitsGoesThroughOpenCv)
{
    open_test_device(&FORMAT_XRGB8888);
    Surface *src = create_surface(2, 2, &FORMAT_XRGB8888);
    fill_surface_rect(src, nullptr, 0x00406080u);
    Surface *dst = create_surface(8, 8, &FORMAT_XRGB8888);
    Rect s = {0, 0, 2, 2}, d = {0, 0, 8, 8};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(read_surface_pixel(dst, 5, 5), 0x00406080u);
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}
