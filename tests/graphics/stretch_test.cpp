// The software stretch: steps, boxes, smoothing, keys, masks and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <opencv2/imgproc.hpp>

#include "graphics/opencv_images.h"
#include "graphics/stretch.h"
#include "tests/graphics/graphics_fixture.h"

// Runs stretch_blit on small surfaces and checks the pixels, first against values worked out by
// hand and then against two slower routines kept here. resize_through_copies does the unkeyed
// 32-bit resize with OpenCV on separate images, and resample_reference walks the destination pixel
// by pixel. For those comparisons a fixture holds two identical destinations: stretch_blit writes
// one, the reference the other, and they are compared row by row. The tests share graphics_device,
// so one must be opened before any stretch and closed at the end, and the SIMD flags in it are
// switched to run both settings.
static Surface *row_of(const std::vector<uint32_t> &values, const SurfaceFormat *f)
{
    Surface *s = create_surface((int)values.size(), 2, f);
    // Both rows hold the same values, so a sample that reached down to the second row would still
    // bring the same colours.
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
    // Eight pixels onto four is a step of exactly 2, which is still sampled as single pixels:
    // boxes start at a step of 4.
    Rect s = {0, 0, 8, 1}, d = {0, 0, 4, 1};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 0, 0), 1);
    // Without smoothing the sample is the pixel at the start of the step, so output 3 is source
    // pixel 6, value 24.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(read_surface_pixel(dst, i, 0), v[2 * i]) << i;
    for (int sse = 0; sse < 2; sse++) {
        // Both settings must give the same sums. Output 3 mixes source pixels 6 and 7, (24 + 28) /
        // 2 = 26, either way.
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

// Six pixels become twelve, so output i has its centre sample at source pixel i / 2, rounded down.
// Source pixels 2 and 3 carry the picture, with key colour on both sides, and the outputs checked
// sit on each side of those two borders.
TEST(StretchBlit, KeyedSmoothStretchKeepsTheKeyWhereTheCentreHasIt)
{
    open_test_device(&FORMAT_RGB888);
    uint32_t key = 0x0000FF00u;
    Surface *src = row_of({key, key, 0x00804020u, 0x00804020u, key, key}, &FORMAT_RGB888);
    src->colour_key = key;
    Surface *dst = create_surface(12, 1, &FORMAT_RGB888);
    Rect s = {0, 0, 6, 1}, d = {0, 0, 12, 1};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 1, 1), 1);
    // The two ends lie wholly in key colour, so mixing key with key has to give exactly the key
    // back, or a later keyed blit would no longer skip it.
    EXPECT_EQ(read_surface_pixel(dst, 0, 0), key);
    EXPECT_EQ(read_surface_pixel(dst, 11, 0), key);
    // Where the centre sample is the key the output is the key; next to it
    // the picture is not mixed with the key.
    EXPECT_EQ(read_surface_pixel(dst, 3, 0), key);
    EXPECT_EQ(read_surface_pixel(dst, 4, 0), 0x00804020u);
    // Output 7 is at source position 3.5, between the picture at 3 and the key at 4. The centre is
    // the picture, so the key neighbour must be replaced before mixing; a plain mix would give a
    // greenish halfway colour.
    EXPECT_EQ(read_surface_pixel(dst, 7, 0), 0x00804020u);
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}

// 800 to 88 and 600 to 66 are both a step of 9.09. The box side is half the step rounded down,
// hence 4 x 4, and the masks must be sampled at the same places with the same boxes.
TEST(StretchBlit, BoxesWhenShrinkingByFourAndMasksTravelAlong)
{
    open_test_device(&FORMAT_RGB565);
    Surface *src = create_surface(800, 600, &FORMAT_RGB565);
    fill_random_pixels(src, 5);
    Surface *dst = create_surface(88, 66, &FORMAT_RGB565);
    MaskBuffer smask, dmask;
    create_mask_buffer(&smask, 800, 600);
    create_mask_buffer(&dmask, 88, 66);
    // The left half of the mask is 200 and the right half 0, so a box lying wholly in one half
    // averages to exactly that value.
    for (int i = 0; i < 800 * 600; i++)
        smask.bytes[i] = (uint8_t)(i % 800 < 400 ? 200 : 0);
    Rect s = {0, 0, 800, 600}, d = {0, 0, 88, 66};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, &dmask, &smask, 0, 0), 1);
    EXPECT_EQ(dmask.bytes[0], 200);
    // The last output column starts at source column 790, and its box covers 790 to 793, all in
    // the zero half.
    EXPECT_EQ(dmask.bytes[87], 0);
    // Unsmoothed box samples: the 4 x 4 average at (9.09 i, 9.09 j).
    Sample box = average_box_pixels(src, 9, 9, 4, 4);
    // The box averages are in the channels' own ranges (5, 6 and 5 bits), so they are shifted into
    // place without being scaled.
    uint32_t expect = ((uint32_t)box.r << 11) | ((uint32_t)box.g << 5) | (uint32_t)box.b;
    EXPECT_EQ(read_surface_pixel(dst, 1, 1), expect);
    // Only one mask, a mask of another size, and rectangles outside are refused.
    EXPECT_EQ(stretch_blit(&s, dst, src, &d, nullptr, &smask, 0, 0), 0);
    // This mask is 80 wide where the destination is 88. A mask is indexed by its own width, so the
    // two must agree in size.
    MaskBuffer small;
    create_mask_buffer(&small, 80, 66);
    EXPECT_EQ(stretch_blit(&s, dst, src, &d, &small, &smask, 0, 0), 0);
    // The right edge is exclusive: 800 would be the last column's end, and 801 reaches one pixel
    // past it. The call must be refused, not clipped.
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
    // With a flat colour the result does not depend on the filter, since the weights of an
    // interpolation add up to one. The pixel checked therefore shows that the channels come back
    // in their places and the unused byte stays 0.
    fill_surface_rect(src, nullptr, 0x00406080u);
    Surface *dst = create_surface(8, 8, &FORMAT_XRGB8888);
    Rect s = {0, 0, 2, 2}, d = {0, 0, 8, 8};
    ASSERT_EQ(stretch_blit(&s, dst, src, &d, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(read_surface_pixel(dst, 5, 5), 0x00406080u);
    destroy_surface(dst);
    destroy_surface(src);
    close_test_device();
}

// The scan for a set unused byte sees one anywhere in the rectangle (in the
// wide steps, the narrow ones or the last pixels of a row, with and without
// the AVX2 loads) and none outside it.
TEST(StretchBlit, TheUnusedByteScanSeesEveryPixelOfItsRectangleAndNoOther)
{
    open_test_device(&FORMAT_XRGB8888);
    // The machine's own setting is kept because the loop below overwrites it, and it is put back
    // before the device is closed.
    const int avx2_usable = graphics_device.avx2_usable;
    Surface *s = create_surface(75, 5, &FORMAT_XRGB8888);
    fill_random_pixels(s, 3);
    // The unused byte is cleared everywhere first, so that the single byte set later is the only
    // one the scan can find.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 75; x++)
            write_surface_pixel(s, x, y, read_surface_pixel(s, x, y) & 0xFFFFFF);
    // The widths are 75, 73, 3, 1, 9, 5, 40 and 37, and several left edges are odd, so rows begin
    // and end at different places within a wide load.
    const Rect rects[] = {{0, 0, 75, 5}, {1, 1, 74, 4}, {2, 0, 5, 5},  {3, 2, 4, 3},
                          {0, 4, 9, 5},  {4, 0, 9, 2},  {1, 3, 41, 5}, {33, 0, 70, 1}};
    // On a machine without AVX2 both passes run with the flag at 0.
    for (int avx2 : {avx2_usable, 0}) {
        graphics_device.avx2_usable = avx2;
        for (const Rect &r : rects) {
            EXPECT_EQ(unused_bytes_clear(s, r), 1) << r.left << "," << r.top;
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 75; x++) {
                    uint32_t was = read_surface_pixel(s, x, y);
                    // Only the lowest bit of the unused byte is set, so a scan that looked at the
                    // top bit alone would miss it.
                    write_surface_pixel(s, x, y, was | 0x01000000u);
                    int inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    EXPECT_EQ(unused_bytes_clear(s, r), !inside)
                        << x << "," << y << " in " << r.left << "," << r.top << " avx2 " << avx2;
                    // The old value goes back before the next pixel is tried; otherwise a byte
                    // left set inside the rectangle would hide a miss at a later pixel.
                    write_surface_pixel(s, x, y, was);
                }
        }
    }
    graphics_device.avx2_usable = avx2_usable;
    destroy_surface(s);
    close_test_device();
}

// The 32-bit resize as it was first written, the reference of the one over
// the planes' own memory: the rectangle (and its mask as a fourth channel)
// copied into an image of its own, resized, and copied back.
static void resize_through_copies(const Rect &s, Surface *dst, const Surface *src, const Rect &d,
                                  MaskBuffer *dst_mask, const MaskBuffer *src_mask)
{
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // As a fourth channel the mask goes through the same filter and the same sample positions as
    // the colours.
    int channels = src_mask ? 4 : 3;
    cv::Mat in(sh, sw, CV_8UC(channels));
    for (int y = 0; y < sh; y++) {
        uint8_t *row = in.ptr<uint8_t>(y);
        // Surface rows are pitch bytes apart, while the mask below is indexed by its width in
        // bytes, with no padding between rows.
        const uint8_t *p = src->pixels + (size_t)(s.top + y) * src->pitch + (size_t)s.left * 4;
        for (int x = 0; x < sw; x++) {
            // Three of the four bytes are taken, so whatever the unused byte of the source holds
            // has no part in the result.
            for (int c = 0; c < 3; c++)
                row[x * channels + c] = p[x * 4 + c];
            if (src_mask)
                row[x * channels + 3] = src_mask->bytes[(size_t)(s.top + y) * src_mask->width + s.left + x];
        }
    }
    cv::Mat out;
    // Cubic is used only when both sides grow. 7 x 5 to 23 x 17 is cubic, while 13 x 31 to 27 x 9
    // grows one way and shrinks the other and goes by area, as does an unchanged size.
    cv::resize(in, out, cv::Size(dw, dh), 0, 0, (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA);
    for (int y = 0; y < dh; y++) {
        const uint8_t *row = out.ptr<uint8_t>(y);
        uint32_t *p = (uint32_t *)(dst->pixels + (size_t)(d.top + y) * dst->pitch) + d.left;
        for (int x = 0; x < dw; x++) {
            // Channel 0 is blue, the lowest byte. Channels 0x80, 0x60, 0x40 make 0x00406080, with
            // the unused byte 0 whatever stood there before.
            p[x] = (uint32_t)row[x * channels + 2] * 65536u + (uint32_t)row[x * channels + 1] * 256u +
                   row[x * channels + 0];
            if (dst_mask)
                dst_mask->bytes[(size_t)(d.top + y) * dst_mask->width + d.left + x] = row[x * channels + 3];
        }
    }
}

// A linear congruential generator, so the same seed gives the same bytes in every run. The byte is
// taken from bits 16 to 23, because the low bits of such a generator repeat quickly. Seed 5 steps
// to 1222621274 (modulo 2^32), and its first byte is 223.
static void fill_random_bytes(uint8_t *p, size_t n, uint32_t seed)
{
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (uint8_t)(seed >> 16);
    }
}

// A source (5 x 4 larger than its rectangle at (3, 2)) and two destinations
// alike (3 x 6 larger, the rectangle at (2, 5)), with masks when asked: the
// routine writes one, its reference the other.
struct StretchFixture {
    Surface *src, *got, *want;
    // Without masks these stay empty, and expect_same_results tells such a run by got_mask having
    // no bytes.
    MaskBuffer source_mask, got_mask, want_mask;
    Rect s, d;
};

// Builds all that one comparison needs, which free_stretch_fixture must release afterwards. The
// source pixels are left to the caller, since the tests fill them in different ways.
static void make_stretch_fixture(StretchFixture *f, const SurfaceFormat *format, int sw, int sh, int dw, int dh,
                                 int masked)
{
    *f = StretchFixture{};
    f->src = create_surface(sw + 5, sh + 4, format);
    f->got = create_surface(dw + 3, dh + 6, format);
    f->want = create_surface(dw + 3, dh + 6, format);
    // The whole destination is filled, margins and row padding included, and then copied. A write
    // outside the rectangle therefore shows as a difference from the reference, and so does a
    // pixel inside that was not written.
    fill_random_bytes(f->got->pixels, (size_t)f->got->pitch * f->got->height, 5);
    memcpy(f->want->pixels, f->got->pixels, (size_t)f->got->pitch * f->got->height);
    if (masked) {
        // The masks are as large as their surfaces, not their rectangles; stretch_blit refuses a
        // mask of another size.
        create_mask_buffer(&f->source_mask, f->src->width, f->src->height);
        create_mask_buffer(&f->got_mask, f->got->width, f->got->height);
        create_mask_buffer(&f->want_mask, f->got->width, f->got->height);
        fill_random_bytes(f->source_mask.bytes, (size_t)f->src->width * f->src->height, 9);
        fill_random_bytes(f->got_mask.bytes, (size_t)f->got->width * f->got->height, 10);
        memcpy(f->want_mask.bytes, f->got_mask.bytes, (size_t)f->got->width * f->got->height);
    }
    // Beyond the rectangles there remain 2 columns and 2 rows in the source, and 1 column and 1
    // row in the destinations, so overruns to the right and below land in the margin.
    f->s = {3, 2, 3 + sw, 2 + sh};
    f->d = {2, 5, 2 + dw, 5 + dh};
}

// Compares raw bytes, so at 32 bits the unused byte counts too, inside and outside the rectangle.
// Only width times bytes per pixel of a row is compared, not the padding. A failed ASSERT leaves
// this function but not the test that called it.
static void expect_same_results(const StretchFixture &f, const std::string &what)
{
    for (int y = 0; y < f.got->height; y++)
        ASSERT_EQ(memcmp(f.got->pixels + (size_t)y * f.got->pitch, f.want->pixels + (size_t)y * f.want->pitch,
                         (size_t)f.got->width * format_bytes_per_pixel(&f.got->format)),
                  0)
            << what << " row " << y;
    if (f.got_mask.bytes) {
        ASSERT_EQ(memcmp(f.got_mask.bytes, f.want_mask.bytes, (size_t)f.got->width * f.got->height), 0) << what;
    }
}

// The three masks are passed whether or not the run had any, so this rests on make_stretch_fixture
// having cleared the struct first.
static void free_stretch_fixture(StretchFixture *f)
{
    for (MaskBuffer *m : {&f->source_mask, &f->got_mask, &f->want_mask})
        free_mask_buffer(m);
    for (Surface *surface : {f->src, f->got, f->want})
        destroy_surface(surface);
}

TEST(StretchBlit, OpenCvOverThePlanesGivesThePixelsOfTheCopies)
{
    // Odd sizes for every kind of resize: enlarging both ways (cubic),
    // shrinking (area, by whole factors and not), one way each, the same
    // size; the unused byte of the source random (the result keeps it 0).
    struct Case {
        // 300 x 210 to 150 x 105 is a whole factor of 2, and 301 x 211 to the same size just
        // misses it. 1 x 9 to 5 x 3 has a single source column to enlarge from, and 45 x 3 to 1 x
        // 1 averages everything into one pixel.
        int sw, sh, dw, dh;
    } cases[] = {{7, 5, 23, 17},    {37, 29, 11, 9},   {38, 30, 19, 15},   {33, 27, 11, 9},
                 {13, 31, 27, 9},   {31, 13, 9, 27},   {17, 13, 17, 13},   {1, 9, 5, 3},
                 {45, 3, 1, 1},     {203, 151, 367, 273}, {301, 211, 150, 105}, {300, 210, 150, 105}};
    open_test_device(&FORMAT_XRGB8888);
    for (const Case &c : cases)
        for (int masked = 0; masked < 2; masked++)
            for (int clear_source = 0; clear_source < 2; clear_source++) {
                StretchFixture f;
                make_stretch_fixture(&f, &FORMAT_XRGB8888, c.sw, c.sh, c.dw, c.dh, masked);
                fill_random_bytes(f.src->pixels, (size_t)f.src->pitch * f.src->height, (uint32_t)(c.sw * 31 + c.dh));
                // Byte 3 of a pixel is the unused one. Stepping by 4 straight through all rows
                // works because the pitch is a multiple of 4. Clear or random, the result must be
                // the same.
                if (clear_source)
                    for (int i = 3; i < f.src->pitch * f.src->height; i += 4)
                        f.src->pixels[i] = 0;
                MaskBuffer *sm = masked ? &f.source_mask : nullptr, *gm = masked ? &f.got_mask : nullptr,
                           *wm = masked ? &f.want_mask : nullptr;
                // The reference has no smooth argument. This call passes 1 and the overlapping one
                // below passes 0, and both must match it.
                ASSERT_EQ(stretch_blit(&f.s, f.got, f.src, &f.d, gm, sm, 1, 0), 1);
                resize_through_copies(f.s, f.want, f.src, f.d, wm, sm);
                expect_same_results(f, std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                                           std::to_string(c.dw) + "x" + std::to_string(c.dh));
                free_stretch_fixture(&f);
            }
    // Within one surface, overlapping: the source as it was before the resize.
    Surface *one = create_surface(40, 30, &FORMAT_XRGB8888);
    // The reference reads from this untouched copy, since the expected result is that of a source
    // not yet overwritten.
    Surface *copy = create_surface(40, 30, &FORMAT_XRGB8888);
    fill_random_bytes(one->pixels, (size_t)one->pitch * one->height, 77);
    memcpy(copy->pixels, one->pixels, (size_t)one->pitch * one->height);
    Surface *want = create_surface(40, 30, &FORMAT_XRGB8888);
    memcpy(want->pixels, one->pixels, (size_t)one->pitch * one->height);
    // The 13 x 11 source and the 33 x 25 destination share the area from (5, 4) to (13, 11), so
    // writing there changes pixels the resize also reads.
    Rect s = {0, 0, 13, 11}, d = {5, 4, 38, 29};
    ASSERT_EQ(stretch_blit(&s, one, one, &d, nullptr, nullptr, 0, 0), 1);
    resize_through_copies(s, want, copy, d, nullptr, nullptr);
    // 160 is the 40 pixels of a row at 4 bytes each, without padding.
    for (int y = 0; y < 30; y++)
        ASSERT_EQ(memcmp(one->pixels + (size_t)y * one->pitch, want->pixels + (size_t)y * want->pitch, 160), 0) << y;
    for (Surface *surface : {one, copy, want})
        destroy_surface(surface);
    close_test_device();
}

// The own resampler as it was first written (one pixel access per sample),
// the reference of the walk with its steps worked out before.
static Sample split_reference(const Surface *s, uint32_t v)
{
    // The count of trailing zeros in a channel's mask is its shift, so the mask must not be zero.
    // In 5-6-5 bits 0x1234 splits into red 2, green 17 and blue 20. The values keep their own
    // range, and the mask sample starts at 0.
    const SurfaceFormat &f = s->format;
    return Sample{(int)((v & f.blue_mask) >> __builtin_ctz(f.blue_mask)),
                  (int)((v & f.green_mask) >> __builtin_ctz(f.green_mask)),
                  (int)((v & f.red_mask) >> __builtin_ctz(f.red_mask)), 0};
}

// Here x and y count from the corner of the source rectangle, while the surface and the mask are
// indexed from their own corners, hence the offset first. With boxes off bx and by are ignored and
// one pixel is the sample.
static Sample take_reference_sample(const Surface *src, const Rect &s, const MaskBuffer *mask, int x, int y, int bx,
                                    int by, int boxes)
{
    int ax = s.left + x, ay = s.top + y;
    if (!boxes) {
        Sample v = split_reference(src, read_surface_pixel(src, ax, ay));
        if (mask)
            v.m = mask->bytes[(size_t)ay * mask->width + ax];
        return v;
    }
    // A box is cut at the rectangle's edge, not the surface's, so pixels outside the rectangle do
    // not leak in. At the last column a box of 4 becomes 1 wide; as the position is inside the
    // rectangle, at least one pixel remains to average.
    int w = ax + bx > s.right ? s.right - ax : bx, h = ay + by > s.bottom ? s.bottom - ay : by;
    Sample v = average_box_pixels(src, ax, ay, w, h);
    if (mask)
        v.m = average_box_mask(mask->bytes + (size_t)ay * mask->width + ax, mask->width, w, h);
    return v;
}

// Walks the destination from the top left in row order and writes at once. When source and
// destination are one surface, later samples see earlier results, so the order of the loops is
// part of the expected outcome.
static void resample_reference(const Rect &s, Surface *dst, const Surface *src, const Rect &d, MaskBuffer *dst_mask,
                               const MaskBuffer *src_mask, int smooth, int keyed)
{
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // Positions have 14 fraction bits, so 16384 is one source pixel. 7 pixels onto 23 give 4986.4,
    // cut to 4986; 800 onto 88 give 148945.
    int64_t stepx = (int64_t)((double)sw / (double)dw * 16384.0);
    int64_t stepy = (int64_t)((double)sh / (double)dh * 16384.0);
    // The box side is half the step, rounded down, and at least 1. A step of 2 gives 1, 4 gives 2
    // and 9.09 gives 4. A side of 2 in either direction is enough to turn boxes on for both.
    int bx = stepx >= 32768 ? (int)(stepx / 32768) : 1;
    int by = stepy >= 32768 ? (int)(stepy / 32768) : 1;
    int boxes = bx >= 2 || by >= 2;
    Sample key = split_reference(src, src->colour_key);
    // With a mask, or without smoothing, the key colour is sampled like any other.
    int use_key = keyed && smooth && !src_mask;
    int64_t ya = 0;
    for (int j = 0; j < dh; j++, ya += stepy) {
        int y0 = (int)(ya >> 14) > sh - 1 ? sh - 1 : (int)(ya >> 14);
        // The second sample row lies one box further on, not one pixel. At the last row it is held
        // back, so the row is mixed with itself.
        int y1 = y0 + by < sh - 1 ? y0 + by : sh - 1;
        double fy = 0;
        if (smooth) {
            // The low 14 bits are the weight of the second row. In an exact halving they are 0 at
            // each step, and without the change to one half every second row would be dropped.
            // Under a mask the very first row keeps its 0. Columns follow the same rule below.
            fy = (double)(ya & 16383) / 16384.0;
            if (fy == 0 && !(ya == 0 && src_mask))
                fy = 0.5;
        }
        int64_t xa = 0;
        for (int i = 0; i < dw; i++, xa += stepx) {
            int x0 = (int)(xa >> 14) > sw - 1 ? sw - 1 : (int)(xa >> 14);
            int x1 = x0 + bx < sw - 1 ? x0 + bx : sw - 1;
            Sample out;
            if (smooth) {
                // The order is centre, right, below, then both. The centre at index 0 decides how
                // the key is treated.
                Sample p[4] = {take_reference_sample(src, s, src_mask, x0, y0, bx, by, boxes),
                               take_reference_sample(src, s, src_mask, x1, y0, bx, by, boxes),
                               take_reference_sample(src, s, src_mask, x0, y1, bx, by, boxes),
                               take_reference_sample(src, s, src_mask, x1, y1, bx, by, boxes)};
                // This has to come before the interpolation: once the key is mixed in, it can no
                // longer be told from the picture.
                if (use_key)
                    replace_key_neighbours(&key, p);
                double fx = (double)(xa & 16383) / 16384.0;
                if (fx == 0 && !(xa == 0 && src_mask))
                    fx = 0.5;
                out = interpolate_bilinear(p, fx, fy);
            } else {
                out = take_reference_sample(src, s, src_mask, x0, y0, bx, by, boxes);
            }
            const SurfaceFormat &f = dst->format;
            // Each channel is shifted to its place and cut to its mask, so bits outside the three
            // masks, such as the unused byte, come out 0.
            uint32_t v = (((uint32_t)out.b << __builtin_ctz(f.blue_mask)) & f.blue_mask) |
                         (((uint32_t)out.g << __builtin_ctz(f.green_mask)) & f.green_mask) |
                         (((uint32_t)out.r << __builtin_ctz(f.red_mask)) & f.red_mask);
            write_surface_pixel(dst, d.left + i, d.top + j, v);
            if (src_mask)
                dst_mask->bytes[(size_t)(d.top + j) * dst_mask->width + d.left + i] = (uint8_t)out.m;
        }
    }
}

TEST(StretchBlit, OwnResamplerGivesThePixelsOfThePixelByPixelWalk)
{
    // Every depth (32 bits keyed, which OpenCV does not take), odd sizes
    // enlarging, shrinking by 2 (rows of block means where exact both ways:
    // narrower than a run of them, runs with and without a tail), by 4 or
    // more (boxes) and by 9.09 (the thumbnail's step), one way each; smoothed
    // or not, keyed or masked, in single or extended precision.
    struct Case {
        // 38 x 30 to 19 x 15 halves exactly both ways; 38 x 29 to the same size does so only
        // across, 29 / 15 being 1.93. 37 x 29 to 9 x 7 is just over 4 each way and takes 2 x 2
        // boxes.
        int sw, sh, dw, dh;
    } cases[] = {{7, 5, 23, 17},  {38, 30, 19, 15},  {37, 29, 9, 7},    {801, 33, 88, 3},
                 {13, 31, 27, 9}, {17, 13, 17, 13},  {1, 1, 3, 2},      {203, 151, 367, 273},
                 {2, 2, 1, 1},    {14, 6, 7, 3},     {34, 4, 17, 2},    {98, 10, 49, 5},
                 {66, 34, 33, 17}, {38, 29, 19, 15}};
    for (const ScreenFormatCase &fc : SCREEN_FORMATS) {
        open_test_device(fc.format);
        int sse_usable = graphics_device.sse_usable;
        int keyed_only = fc.format->bits_per_pixel == 32;
        for (const Case &c : cases)
            for (int variant = 0; variant < 16; variant++) {
                // The four bits of variant are smooth, masked, keyed and the SSE flag. Variant 13
                // is smooth, unmasked, keyed and with SSE. At 32 bits keyed is forced on, so the
                // third bit changes nothing but the seed there.
                int smooth = variant & 1, masked = (variant >> 1) & 1, keyed = keyed_only || ((variant >> 2) & 1);
                graphics_device.sse_usable = (variant >> 3) & 1;
                StretchFixture f;
                make_stretch_fixture(&f, fc.format, c.sw, c.sh, c.dw, c.dh, masked);
                fill_random_pixels(f.src, (uint32_t)(c.sw * 7 + variant));
                // The unused byte of 32-bit pixels random too (no result keeps it).
                if (keyed_only)
                    for (int i = 3; i < f.src->pitch * f.src->height; i += 4)
                        f.src->pixels[i] = (uint8_t)(i * 13);
                // Runs of the key colour, so that keyed samples meet it.
                f.src->colour_key = read_surface_pixel(f.src, 4, 3);
                // Row 2 is the first row of the source rectangle. Every other pixel in it becomes
                // the key, so key and picture stand side by side. The key's own pixel at (4, 3) is
                // in a row this loop does not touch.
                for (int y = 2; y < f.src->height; y += 3)
                    for (int x = 0; x < f.src->width; x += 2)
                        write_surface_pixel(f.src, x, y, f.src->colour_key);
                MaskBuffer *sm = masked ? &f.source_mask : nullptr, *gm = masked ? &f.got_mask : nullptr,
                           *wm = masked ? &f.want_mask : nullptr;
                ASSERT_EQ(stretch_blit(&f.s, f.got, f.src, &f.d, gm, sm, smooth, keyed), 1);
                resample_reference(f.s, f.want, f.src, f.d, wm, sm, smooth, keyed);
                expect_same_results(f, std::string(fc.name) + " " + std::to_string(c.sw) + "x" +
                                           std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                                           std::to_string(c.dh) + " variant " + std::to_string(variant));
                free_stretch_fixture(&f);
            }
        // Within one surface, overlapping: each pixel read as the walk finds
        // it (keyed, and an exact halving, masked so that 32 bits stays here).
        struct Overlap {
            Rect s, d;
            int keyed;
        } overlaps[] = {{{0, 0, 33, 27}, {5, 2, 25, 29}, 1}, {{0, 0, 36, 24}, {3, 1, 21, 13}, 0}};
        for (const Overlap &o : overlaps) {
            // The reference also works within one surface here, unlike in the OpenCV test. The two
            // surfaces start alike, and each routine reads back its own earlier output.
            Surface *one = create_surface(40, 30, fc.format), *two = create_surface(40, 30, fc.format);
            fill_random_pixels(one, 21);
            memcpy(two->pixels, one->pixels, (size_t)one->pitch * 30);
            MaskBuffer mask_one{}, mask_two{};
            MaskBuffer *m1 = o.keyed ? nullptr : &mask_one, *m2 = o.keyed ? nullptr : &mask_two;
            if (!o.keyed) {
                create_mask_buffer(&mask_one, 40, 30);
                create_mask_buffer(&mask_two, 40, 30);
                fill_random_bytes(mask_one.bytes, 40 * 30, 4);
                memcpy(mask_two.bytes, mask_one.bytes, 40 * 30);
            }
            // At 32 bits an unkeyed stretch is OpenCV's: there the halving is keyed and masked.
            int keyed = o.keyed || fc.format->bits_per_pixel == 32;
            // One mask is both source and destination, so it is overwritten during the walk just
            // as the pixels are.
            ASSERT_EQ(stretch_blit(&o.s, one, one, &o.d, m1, m1, 1, keyed), 1);
            resample_reference(o.s, two, two, o.d, m2, m2, 1, keyed);
            for (int y = 0; y < 30; y++)
                ASSERT_EQ(memcmp(one->pixels + (size_t)y * one->pitch, two->pixels + (size_t)y * two->pitch,
                                 (size_t)40 * format_bytes_per_pixel(fc.format)),
                          0)
                    << fc.name << " row " << y;
            if (!o.keyed) {
                EXPECT_EQ(memcmp(mask_one.bytes, mask_two.bytes, 40 * 30), 0) << fc.name;
            }
            free_mask_buffer(&mask_one);
            free_mask_buffer(&mask_two);
            destroy_surface(one);
            destroy_surface(two);
        }
        // The variants above leave the flag at their last setting, so the machine's own is put
        // back before the next format.
        graphics_device.sse_usable = sse_usable;
        close_test_device();
    }
}
