// Rectangle filters, the gradient, the tint and the 3 x 3 filters.
#include <gtest/gtest.h>

#include "graphics/filters.h"
#include "tests/graphics/graphics_fixture.h"

enum { P = 400 };

static void channels_at(int plane, int x, int y, int *b, int *g, int *r)
{
    unpack_pixel(graphics_device.bits_per_pixel, read_surface_pixel(plane_surface(plane), x, y), b, g, r);
}

TEST(Filters, GreySepiaAndFalseColour)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    struct Case {
        uint32_t colour;
        int type;
        int b, g, r;
    } cases[] = {
        {0x00FFFFFF, 0, 254, 254, 254},
        {0x00FFFFFF, 1, 144, 199, 239},
        {0x00646464, 2, 111, 255, 0},   // grey 100 (99 after the weights) ...
    };
    for (const Case &c : cases) {
        fill_plane(P, c.colour);
        Rect r = {0, 0, 4, 4};
        ASSERT_EQ(filter_plane_rect(P, &r, c.type), 1);
        int b, g, red;
        channels_at(P, 2, 2, &b, &g, &red);
        if (c.type == 2) {
            // 100 x (0.11 + 0.59 + 0.3) in single-precision weights is just under 100.
            int v = 99;
            EXPECT_EQ(red, 0);
            EXPECT_EQ(g, 255);
            EXPECT_EQ(b, 255 - (v - 64) * 4);
        } else {
            EXPECT_EQ(b, c.b);
            EXPECT_EQ(g, c.g);
            EXPECT_EQ(red, c.r);
        }
        channels_at(P, 4, 4, &b, &g, &red);
        EXPECT_EQ(red, (int)(c.colour & 0xFF));  // outside the rectangle: untouched
    }
    close_test_device();
}

TEST(Filters, InvertClipsToTheScreenAndReportsTheClippedRectangle)
{
    open_test_device(&FORMAT_RGB565);
    create_plane(P, 900, 700);
    fill_plane(P, 0);
    Rect r = {-10, -10, 900, 700};
    ASSERT_EQ(invert_plane_rect(&r, P), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(read_surface_pixel(plane_surface(P), 799, 599), 0xFFFFu);
    EXPECT_EQ(read_surface_pixel(plane_surface(P), 800, 0), 0u);
    // A plane smaller than the screen bounds the filter too.
    create_plane(P + 1, 10, 10);
    Rect small = {5, 5, 40, 40};
    EXPECT_EQ(invert_plane_rect(&small, P + 1), 1);
    Rect outside = {20, 20, 40, 40};
    EXPECT_EQ(invert_plane_rect(&outside, P + 1), 0);
    close_test_device();
}

TEST(Filters, GradientReachesTheBottomColourInFixedPoint)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    const uint8_t top[4] = {0, 0, 0, 0}, bottom[4] = {0, 0, 255, 0};
    Rect r = {0, 0, 800, 600};
    ASSERT_EQ(fill_gradient_rect(top, &r, P, bottom), 1);
    int b, g, red;
    channels_at(P, 0, 599, &b, &g, &red);
    EXPECT_EQ(red, 254);
    channels_at(P, 0, 0, &b, &g, &red);
    EXPECT_EQ(red, 0);
    Rect empty = {0, 5, 10, 5};
    EXPECT_EQ(fill_gradient_rect(top, &empty, P, bottom), 0);
    close_test_device();
}

TEST(Filters, TintMixesTheColourAtAlphaTimesSeventeen)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    fill_plane(P, 0);
    Rect r = {10, 10, 20, 20};
    ASSERT_EQ(tint_plane_rect(&r, 15, P, 15, 0, 0), 1);
    int b, g, red;
    channels_at(P, 15, 15, &b, &g, &red);
    EXPECT_EQ(red, 254);  // 255 x 255 / 256
    EXPECT_EQ(plane_surface(PLANE_TINT), nullptr);
    channels_at(P, 9, 9, &b, &g, &red);
    EXPECT_EQ(red, 0);
    close_test_device();
}

TEST(Filters, BlurAndSharpen)
{
    // Below 32 bits: count passes of the 3 x 3 box; a single bright pixel spreads.
    open_test_device(&FORMAT_RGB888);
    create_plane(P, 9, 9);
    fill_plane(P, 0);
    write_surface_pixel(plane_surface(P), 4, 4, 0x00900000u);
    MaskBuffer mask;
    create_mask_buffer(&mask, 9, 9);
    mask.bytes[4 * 9 + 4] = 90;
    ASSERT_EQ(blur_plane(P, &mask, 2), 1);
    int b, g, red;
    channels_at(P, 4, 4, &b, &g, &red);
    EXPECT_EQ(red, 0x90 / 9);  // the first pass makes a 3 x 3 block of 16, the second keeps its centre
    EXPECT_EQ(mask.bytes[4 * 9 + 4], 90 / 9);
    channels_at(P, 2, 2, &b, &g, &red);
    EXPECT_EQ(red, 0x90 / 9 / 9);  // reached only by the second pass
    // A mask of another size is refused.
    MaskBuffer wrong;
    create_mask_buffer(&wrong, 8, 9);
    EXPECT_EQ(blur_plane(P, &wrong, 1), 0);
    free_mask_buffer(&wrong);
    free_mask_buffer(&mask);
    close_test_device();

    // At 32 bits: sharpen with centre 1 + 0.889 and -0.111 around it.
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 9, 9);
    fill_plane(P, 0x00101010);
    write_surface_pixel(plane_surface(P), 4, 4, 0x00505050u);
    ASSERT_EQ(sharpen_plane(P, nullptr, 1), 1);
    channels_at(P, 4, 4, &b, &g, &red);
    EXPECT_EQ(red, 80 + (int)(80 * 0.8888889 - 8 * 16 * 0.11111111 + 0.5));
    channels_at(P, 0, 0, &b, &g, &red);
    EXPECT_EQ(red, 16);
    close_test_device();
}

TEST(Filters, RotateZoomCopiesAtScaleOneAndDoublesTheMiddleAtScaleTwo)
{
    for (const ScreenFormatCase &fc : SCREEN_FORMATS) {
        open_test_device(fc.format);
        create_plane(P, 8, 8);
        create_plane(P + 1, 8, 8);
        Surface *src = plane_surface(P);
        fill_random_pixels(src, 3);
        MaskBuffer smask, dmask;
        create_mask_buffer(&smask, 8, 8);
        create_mask_buffer(&dmask, 8, 8);
        for (int i = 0; i < 64; i++)
            smask.bytes[i] = (uint8_t)(i * 4);
        Rect r = {0, 0, 8, 8};
        ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, &dmask, &smask, 0, 1.0, 0.0, 4, 4, 4, 4), 1);
        Surface *dst = plane_surface(P + 1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                EXPECT_EQ(read_surface_pixel(dst, x, y), read_surface_pixel(src, x, y)) << fc.name << x << "," << y;
                EXPECT_EQ(dmask.bytes[y * 8 + x], smask.bytes[y * 8 + x]) << fc.name;
            }
        if (fc.format->bits_per_pixel != 32) {
            // Twice the size: destination column j shows source column 2 + j / 2.
            ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, nullptr, nullptr, 0, 2.0, 0.0, 4, 4, 4, 4), 1);
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(read_surface_pixel(dst, x, 3), read_surface_pixel(src, 2 + x / 2, 2 + 3 / 2)) << x;
            // Turned by 180 degrees about the middle: mirrored both ways (within a pixel).
            ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, nullptr, nullptr, 0, 1.0, 180.0, 4, 4, 4, 4), 1);
            EXPECT_EQ(read_surface_pixel(dst, 2, 2), read_surface_pixel(src, 6, 6));
        }
        // One mask alone is refused.
        EXPECT_EQ(rotate_zoom_plane(&r, P + 1, P, &dmask, nullptr, 0, 1.0, 0.0, 4, 4, 4, 4), 0);
        free_mask_buffer(&smask);
        free_mask_buffer(&dmask);
        close_test_device();
    }
}
