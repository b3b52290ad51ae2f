// The software stretch: steps, boxes, smoothing, keys, masks and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>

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

// The 32-bit resize as it was first written, the reference of the one over
// the planes' own memory: the rectangle (and its mask as a fourth channel)
// copied into an image of its own, resized, and copied back.
static void resize_through_copies(const Rect &s, Surface *dst, const Surface *src, const Rect &d,
                                  MaskBuffer *dst_mask, const MaskBuffer *src_mask)
{
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    int channels = src_mask ? 4 : 3;
    cv::Mat in(sh, sw, CV_8UC(channels));
    for (int y = 0; y < sh; y++) {
        uint8_t *row = in.ptr<uint8_t>(y);
        const uint8_t *p = src->pixels + (size_t)(s.top + y) * src->pitch + (size_t)s.left * 4;
        for (int x = 0; x < sw; x++) {
            for (int c = 0; c < 3; c++)
                row[x * channels + c] = p[x * 4 + c];
            if (src_mask)
                row[x * channels + 3] = src_mask->bytes[(size_t)(s.top + y) * src_mask->width + s.left + x];
        }
    }
    cv::Mat out;
    cv::resize(in, out, cv::Size(dw, dh), 0, 0, (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA);
    for (int y = 0; y < dh; y++) {
        const uint8_t *row = out.ptr<uint8_t>(y);
        uint32_t *p = (uint32_t *)(dst->pixels + (size_t)(d.top + y) * dst->pitch) + d.left;
        for (int x = 0; x < dw; x++) {
            p[x] = (uint32_t)row[x * channels + 2] * 65536u + (uint32_t)row[x * channels + 1] * 256u +
                   row[x * channels + 0];
            if (dst_mask)
                dst_mask->bytes[(size_t)(d.top + y) * dst_mask->width + d.left + x] = row[x * channels + 3];
        }
    }
}

static void fill_random_bytes(uint8_t *p, size_t n, uint32_t seed)
{
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (uint8_t)(seed >> 16);
    }
}

TEST(StretchBlit, OpenCvOverThePlanesGivesThePixelsOfTheCopies)
{
    // Odd sizes for every kind of resize: enlarging both ways (cubic),
    // shrinking (area, by whole factors and not), one way each, the same
    // size; the unused byte of the source random (the result keeps it 0).
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{7, 5, 23, 17},    {37, 29, 11, 9},   {38, 30, 19, 15},   {33, 27, 11, 9},
                 {13, 31, 27, 9},   {31, 13, 9, 27},   {17, 13, 17, 13},   {1, 9, 5, 3},
                 {45, 3, 1, 1},     {203, 151, 367, 273}, {301, 211, 150, 105}, {300, 210, 150, 105}};
    open_test_device(&FORMAT_XRGB8888);
    for (const Case &c : cases)
        for (int masked = 0; masked < 2; masked++)
            for (int clear_source = 0; clear_source < 2; clear_source++) {
                Surface *src = create_surface(c.sw + 5, c.sh + 4, &FORMAT_XRGB8888);
                Surface *got = create_surface(c.dw + 3, c.dh + 6, &FORMAT_XRGB8888);
                Surface *want = create_surface(c.dw + 3, c.dh + 6, &FORMAT_XRGB8888);
                fill_random_bytes(src->pixels, (size_t)src->pitch * src->height, (uint32_t)(c.sw * 31 + c.dh));
                if (clear_source)
                    for (int i = 3; i < src->pitch * src->height; i += 4)
                        src->pixels[i] = 0;
                fill_random_bytes(got->pixels, (size_t)got->pitch * got->height, 5);
                memcpy(want->pixels, got->pixels, (size_t)got->pitch * got->height);
                MaskBuffer smask = {}, gmask = {}, wmask = {};
                if (masked) {
                    create_mask_buffer(&smask, src->width, src->height);
                    create_mask_buffer(&gmask, got->width, got->height);
                    create_mask_buffer(&wmask, got->width, got->height);
                    fill_random_bytes(smask.bytes, (size_t)src->width * src->height, 9);
                    fill_random_bytes(gmask.bytes, (size_t)got->width * got->height, 10);
                    memcpy(wmask.bytes, gmask.bytes, (size_t)got->width * got->height);
                }
                Rect s = {3, 2, 3 + c.sw, 2 + c.sh}, d = {2, 5, 2 + c.dw, 5 + c.dh};
                ASSERT_EQ(stretch_blit(&s, got, src, &d, masked ? &gmask : nullptr, masked ? &smask : nullptr, 1, 0),
                          1);
                resize_through_copies(s, want, src, d, masked ? &wmask : nullptr, masked ? &smask : nullptr);
                for (int y = 0; y < got->height; y++)
                    ASSERT_EQ(memcmp(got->pixels + (size_t)y * got->pitch, want->pixels + (size_t)y * want->pitch,
                                     (size_t)got->width * 4),
                              0)
                        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " masked " << masked << " row " << y;
                if (masked) {
                    ASSERT_EQ(memcmp(gmask.bytes, wmask.bytes, (size_t)got->width * got->height), 0)
                        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
                }
                for (MaskBuffer *m : {&smask, &gmask, &wmask})
                    free_mask_buffer(m);
                for (Surface *surface : {src, got, want})
                    destroy_surface(surface);
            }
    // Within one surface, overlapping: the source as it was before the resize.
    Surface *one = create_surface(40, 30, &FORMAT_XRGB8888);
    Surface *copy = create_surface(40, 30, &FORMAT_XRGB8888);
    fill_random_bytes(one->pixels, (size_t)one->pitch * one->height, 77);
    memcpy(copy->pixels, one->pixels, (size_t)one->pitch * one->height);
    Surface *want = create_surface(40, 30, &FORMAT_XRGB8888);
    memcpy(want->pixels, one->pixels, (size_t)one->pitch * one->height);
    Rect s = {0, 0, 13, 11}, d = {5, 4, 38, 29};
    ASSERT_EQ(stretch_blit(&s, one, one, &d, nullptr, nullptr, 0, 0), 1);
    resize_through_copies(s, want, copy, d, nullptr, nullptr);
    for (int y = 0; y < 30; y++)
        ASSERT_EQ(memcmp(one->pixels + (size_t)y * one->pitch, want->pixels + (size_t)y * want->pitch, 160), 0) << y;
    for (Surface *surface : {one, copy, want})
        destroy_surface(surface);
    close_test_device();
}
