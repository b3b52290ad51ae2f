// The full-screen effects: the rule wipe (its vector path against the plain
// one on widths 1..33), rotation, slides, the wave, the zooms, the line
// jitter, and the nearest-pixel stretch they copy with; in 16, 24 and 32 bits.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/blend.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/plane_blt.h"
#include "platform/random.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

enum { ONE = 1, A = 9, B = 10, SCRATCH = 2040 };

class FullScreenEffects : public testing::TestWithParam<ScreenFormatCase> {
protected:
    void SetUp() override
    {
        open_test_device(GetParam().format);
        for (int p : {ONE, A, B, SCRATCH})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        fill_random_pixels(plane_surface(A), 1);
        fill_random_pixels(plane_surface(B), 2);
    }
    void TearDown() override
    {
        free_mask_buffer(&mask);
        close_test_device();
    }
    uint32_t at(int plane, int x, int y) { return read_surface_pixel(plane_surface(plane), x, y); }
    void make_mask(int w, int h, uint32_t seed)
    {
        free_mask_buffer(&mask);
        ASSERT_EQ(create_mask_buffer(&mask, w, h), 1);
        for (int i = 0; i < w * h; i++) {
            seed = seed * 1103515245u + 12345u;
            mask.bytes[i] = (uint8_t)(seed >> 16);
        }
    }
    MaskBuffer mask{};
};

TEST_P(FullScreenEffects, RuleWipeTakesEachPixelByItsMaskByte)
{
    make_mask(800, 600, 7);
    for (int above : {0, 1})
        for (int threshold : {0, 1, 128, 254, 255}) {
            ASSERT_EQ(draw_rule_wipe(&mask, A, B, threshold, above), 1);
            for (int y = 0; y < 600; y += 37)
                for (int x = 0; x < 800; x += 3) {
                    int m = mask.bytes[y * 800 + x];
                    int first = above ? m > threshold : m < threshold;
                    ASSERT_EQ(at(ONE, x, y), at(first ? A : B, x, y)) << threshold << " " << above;
                }
        }
    // Threshold 0 below: the second picture everywhere.
    ASSERT_EQ(draw_rule_wipe(&mask, A, B, 0, 0), 1);
    EXPECT_EQ(at(ONE, 17, 17), at(B, 17, 17));
    // A missing or smaller mask is refused and draws nothing.
    fill_plane(ONE, 0);
    EXPECT_EQ(draw_rule_wipe(nullptr, A, B, 10, 0), 0);
    make_mask(800, 599, 7);
    EXPECT_EQ(draw_rule_wipe(&mask, A, B, 10, 0), 0);
    EXPECT_EQ(at(ONE, 5, 5), 0u);
}

TEST_P(FullScreenEffects, RuleWipeVectorRowsGiveThePlainPixels)
{
    for (int w = 1; w <= 33; w++) {
        for (int p : {ONE, A, B})
            ASSERT_EQ(create_plane(p, w, 3), 1);
        fill_random_pixels(plane_surface(A), (uint32_t)w);
        fill_random_pixels(plane_surface(B), (uint32_t)w + 100);
        make_mask(w, 3, (uint32_t)w);
        for (int above : {0, 1}) {
            std::vector<uint32_t> plain;
            for (int level : vector_levels()) {
                set_vector_level(level);
                ASSERT_EQ(draw_rule_wipe(&mask, A, B, 100, above), 1);
                std::vector<uint32_t> got;
                for (int y = 0; y < 3; y++)
                    for (int x = 0; x < w; x++)
                        got.push_back(at(ONE, x, y));
                if (level == 0)
                    plain = got;
                else
                    ASSERT_EQ(got, plain) << "width " << w << " level " << level;
            }
        }
    }
    set_vector_level(1);
}

TEST_P(FullScreenEffects, RotationTurnsAboutTheCentreInFixedPoint)
{
    // Angle 0 copies.
    ASSERT_EQ(rotate_plane(SCRATCH, A, 0, 0), 1);
    EXPECT_EQ(at(SCRATCH, 0, 0), at(A, 0, 0));
    EXPECT_EQ(at(SCRATCH, 799, 599), at(A, 799, 599));
    // 90 degrees without wrap: c = 0, s = 1024; outside the turned picture black.
    ASSERT_EQ(rotate_plane(SCRATCH, A, 90, 0), 1);
    for (auto [x, y] : {std::pair{400, 300}, std::pair{450, 310}, std::pair{300, 100}}) {
        int dx = x - 400, dy = y - 300;
        int sx = 400 + ((0 * dx - 1024 * dy) >> 10), sy = 300 + ((1024 * dx + 0 * dy) >> 10);
        EXPECT_EQ(at(SCRATCH, x, y), at(A, sx, sy)) << x << "," << y;
    }
    EXPECT_EQ(at(SCRATCH, 0, 0), 0u);  // source (700, -100) lies outside
    // With wrap the outside comes from the other side once.
    ASSERT_EQ(rotate_plane(SCRATCH, A, 90, 1), 1);
    EXPECT_EQ(at(SCRATCH, 0, 0), at(A, 700, 500));
    // An odd angle uses the truncated factors.
    ASSERT_EQ(rotate_plane(SCRATCH, A, 30, 0), 1);
    int c = (int)(1024 * cos(30 * 0.017453292519943295)), s = (int)(1024 * sin(30 * 0.017453292519943295));
    int dx = 123 - 400, dy = 456 - 300;
    EXPECT_EQ(at(SCRATCH, 123, 456), at(A, 400 + ((c * dx - s * dy) >> 10), 300 + ((s * dx + c * dy) >> 10)));
    // Planes of other sizes are refused.
    ASSERT_EQ(create_plane(SCRATCH, 100, 100), 1);
    EXPECT_EQ(rotate_plane(SCRATCH, A, 10, 0), 0);
}

TEST_P(FullScreenEffects, SlidesPushTheOutgoingPictureOut)
{
    ASSERT_EQ(draw_slide_horizontal(0, A, B), 1);
    EXPECT_EQ(at(ONE, 0, 0), at(B, 0, 0));
    EXPECT_EQ(at(ONE, 799, 599), at(B, 799, 599));
    ASSERT_EQ(draw_slide_horizontal(800, A, B), 1);
    EXPECT_EQ(at(ONE, 0, 0), at(A, 0, 0));
    EXPECT_EQ(at(ONE, 799, 599), at(A, 799, 599));
    ASSERT_EQ(draw_slide_horizontal(300, A, B), 1);
    EXPECT_EQ(at(ONE, 0, 7), at(B, 300, 7));
    EXPECT_EQ(at(ONE, 499, 7), at(B, 799, 7));
    EXPECT_EQ(at(ONE, 500, 7), at(A, 0, 7));
    ASSERT_EQ(draw_slide_vertical(100, A, B), 1);
    EXPECT_EQ(at(ONE, 3, 0), at(B, 3, 100));
    EXPECT_EQ(at(ONE, 3, 500), at(A, 3, 0));
    // An offset past the plane shows the incoming picture whole.
    ASSERT_EQ(draw_slide_vertical(900, A, B), 1);
    EXPECT_EQ(at(ONE, 3, 599), at(A, 3, 599));
}

TEST_P(FullScreenEffects, WaveCropsAndStretchesEachRow)
{
    ASSERT_EQ(draw_wave(ONE, A, 0, 0, 17), 1);
    for (int y : {0, 299, 599})
        EXPECT_EQ(at(ONE, 400, y), at(A, 400, y));
    int amplitude = 40, phase = 7;
    ASSERT_EQ(draw_wave(ONE, A, 0, amplitude, phase), 1);
    for (int y : {0, 13, 150, 451}) {
        int r = (int)(sin((phase + y) * (12.566370614359172 / 600)) * amplitude) % 800;
        int from = r > 0 ? r : 0, width = 800 - (r < 0 ? -r : r);
        EXPECT_EQ(at(ONE, 0, y), at(A, from, y)) << y;
        EXPECT_EQ(at(ONE, 799, y), at(A, from + (int)((int64_t)799 * width / 800), y)) << y;
    }
    ASSERT_EQ(draw_wave(ONE, A, 1, amplitude, phase), 1);
    int r = (int)(sin((phase + 100) * (12.566370614359172 / 800)) * amplitude) % 600;
    EXPECT_EQ(at(ONE, 100, 0), at(A, 100, r > 0 ? r : 0));
}

TEST_P(FullScreenEffects, ZoomFadeAndZoomRuleAtTheirEnds)
{
    // Step 32: the whole picture over the base at alpha 255.
    ASSERT_EQ(draw_zoom_fade(A, B, 32), 1);
    ASSERT_EQ(create_plane(2001, 800, 600), 1);
    mix_planes(2001, B, A, 255);
    EXPECT_EQ(at(ONE, 10, 10), at(2001, 10, 10));
    // Step 0: an empty inset, the base alone and the copy's failure.
    EXPECT_EQ(draw_zoom_fade(A, B, 0), 0);
    EXPECT_EQ(at(ONE, 10, 10), at(B, 10, 10));
    // Step 16 grows from the centre: the inset (192, 150) .. (608, 450),
    // everything outside faded toward black.
    ASSERT_EQ(draw_zoom_fade(A, B, 16), 1);
    fill_plane(2001, 0);
    blend_planes(2001, B, 2001, {0, 0}, {0, 0}, {0, 0}, {800, 600}, 128, nullptr, BLEND_MIX);
    EXPECT_EQ(at(ONE, 5, 5), at(2001, 5, 5));
    // The zoom through a rule mask, at its end, is the zoomed picture.
    make_mask(800, 600, 3);
    ASSERT_EQ(draw_zoom_rule(A, B, 32, &mask, 0), 1);
    EXPECT_EQ(at(ONE, 321, 123), at(A, 321, 123));
    EXPECT_EQ(draw_zoom_rule(A, B, 0, &mask, 0), 0);
    EXPECT_EQ(at(ONE, 321, 123), at(B, 321, 123));
    EXPECT_EQ(draw_zoom_rule(A, B, 5, nullptr, 0), 0);
}

TEST_P(FullScreenEffects, LineJitterShiftsRowsWithinItsRange)
{
    seed_random(5);
    // Alpha 255: the mix alone, no shift.
    ASSERT_EQ(draw_line_jitter(255, ONE, A, B), 1);
    ASSERT_EQ(create_plane(2001, 800, 600), 1);
    mix_planes(2001, B, A, 255);
    EXPECT_EQ(at(ONE, 0, 9), at(2001, 0, 9));
    EXPECT_EQ(at(ONE, 799, 599), at(2001, 799, 599));
    // Alpha 128 in place: each row moved by -64..63 (found by matching it).
    blt_plane_whole(ONE, A);
    ASSERT_EQ(draw_line_jitter(128, ONE, ONE, ONE), 1);
    mix_planes(2001, A, A, 128);
    for (int y = 0; y < 600; y += 50) {
        int found = 0;
        for (int r = -64; r <= 63 && !found; r++) {
            int ok = 1;
            for (int x = 100; x < 700 && ok; x += 7)
                ok = at(ONE, x, y) == at(2001, x - r, y);
            found = ok;
        }
        EXPECT_TRUE(found) << "row " << y;
    }
    // Alpha 0 draws nothing.
    fill_plane(ONE, 0);
    EXPECT_EQ(draw_line_jitter(0, ONE, A, B), 1);
    EXPECT_EQ(at(ONE, 1, 1), 0u);
}

TEST_P(FullScreenEffects, StretchCopiesNearestPixelsAndRefusesOutsideRectangles)
{
    Rect src = {10, 20, 13, 22}, dst = {0, 0, 7, 5};
    ASSERT_EQ(blt_plane(ONE, &dst, A, &src), 1);
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(at(ONE, i, j), at(A, 10 + i * 3 / 7, 20 + j * 2 / 5)) << i << "," << j;
    // Within one plane the source is read before it is written.
    Rect wide = {0, 0, 400, 1}, whole_row = {0, 0, 800, 1};
    std::vector<uint32_t> row;
    for (int x = 0; x < 400; x++)
        row.push_back(at(A, x, 0));
    ASSERT_EQ(blt_plane(A, &whole_row, A, &wide), 1);
    for (int x = 0; x < 800; x += 13)
        EXPECT_EQ(at(A, x, 0), row[(size_t)x / 2]);
    Rect outside = {790, 0, 801, 10};
    EXPECT_EQ(blt_plane(ONE, &dst, A, &outside), 0);
    Rect empty = {5, 5, 5, 9};
    EXPECT_EQ(blt_plane(ONE, &dst, A, &empty), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, FullScreenEffects, testing::ValuesIn(SCREEN_FORMATS),
                         [](const testing::TestParamInfo<ScreenFormatCase> &info) { return info.param.name; });

}  // namespace
