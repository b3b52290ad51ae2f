// blend_planes and fill_coverage: the integer rules, clipping, and the vector
// variants against the plain ones.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/blend.h"
#include "tests/graphics/graphics_fixture.h"

enum { P_DST = 200, P_A = 201, P_B = 202, P_C = 203 };

// Grey pixel of channel value v at 32 bits.
static uint32_t grey(uint32_t v)
{
    return v * 0x010101u;
}

static uint32_t blend_one(uint32_t p1, uint32_t p2, int alpha, int mode, uint8_t mask_byte = 0)
{
    create_plane(P_A, 1, 1);
    create_plane(P_B, 1, 1);
    create_plane(P_DST, 1, 1);
    write_surface_pixel(plane_surface(P_A), 0, 0, p1);
    write_surface_pixel(plane_surface(P_B), 0, 0, p2);
    MaskBuffer mask;
    create_mask_buffer(&mask, 1, 1);
    mask.bytes[0] = mask_byte;
    EXPECT_EQ(blend_planes(P_DST, P_A, P_B, {0, 0}, {0, 0}, {0, 0}, {1, 1}, (uint16_t)alpha,
                           (mode & BLEND_MASK) ? &mask : nullptr, mode),
              1);
    free_mask_buffer(&mask);
    return read_surface_pixel(plane_surface(P_DST), 0, 0);
}

TEST(BlendPlanes, IntegerRulesAt32Bits)
{
    open_test_device(&FORMAT_XRGB8888);
    for (int vector : vector_levels()) {
        set_vector_level(vector);
        struct Case {
            const char *what;
            uint32_t a1, a2;
            int alpha, mode;
            uint8_t mask;
            uint32_t out;
        } cases[] = {
            {"alpha 0 keeps the first", grey(77), grey(200), 0, BLEND_MIX, 0, grey(77)},
            {"10 towards 0 at 128", grey(10), grey(0), 128, BLEND_MIX, 0, grey(5)},
            {"10 towards 11 at 1", grey(10), grey(11), 1, BLEND_MIX, 0, grey(10)},
            {"0 to 255 at 255", grey(0), grey(255), 255, BLEND_MIX, 0, grey(254)},
            {"alpha over 255 counts as 255", grey(0), grey(255), 1000, BLEND_MIX, 0, grey(254)},
            {"mask 255 gives the second", grey(3), grey(255), 0, BLEND_MASK, 255, grey(255)},
            {"mask 0 gives the first", grey(3), grey(255), 255, BLEND_MASK, 0, grey(3)},
            {"mask 127 is alpha 128", grey(10), grey(0), 0, BLEND_MASK, 127, grey(5)},
            {"additive clamps at 255", grey(250), grey(255), 255, BLEND_ADDITIVE, 0, grey(255)},
            {"additive adds a2 x A / 256", 0x00102030u, 0x00404040u, 128, BLEND_ADDITIVE, 0, 0x00304050u},
            {"key shows the first", 0x00123456u, 0x0000FF00u, 200, BLEND_COLOUR_KEY, 0, 0x00123456u},
            {"key ignores the top byte", 0x00123456u, 0xAB00FF00u, 200, BLEND_COLOUR_KEY, 0, 0x00123456u},
        };
        for (const Case &c : cases) {
            create_plane(P_B, 1, 1);
            plane_surface(P_B)->colour_key = 0x0000FF00u;
            EXPECT_EQ(blend_one(c.a1, c.a2, c.alpha, c.mode, c.mask), c.out) << c.what << " vector " << vector;
            release_plane(P_A);
            release_plane(P_B);
            release_plane(P_DST);
        }
    }
    close_test_device();
}

TEST(BlendPlanes, AdditiveClampsEachChannelAt16Bits)
{
    open_test_device(&FORMAT_RGB565);
    for (int vector : vector_levels()) {
        set_vector_level(vector);
        // Red 30 + 31 and blue 30 + 31 clamp at 31, green 60 + 63 at 63.
        uint32_t a1 = (30u << 11) | (60u << 5) | 30u, a2 = (31u << 11) | (63u << 5) | 31u;
        EXPECT_EQ(blend_one(a1, a2, 255, BLEND_ADDITIVE), 0xFFFFu);
        // Mix: 10 towards 0 at 128 in each channel.
        EXPECT_EQ(blend_one((10u << 11) | (10u << 5) | 10u, 0, 128, BLEND_MIX), (5u << 11) | (5u << 5) | 5u);
    }
    close_test_device();
}

// Every mode at every depth, plain against vector, widths 1..70 and heights
// that leave every remainder of the row groups, with offsets, a mask and a
// key present in the data.
TEST(BlendPlanes, VectorVariantsGiveThePlainPixels)
{
    // Widths up to 70 take every step of a row: 32 or 16 pixels in wide
    // registers, then 128-bit ones, then the plain rule; the widest, long
    // rows at every depth, also asks for the second source's next rows.
    // Narrow rows go in groups of two or four rows; the tallest blend also
    // asks for rows ahead.
    enum { W = 270, H = 37, WIDTH_MAX = 70, LONG_ROW = 263 };
    const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<ScreenFormatCase> formats(std::begin(SCREEN_FORMATS), std::end(SCREEN_FORMATS));
    formats.push_back({"rgb555", &FORMAT_RGB555});
    for (const ScreenFormatCase &fc : formats) {
        open_test_device(fc.format);
        create_plane(P_A, W, H);
        create_plane(P_B, W, H);
        // Every byte random, the unused byte of 32-bit pixels too.
        for (int p : {P_A, P_B}) {
            Surface *s = plane_surface(p);
            uint32_t seed = (uint32_t)p * 7919u;
            for (int i = 0; i < s->pitch * H; i++) {
                seed = seed * 1103515245u + 12345u;
                s->pixels[i] = (uint8_t)(seed >> 16);
            }
        }
        Surface *b = plane_surface(P_B);
        b->colour_key = read_surface_pixel(b, 5, 1) & (fc.format->red_mask | fc.format->green_mask | fc.format->blue_mask);
        // Keyed pixels every third one, and in a block (across register edges).
        for (int y = 2; y < H; y += 3)
            for (int x = y % 2; x < W; x += 3)
                write_surface_pixel(b, x, y, b->colour_key);
        for (int x = 20; x < 60; x++)
            write_surface_pixel(b, x, 0, b->colour_key | (x & 1 ? 0xAB000000u : 0) * (fc.format->bits_per_pixel == 32));
        // Pixels one bit of one channel away from the key (each channel in
        // turn) are blended: at 24 bits two of their three bytes match it.
        const uint32_t channels[3] = {fc.format->red_mask, fc.format->green_mask, fc.format->blue_mask};
        for (int y = 1; y < H; y += 3)
            for (int x = y % 2; x < W; x += 2) {
                uint32_t c = channels[(x / 2) % 3];
                write_surface_pixel(b, x, y, b->colour_key ^ (c & (~c + 1)));
            }
        MaskBuffer mask;
        create_mask_buffer(&mask, W, H);
        for (int i = 0; i < W * H; i++)
            mask.bytes[i] = (uint8_t)(i % 5 == 0 ? 0 : i % 7 == 0 ? 255 : i * 37);
        std::vector<int> widths;
        for (int w = 1; w <= WIDTH_MAX; w++)
            widths.push_back(w);
        widths.push_back(LONG_ROW);
        for (int mode : modes)
            for (int w : widths)
                for (int h : {3, 9, 10, 11, 37})
                    for (int in_place = 0; in_place < 2; in_place++) {
                        // In place: the first source is the destination, at the same place.
                        Surface *out[3];
                        std::vector<int> levels = vector_levels();
                        for (int vector : levels) {
                            set_vector_level(vector);
                            int dst = P_DST + 10 + vector;
                            create_plane(dst, W, H);
                            Surface *d = plane_surface(dst);
                            if (in_place)
                                memcpy(d->pixels, plane_surface(P_A)->pixels, (size_t)d->pitch * H);
                            else
                                fill_plane(dst, 0x00ABCDEF);
                            ASSERT_EQ(blend_planes(dst, in_place ? dst : P_A, P_B, {2, 0}, {in_place ? 2 : 1, 0},
                                                   {3, 0}, {w, h}, 97, &mask, mode),
                                      1);
                            out[vector] = d;
                        }
                        for (size_t v = 1; v < levels.size(); v++)
                            for (int y = 0; y < H; y++)
                                ASSERT_EQ(memcmp(out[0]->pixels + y * out[0]->pitch, out[v]->pixels + y * out[v]->pitch,
                                                 (size_t)W * format_bytes_per_pixel(fc.format)),
                                          0)
                                    << fc.name << " mode " << mode << " width " << w << " height " << h << " in place "
                                    << in_place << " level " << v;
                    }
        free_mask_buffer(&mask);
        close_test_device();
    }
}

// Cells as the weather draws them: a picture and a mask of the cell's own
// size (mask rows without padding), blended in place onto a frame at every
// depth, narrow widths 1..9, heights leaving every remainder of the row
// groups; plain against vector.
TEST(BlendPlanes, CellsOfTheirOwnPictureAndMask)
{
    enum { FRAME_W = 40, FRAME_H = 30 };
    std::vector<ScreenFormatCase> formats(std::begin(SCREEN_FORMATS), std::end(SCREEN_FORMATS));
    formats.push_back({"rgb555", &FORMAT_RGB555});
    for (const ScreenFormatCase &fc : formats) {
        open_test_device(fc.format);
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (uint8_t)(seed >> 16);
        };
        for (int w = 1; w <= 9; w++)
            for (int h : {1, 2, 3, 4, 5, 6, 7, 13, 21})
                for (int mode = 0; mode < 8; mode++) {
                    create_plane(P_B, w, h);
                    Surface *picture = plane_surface(P_B);
                    for (int i = 0; i < picture->pitch * h; i++)
                        picture->pixels[i] = next();
                    picture->colour_key = read_surface_pixel(picture, 0, h / 2);
                    MaskBuffer mask;
                    create_mask_buffer(&mask, w, h);
                    for (int i = 0; i < w * h; i++)
                        mask.bytes[i] = i % 5 == 0 ? 0 : i % 7 == 0 ? 255 : next();
                    std::vector<uint8_t> frame;
                    std::vector<int> levels = vector_levels();
                    for (int vector : levels) {
                        set_vector_level(vector);
                        create_plane(P_A, FRAME_W, FRAME_H);
                        Surface *f = plane_surface(P_A);
                        uint32_t frame_seed = 777;
                        for (int i = 0; i < f->pitch * FRAME_H; i++) {
                            frame_seed = frame_seed * 1103515245u + 12345u;
                            f->pixels[i] = (uint8_t)(frame_seed >> 16);
                        }
                        Point at = {FRAME_W - 11, 3};
                        ASSERT_EQ(blend_planes(P_A, P_A, P_B, at, at, {0, 0}, {w, h}, 255, &mask, mode), 1);
                        std::vector<uint8_t> pixels(f->pixels, f->pixels + (size_t)f->pitch * FRAME_H);
                        if (vector == 0)
                            frame = pixels;
                        else
                            ASSERT_EQ(pixels, frame) << fc.name << " width " << w << " height " << h << " mode "
                                                     << mode << " level " << vector;
                    }
                    free_mask_buffer(&mask);
                }
        close_test_device();
    }
}

TEST(BlendPlanes, InPlaceAndClipping)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P_A, 9, 1);
    create_plane(P_B, 9, 1);
    for (int w = 1; w <= 9; w++) {
        for (int x = 0; x < 9; x++) {
            write_surface_pixel(plane_surface(P_A), x, 0, grey(10));
            write_surface_pixel(plane_surface(P_B), x, 0, grey(0));
        }
        // The destination is the first source: blended in place, exactly w pixels.
        ASSERT_EQ(blend_planes(P_A, P_A, P_B, {0, 0}, {0, 0}, {0, 0}, {w, 1}, 128, nullptr, BLEND_MIX), 1);
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(read_surface_pixel(plane_surface(P_A), x, 0), x < w ? grey(5) : grey(10)) << w;
    }
    // Overlapping in place at another offset reads the source as it was.
    for (int x = 0; x < 9; x++)
        write_surface_pixel(plane_surface(P_A), x, 0, grey((uint32_t)x * 10));
    ASSERT_EQ(blend_planes(P_A, P_B, P_A, {1, 0}, {0, 0}, {0, 0}, {8, 1}, 255, nullptr, BLEND_ADDITIVE), 1);
    for (int x = 1; x < 9; x++)
        EXPECT_EQ(read_surface_pixel(plane_surface(P_A), x, 0), grey((uint32_t)(x - 1) * 10 * 255 / 256));
    // Nothing inside the destination: done, nothing drawn.
    EXPECT_EQ(blend_planes(P_A, P_A, P_B, {-5, 0}, {0, 0}, {0, 0}, {5, 1}, 128, nullptr, BLEND_MIX), 1);
    EXPECT_EQ(blend_planes(P_A, P_A, P_B, {9, 0}, {0, 0}, {0, 0}, {5, 1}, 128, nullptr, BLEND_MIX), 1);
    // Sources and masks are clipped too: a 2 x 1 mask limits the blend to two pixels.
    for (int x = 0; x < 9; x++)
        write_surface_pixel(plane_surface(P_A), x, 0, grey(10));
    MaskBuffer mask;
    create_mask_buffer(&mask, 2, 1);
    mask.bytes[0] = mask.bytes[1] = 255;
    ASSERT_EQ(blend_planes(P_A, P_A, P_B, {0, 0}, {0, 0}, {0, 0}, {9, 1}, 0, &mask, BLEND_MASK), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(P_A), 1, 0), grey(0));
    EXPECT_EQ(read_surface_pixel(plane_surface(P_A), 2, 0), grey(10));
    // A second source 12 wide (rows without padding) from x 9 has three
    // pixels left: only they are added, not the next row's.
    create_plane(P_C, 12, 2);
    for (int x = 0; x < 12; x++) {
        write_surface_pixel(plane_surface(P_C), x, 0, grey(100 + (uint32_t)x));
        write_surface_pixel(plane_surface(P_C), x, 1, grey(50));
    }
    for (int x = 0; x < 9; x++)
        write_surface_pixel(plane_surface(P_A), x, 0, grey(10));
    ASSERT_EQ(blend_planes(P_A, P_A, P_C, {0, 0}, {0, 0}, {9, 0}, {9, 1}, 255, nullptr, BLEND_ADDITIVE), 1);
    for (int x = 0; x < 9; x++)
        EXPECT_EQ(read_surface_pixel(plane_surface(P_A), x, 0), x < 3 ? grey(10 + (109 + x) * 255 / 256) : grey(10))
            << x;
    // Positions at the ends of the integers clip to nothing without overflowing.
    EXPECT_EQ(blend_planes(P_A, P_A, P_B, {INT32_MIN, 0}, {0, 0}, {0, 0}, {INT32_MAX, 1}, 1, nullptr, 0), 1);
    EXPECT_EQ(blend_planes(P_A, P_A, P_B, {0, 0}, {INT32_MAX, 0}, {0, 0}, {5, 1}, 1, nullptr, 0), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(P_A), 3, 0), grey(10));
    // Several positions out at once: all three move by the largest overhang
    // (3 here, the second source's), and the size loses it once.
    for (int x = 0; x < 9; x++)
        write_surface_pixel(plane_surface(P_A), x, 0, grey(10));
    ASSERT_EQ(blend_planes(P_A, P_C, P_B, {-1, 0}, {0, 0}, {-3, 0}, {6, 1}, 0, nullptr, BLEND_MIX), 1);
    for (int x = 0; x < 9; x++)
        EXPECT_EQ(read_surface_pixel(plane_surface(P_A), x, 0), x >= 2 && x < 5 ? grey(101 + (uint32_t)x) : grey(10))
            << x;
    ASSERT_EQ(blend_planes(P_A, P_C, P_C, {0, -2}, {0, -1}, {0, -2}, {1, 3}, 0, nullptr, BLEND_MIX), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(P_A), 0, 0), grey(50));
    // Missing planes and a mask mode without a mask fail.
    EXPECT_EQ(blend_planes(P_A, 1999, P_B, {0, 0}, {0, 0}, {0, 0}, {1, 1}, 1, nullptr, 0), 0);
    EXPECT_EQ(blend_planes(P_A, P_A, P_B, {0, 0}, {0, 0}, {0, 0}, {1, 1}, 1, nullptr, BLEND_MASK), 0);
    free_mask_buffer(&mask);
    close_test_device();
}

// A source that is the destination at an overlapping place reads the pixels
// as they were before the blend: at every offset within three pixels, with
// the first, the second or both sources being the destination, every depth;
// checked against the same blend from a snapshot of the plane.
TEST(BlendPlanes, OverlappingSourcesReadThePlaneAsItWas)
{
    enum { W = 16, H = 12, BW = 7, BH = 5 };
    std::vector<ScreenFormatCase> formats(std::begin(SCREEN_FORMATS), std::end(SCREEN_FORMATS));
    formats.push_back({"rgb555", &FORMAT_RGB555});
    const Point at = {4, 3};
    for (const ScreenFormatCase &fc : formats) {
        open_test_device(fc.format);
        MaskBuffer mask;
        create_mask_buffer(&mask, W, H);
        for (int i = 0; i < W * H; i++)
            mask.bytes[i] = (uint8_t)(i % 5 == 0 ? 0 : i * 37);
        create_plane(P_A, W, H);
        create_plane(P_B, W, H);
        create_plane(P_C, W, H);
        Surface *plane = plane_surface(P_A), *snapshot = plane_surface(P_B), *expected = plane_surface(P_C);
        const size_t bytes = (size_t)plane->pitch * H;
        for (int vector : vector_levels()) {
            set_vector_level(vector);
            for (int mode : {BLEND_MIX, BLEND_MASK, BLEND_COLOUR_KEY, BLEND_ADDITIVE})
                for (int roles = 1; roles <= 3; roles++)
                    for (int dy = -3; dy <= 3; dy++)
                        for (int dx = -3; dx <= 3; dx++) {
                            fill_random_pixels(plane, (uint32_t)(dx * 31 + dy * 7 + roles * 101 + mode));
                            plane->colour_key = read_surface_pixel(plane, at.x + 1, at.y + 1);
                            memcpy(snapshot->pixels, plane->pixels, bytes);
                            memcpy(expected->pixels, plane->pixels, bytes);
                            snapshot->colour_key = plane->colour_key;
                            // roles: bit 1 the first source, bit 2 the second is the destination.
                            const Point src = {at.x + dx, at.y + dy};
                            ASSERT_EQ(blend_planes(P_C, P_B, P_B, at, src, src, {BW, BH}, 90, &mask, mode), 1);
                            ASSERT_EQ(blend_planes(P_A, roles & 1 ? P_A : P_B, roles & 2 ? P_A : P_B, at, src, src,
                                                   {BW, BH}, 90, &mask, mode),
                                      1);
                            ASSERT_EQ(memcmp(plane->pixels, expected->pixels, bytes), 0)
                                << fc.name << " mode " << mode << " roles " << roles << " offset " << dx << ","
                                << dy << " level " << vector;
                        }
        }
        free_mask_buffer(&mask);
        close_test_device();
    }
}

TEST(FillCoverage, PaintsNonZeroBytesAndClips)
{
    for (const ScreenFormatCase &fc : SCREEN_FORMATS) {
        open_test_device(fc.format);
        text_colours_top[3][0] = 10;   // blue
        text_colours_top[3][1] = 20;   // green
        text_colours_top[3][2] = 200;  // red
        uint32_t colour = colour_to_pixel(200u | (20u << 8) | (10u << 16));
        std::vector<uint8_t> bits(10 * 33);
        for (size_t i = 0; i < bits.size(); i++)
            bits[i] = (uint8_t)((i * 7) % 3);
        create_plane(P_DST, 800, 40);
        // At x = 795 with width 10 only five columns are painted; at 800 nothing.
        EXPECT_EQ(fill_coverage(P_DST, 3, 795, 0, 10, 2, 10, bits.data()), 1);
        Surface *s = plane_surface(P_DST);
        EXPECT_EQ(read_surface_pixel(s, 795, 0), bits[0] ? colour : 0u);
        EXPECT_EQ(read_surface_pixel(s, 796, 0), bits[1] ? colour : 0u);
        EXPECT_EQ(fill_coverage(P_DST, 3, 800, 0, 10, 2, 10, bits.data()), 0);
        EXPECT_EQ(fill_coverage(P_DST, 3, -10, 0, 10, 2, 10, bits.data()), 0);
        // Plain against vector on widths 1..33.
        for (int w = 1; w <= 33; w++) {
            Surface *out[2];
            for (int vector = 0; vector < 2; vector++) {
                graphics_device.mmx_usable = vector;
                create_plane(P_A + vector, 40, 10);
                fill_plane(P_A + vector, 0x00010203);
                ASSERT_EQ(fill_coverage(P_A + vector, 3, 2, -1, w, 10, 33, bits.data()), 1);
                out[vector] = plane_surface(P_A + vector);
            }
            for (int y = 0; y < 10; y++)
                ASSERT_EQ(memcmp(out[0]->pixels + y * out[0]->pitch, out[1]->pixels + y * out[1]->pitch,
                                 (size_t)40 * format_bytes_per_pixel(fc.format)),
                          0)
                    << fc.name << " width " << w;
        }
        close_test_device();
    }
}
