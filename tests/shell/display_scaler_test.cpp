// The display scaler's corners, source clips and point mappings.
#include <gtest/gtest.h>

#include "shell/display_scaler.h"

// Mode 0 fits the whole picture and leaves bars, mode 1 stretches it, and mode 2 fills the output
// and crops the source. For 1920 x 1080, mode 0 scales by 1.8 to 1440 pixels, from 240 to 1680.
// Mode 2 scales by 2.4, so 1080 / 2.4 = 450 source rows are visible, from 75 to 525.
TEST(DisplayScaler, CornersClipsAndMappedPoints)
{
    struct Point2 {
        int x, y;
    };
    struct Case {
        int mode, w, h;
        float left, top, right, bottom;  // corners 0 and 2
        Rect clip;
        // Points on the bars are not clamped: x = 100 lies 140 left of the picture's edge at 240,
        // and 140 / 1.8 is about 77.8, hence -78.
        Point2 client, logical;          // window_to_logical(client) == logical
        Point2 logical_in, client_out;   // logical_to_window(logical_in) == client_out
    } cases[] = {
        // The scales are single precision (1/800 and 1/600 as floats), so
        // 2.4 x 400 lands just under 960 and truncates to 959.
        {0, 800, 600, -0.5f, -0.5f, 799.5f, 599.5f, {0, 0, 800, 600}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {1, 800, 600, -0.5f, -0.5f, 799.5f, 599.5f, {0, 0, 800, 600}, {799, 599}, {799, 599}, {10, 10}, {9, 9}},
        {2, 800, 600, -0.5f, -0.5f, 799.5f, 599.5f, {0, 0, 800, 600}, {400, 300}, {400, 300}, {0, 0}, {0, 0}},
        {0, 1920, 1080, 240, 0, 1680, 1080, {0, 0, 800, 600}, {100, 540}, {-78, 299}, {400, 300}, {960, 540}},
        {1, 1920, 1080, 0, 0, 1920, 1080, {0, 0, 800, 600}, {960, 540}, {399, 299}, {400, 300}, {959, 540}},
        {2, 1920, 1080, 0, 0, 1920, 1080, {0, 75, 800, 525}, {960, 540}, {399, 299}, {400, 300}, {959, 539}},
        {0, 1280, 1024, 0, 32, 1280, 992, {0, 0, 800, 600}, {640, 20}, {399, -7}, {0, 0}, {0, 32}},
        {2, 1280, 1024, 0, 0, 1280, 1024, {25, 0, 775, 600}, {0, 512}, {25, 299}, {25, 0}, {0, 0}},
        {0, 640, 480, -0.5f, -0.5f, 639.5f, 479.5f, {0, 0, 800, 600}, {320, 240}, {400, 300}, {400, 300}, {319, 239}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(create_display_scaler(c.mode, c.w, c.h, c.w, c.h), 1);
        // Bound again in each pass, because the call above sets up the global scaler anew.
        const DisplayScaler &s = *display_scaler;
        std::string what = "mode " + std::to_string(c.mode) + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_FLOAT_EQ(s.corners[0].x, c.left) << what;
        EXPECT_FLOAT_EQ(s.corners[0].y, c.top) << what;
        EXPECT_FLOAT_EQ(s.corners[2].x, c.right) << what;
        EXPECT_FLOAT_EQ(s.corners[2].y, c.bottom) << what;
        // The corners run clockwise from the top left, so 1 and 3 combine the edges of 0 and 2.
        EXPECT_FLOAT_EQ(s.corners[1].x, c.right) << what;
        EXPECT_FLOAT_EQ(s.corners[1].y, c.top) << what;
        EXPECT_FLOAT_EQ(s.corners[3].x, c.left) << what;
        EXPECT_FLOAT_EQ(s.corners[3].y, c.bottom) << what;
        EXPECT_EQ(s.corners[0].z, 0.0f);
        EXPECT_EQ(s.source_clip.left, c.clip.left) << what;
        EXPECT_EQ(s.source_clip.top, c.clip.top) << what;
        EXPECT_EQ(s.source_clip.right, c.clip.right) << what;
        EXPECT_EQ(s.source_clip.bottom, c.clip.bottom) << what;
        int x = c.client.x, y = c.client.y;
        // Both mappings overwrite the coordinates in place, so x and y are loaded afresh before
        // the second one.
        window_to_logical(&x, &y);
        EXPECT_EQ(x, c.logical.x) << what;
        EXPECT_EQ(y, c.logical.y) << what;
        x = c.logical_in.x;
        y = c.logical_in.y;
        logical_to_window(&x, &y);
        EXPECT_EQ(x, c.client_out.x) << what;
        EXPECT_EQ(y, c.client_out.y) << what;
    }
    // The next test expects to run without a scaler.
    free_display_scaler();
}

TEST(DisplayScaler, RefusesAnOutputWithoutPixelsAndMapsNothingWithoutAScaler)
{
    // One zero side is enough for a refusal, and no scaler may exist afterwards.
    EXPECT_EQ(create_display_scaler(0, 0, 600, 800, 600), 0);
    EXPECT_EQ(create_display_scaler(0, 800, 0, 800, 600), 0);
    EXPECT_EQ(display_scaler, nullptr);
    // Two different numbers, so swapped coordinates would be noticed as well as changed ones.
    int x = 12, y = 34;
    window_to_logical(&x, &y);
    logical_to_window(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
}
