// The screen transition routines: every pixel routine against a per-pixel
// statement of its pattern, on the 800 x 600 screen and on an odd size, in
// the three screen formats; the rectangle and blend routines at the steps
// that show their shape; the mosaic; refused planes.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/blend.h"
#include "graphics/transition_routines.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

enum { DST = 1, NEW = 9, OLD = 10 };

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Which pixels show the new picture at step s on a w x h plane.
typedef std::function<bool(int x, int y, int w, int h, int s)> Pattern;

bool band_rows(int y, int h, int s)
{
    return y % 16 < s && (y < 16 * (h / 16) || y % 16 < h % 16);
}

bool cascade(int i, int extent, int s)
{
    int n = extent / 16, k = i / 16;
    if (k < n)
        return i % 16 < clamp(s - k, 0, 16);
    return i - 16 * n < clamp(s - n - 1, 0, extent % 16);
}

// The dissolve's pixels per phase and row class: {stride, count per stride, offset}.
bool dissolve(int x, int y, int s)
{
    int p = s <= 16 ? (s - 1) / 2 : 7;
    struct Rule {
        int stride, count, offset;
    };
    static const Rule none = {1, 0, 0};
    static const Rule table[8][4] = {
        {none, none, none, none},
        {{4, 1, 0}, none, {4, 1, 2}, none},
        {{2, 1, 0}, {4, 1, 0}, {2, 1, 0}, {4, 1, 0}},
        {{2, 1, 0}, {2, 1, 1}, {2, 1, 0}, {2, 1, 3}},
        {{4, 3, 0}, {2, 1, 1}, {4, 3, 0}, {2, 1, 1}},
        {{4, 3, 0}, {4, 3, 1}, {4, 3, 0}, {4, 3, 1}},
        {{1, 1, 0}, {4, 3, 1}, {1, 1, 0}, {4, 3, 1}},
        {{1, 1, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}},
    };
    const Rule &r = table[p][y % 4];
    return x >= r.offset && (x - r.offset) % r.stride < r.count;
}

struct PixelCase {
    int type;
    Pattern shows_new;
};

const PixelCase pixel_cases[] = {
    {1, [](int, int y, int, int h, int s) { return band_rows(y, h, s); }},
    {2, [](int, int y, int, int h, int s) { return band_rows(h - 1 - y, h, s); }},
    {3, [](int x, int, int w, int, int s) { return x < 16 * (w / 16) && x % 16 < s; }},
    {4, [](int x, int, int w, int, int s) { return w - 1 - x < 16 * (w / 16) && (w - 1 - x) % 16 < s; }},
    {7, [](int, int y, int, int h, int s) {
         return (y % 2 == 0 && y / 2 < s) || ((h - 1 - y) % 2 == 0 && (h - 1 - y) / 2 < s);
     }},
    {8, [](int x, int y, int, int, int s) { return dissolve(x, y, s); }},
    {9, [](int x, int y, int, int, int s) { return (x + y % 16) % 16 < s; }},
    {11, [](int, int y, int, int h, int s) { return cascade(y, h, s); }},
    {12, [](int, int y, int, int h, int s) { return cascade(h - 1 - y, h, s); }},
    {13, [](int x, int, int w, int, int s) { return x < 16 * (w / 16) && x % 16 < clamp(s - x / 16, 0, 16); }},
    {14, [](int x, int, int w, int, int s) {
         int r = w - 1 - x;
         return r < 16 * (w / 16) && r % 16 < clamp(s - r / 16, 0, 16);
     }},
    {16, [](int x, int, int w, int, int s) {
         return (x % 2 == 0 && x / 2 < s) || ((w - 1 - x) % 2 == 0 && (w - 1 - x) / 2 < s);
     }},
};

class TransitionRoutines : public testing::TestWithParam<ScreenFormatCase> {
protected:
    void SetUp() override { open_test_device(GetParam().format); }
    void TearDown() override { close_test_device(); }

    void make_planes(int w, int h)
    {
        for (int p : {DST, NEW, OLD})
            ASSERT_EQ(create_plane(p, w, h), 1);
        fill_random_pixels(plane_surface(NEW), 11);
        fill_random_pixels(plane_surface(OLD), 22);
        fill_random_pixels(plane_surface(DST), 33);
    }
    uint32_t at(int plane, int x, int y) { return read_surface_pixel(plane_surface(plane), x, y); }

    // The first pixel where dst does not show new or old as the pattern says.
    ::testing::AssertionResult follows(const Pattern &shows_new, int s)
    {
        Surface *d = plane_surface(DST);
        for (int y = 0; y < d->height; y++)
            for (int x = 0; x < d->width; x++) {
                int from = shows_new(x, y, d->width, d->height, s) ? NEW : OLD;
                if (at(DST, x, y) != at(from, x, y))
                    return ::testing::AssertionFailure()
                           << "step " << s << " pixel (" << x << ", " << y << ") should be "
                           << (from == NEW ? "new" : "old");
            }
        return ::testing::AssertionSuccess();
    }
    // Fills a plane with one colour 0x00BBGGRR.
    void fill(int plane, uint32_t colour) { fill_plane(plane, colour); }
};

TEST_P(TransitionRoutines, PixelRoutinesFollowTheirPatternsAtEverySize)
{
    for (Size size : {Size{800, 600}, Size{37, 21}}) {
        make_planes(size.width, size.height);
        for (const PixelCase &c : pixel_cases) {
            int limit = transition_step_limits[c.type];
            for (int s : {0, 1, 3, 5, 8, 14, 15, limit / 2, limit - 1, limit, limit + 7}) {
                ASSERT_EQ(transition_routines[c.type](DST, NEW, OLD, s), 1) << "type " << c.type;
                ASSERT_TRUE(follows(c.shows_new, s > limit ? limit : s)) << "type " << c.type << " size "
                                                                         << size.width;
            }
        }
    }
}

TEST_P(TransitionRoutines, EdgeCasesOfTheScreenSize)
{
    make_planes(800, 600);
    // Blinds from the top at 15: rows 0..14 of each band and all 8 of the last.
    transition_routines[1](DST, NEW, OLD, 15);
    EXPECT_EQ(at(DST, 5, 14), at(NEW, 5, 14));
    EXPECT_EQ(at(DST, 5, 15), at(OLD, 5, 15));
    EXPECT_EQ(at(DST, 5, 599), at(NEW, 5, 599));
    // Cascade from the top at 40: band 36 shows 4 rows, the partial band 2.
    transition_routines[11](DST, NEW, OLD, 40);
    EXPECT_EQ(at(DST, 0, 579), at(NEW, 0, 579));
    EXPECT_EQ(at(DST, 0, 580), at(OLD, 0, 580));
    EXPECT_EQ(at(DST, 0, 593), at(NEW, 0, 593));
    EXPECT_EQ(at(DST, 0, 594), at(OLD, 0, 594));
    // Staircase at 10, row 7: 0..2, then 9..18, ..., the last band up to 799.
    transition_routines[9](DST, NEW, OLD, 10);
    for (int x : {0, 2, 9, 18, 25, 34, 793, 799})
        EXPECT_EQ(at(DST, x, 7), at(NEW, x, 7)) << x;
    for (int x : {3, 8, 19, 24, 792})
        EXPECT_EQ(at(DST, x, 7), at(OLD, x, 7)) << x;
    // The dissolve: 6 of every 16 pixels at step 5, 2 at step 3.
    for (auto [s, n] : {std::pair{5, 6}, std::pair{3, 2}}) {
        transition_routines[8](DST, NEW, OLD, s);
        int count = 0;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                count += at(DST, x, y) == at(NEW, x, y);
        EXPECT_EQ(count, n) << s;
    }
    // Phase 7 leaves the first pixel of rows 1 and 3 old.
    transition_routines[8](DST, NEW, OLD, 16);
    EXPECT_EQ(at(DST, 0, 1), at(OLD, 0, 1));
    EXPECT_EQ(at(DST, 1, 1), at(NEW, 1, 1));
}

TEST_P(TransitionRoutines, BoxZoomScalesTheNewPictureIntoAGrowingBox)
{
    make_planes(800, 600);
    // At step 0 the box is empty: the old picture, and the copy's failure.
    EXPECT_EQ(transition_routines[5](DST, NEW, OLD, 0), 0);
    EXPECT_EQ(at(DST, 400, 300), at(OLD, 400, 300));
    // At step 16 the box is (192, 150) .. (608, 450), the picture halved.
    uint32_t outside = at(DST, 10, 10);
    EXPECT_EQ(transition_routines[5](DST, NEW, OLD, 16), 1);
    EXPECT_EQ(at(DST, 10, 10), outside);
    EXPECT_EQ(at(DST, 192, 150), at(NEW, 0, 0));
    EXPECT_EQ(at(DST, 193, 151), at(NEW, 1, 2));
    EXPECT_EQ(at(DST, 607, 449), at(NEW, 798, 598));
    EXPECT_EQ(at(DST, 608, 449), at(OLD, 608, 449));
    // At 32 the whole new picture.
    EXPECT_EQ(transition_routines[5](DST, NEW, OLD, 40), 1);
    EXPECT_EQ(at(DST, 799, 599), at(NEW, 799, 599));
}

TEST_P(TransitionRoutines, TileFadeAndSoftWipesBlendTowardTheOldPicture)
{
    make_planes(800, 600);
    fill(NEW, 0x00C86400);  // blue 200, green 100, red 0
    fill(OLD, 0x00000000);
    // Tile (1, 2) at step 5 holds a square of side 8 at alpha 256 - 51.
    ASSERT_EQ(transition_routines[6](DST, NEW, OLD, 5), 1);
    uint32_t expect = 0;
    {
        ASSERT_EQ(create_plane(2000, 1, 1), 1);
        ASSERT_EQ(create_plane(2001, 1, 1), 1);
        fill(2000, 0x00C86400);
        fill(2001, 0);
        blend_planes(2000, 2000, 2001, {0, 0}, {0, 0}, {0, 0}, {1, 1}, 205, nullptr, BLEND_MIX);
        expect = at(2000, 0, 0);
    }
    EXPECT_EQ(at(DST, 40 + 7, 80 + 7), expect);
    EXPECT_EQ(at(DST, 40 + 8, 80), at(OLD, 48, 80));
    // The soft wipe down at 100: rows 0..100 new (row 100 at alpha 0),
    // row 101 at alpha 20, row 111 at 200, row 112 old.
    fill_random_pixels(plane_surface(OLD), 5);
    ASSERT_EQ(transition_routines[17](DST, NEW, OLD, 100), 1);
    EXPECT_EQ(at(DST, 3, 99), at(NEW, 3, 99));
    EXPECT_EQ(at(DST, 3, 100), at(NEW, 3, 100));
    EXPECT_NE(at(DST, 3, 101), at(NEW, 3, 101));
    EXPECT_EQ(at(DST, 3, 112), at(OLD, 3, 112));
    // The wipe left at 50: columns 750..799 new (750 also at alpha 0), 749
    // at alpha 20 up to 739 at 220, 738 old.
    ASSERT_EQ(transition_routines[20](DST, NEW, OLD, 50), 1);
    EXPECT_EQ(at(DST, 750, 9), at(NEW, 750, 9));
    EXPECT_NE(at(DST, 749, 9), at(NEW, 749, 9));
    EXPECT_NE(at(DST, 739, 9), at(OLD, 739, 9));
    EXPECT_EQ(at(DST, 738, 9), at(OLD, 738, 9));
    // Step 0 of the wipe up blends the bottom 11 rows only.
    ASSERT_EQ(transition_routines[18](DST, NEW, OLD, 0), 1);
    EXPECT_EQ(at(DST, 0, 588), at(OLD, 0, 588));
    EXPECT_NE(at(DST, 0, 599), at(OLD, 0, 599));
}

TEST_P(TransitionRoutines, QuadrantsAndCheckerboardCopyTheirRectangles)
{
    make_planes(800, 600);
    // Quadrants at 128: the top-left keeps rows 0..43, the top-right 784..799.
    ASSERT_EQ(transition_routines[10](DST, NEW, OLD, 128), 1);
    EXPECT_EQ(at(DST, 10, 43), at(OLD, 10, 43));
    EXPECT_EQ(at(DST, 10, 44), at(NEW, 10, 44));
    EXPECT_EQ(at(DST, 784, 10), at(OLD, 784, 10));
    EXPECT_EQ(at(DST, 783, 10), at(NEW, 783, 10));
    EXPECT_EQ(at(DST, 15, 400), at(OLD, 15, 400));
    EXPECT_EQ(at(DST, 16, 400), at(NEW, 16, 400));
    EXPECT_EQ(at(DST, 500, 555), at(NEW, 500, 555));
    EXPECT_EQ(at(DST, 500, 556), at(OLD, 500, 556));
    // Checkerboard: at 30 the even tiles show their bottom 30 rows; at 90 the
    // odd ones also their top 30.
    ASSERT_EQ(transition_routines[15](DST, NEW, OLD, 30), 1);
    EXPECT_EQ(at(DST, 5, 29), at(OLD, 5, 29));
    EXPECT_EQ(at(DST, 5, 30), at(NEW, 5, 30));
    EXPECT_EQ(at(DST, 85, 59), at(OLD, 85, 59));
    ASSERT_EQ(transition_routines[15](DST, NEW, OLD, 90), 1);
    EXPECT_EQ(at(DST, 85, 29), at(NEW, 85, 29));
    EXPECT_EQ(at(DST, 85, 30), at(OLD, 85, 30));
    EXPECT_EQ(at(DST, 5, 0), at(NEW, 5, 0));
}

TEST_P(TransitionRoutines, MosaicFillsBlocksFromTheirTopLeftPixel)
{
    make_planes(800, 600);
    EXPECT_EQ(draw_mosaic(DST, NEW, OLD, 0), 1);
    EXPECT_EQ(at(DST, 123, 456), at(OLD, 123, 456));
    EXPECT_EQ(draw_mosaic(DST, NEW, OLD, 18), 1);
    EXPECT_EQ(at(DST, 123, 456), at(NEW, 123, 456));
    // Step 8: 17 x 13 blocks of 48, the last ones cut at 800 and 600.
    EXPECT_EQ(draw_mosaic(DST, NEW, OLD, 8), 1);
    EXPECT_EQ(at(DST, 95, 47), at(NEW, 48, 0));
    EXPECT_EQ(at(DST, 799, 599), at(NEW, 768, 576));
    EXPECT_EQ(at(DST, 767, 575), at(NEW, 720, 528));
    // Step 1: blocks of 12.
    EXPECT_EQ(draw_mosaic(DST, NEW, OLD, 1), 1);
    EXPECT_EQ(at(DST, 23, 11), at(NEW, 12, 0));
}

TEST_P(TransitionRoutines, MissingOrMismatchedPlanesAreRefused)
{
    make_planes(800, 600);
    release_plane(NEW);
    for (int t = 1; t < TRANSITION_ROUTINE_COUNT; t++)
        EXPECT_EQ(transition_routines[t](DST, NEW, OLD, 3), 0) << "type " << t;
    // A new picture of another size is refused by the pixel routines.
    ASSERT_EQ(create_plane(NEW, 400, 600), 1);
    for (const PixelCase &c : pixel_cases)
        EXPECT_EQ(transition_routines[c.type](DST, NEW, OLD, 3), 0) << "type " << c.type;
    // Routine 5 fell back to the old picture; the pixel routines drew nothing.
    EXPECT_EQ(at(DST, 1, 1), at(OLD, 1, 1));
    // Without the old plane the pixel routines draw over what dst holds.
    release_plane(NEW);
    ASSERT_EQ(create_plane(NEW, 800, 600), 1);
    fill_random_pixels(plane_surface(NEW), 9);
    fill_random_pixels(plane_surface(DST), 8);
    uint32_t kept = at(DST, 0, 20);
    release_plane(OLD);
    EXPECT_EQ(transition_routines[1](DST, NEW, OLD, 2), 1);
    EXPECT_EQ(at(DST, 0, 20), kept);
    EXPECT_EQ(at(DST, 0, 17), at(NEW, 0, 17));
}

INSTANTIATE_TEST_SUITE_P(Formats, TransitionRoutines, testing::ValuesIn(SCREEN_FORMATS),
                         [](const testing::TestParamInfo<ScreenFormatCase> &info) { return info.param.name; });

}  // namespace
