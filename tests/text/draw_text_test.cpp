// The glyph rasteriser on a device without presentation, with the fake glyph
// backend (a full-ink box per glyph, descent H / 6).
#include "tests/text/text_fixture.h"

#include "graphics/device.h"
#include "graphics/planes.h"
#include "text/draw_text.h"

// Each test draws into plane 3 of a device that has no window, then checks both results of a draw:
// the pixels on the plane and the coverage bytes in alpha.
class DrawTextTest : public TextTest {
protected:
    // One byte per plane pixel, at y * 800 + x. It starts at zero, and tests clear it between
    // draws where old ink would spoil a check.
    std::vector<uint8_t> alpha = std::vector<uint8_t>(800 * 200);
    void SetUp() override
    {
        TextTest::SetUp();
        // A failed outline sets this global to 0, so it has to be set again for each test.
        smooth_text_enabled = 1;
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        ASSERT_EQ(create_plane(3, 800, 200), 1);
        create_glyph_cache(12, 24, "FakeMing");
    }
    void TearDown() override
    {
        release_device();
        TextTest::TearDown();
    }
    uint8_t a(int x, int y) const { return alpha[(size_t)y * 800 + x]; }
    static uint32_t pixel(int x, int y) { return read_surface_pixel(plane_surface(3), x, y) & 0xFFFFFF; }
    // The first table byte goes lowest and the fourth is ignored: {1, 2, 3, 0} gives 0x030201,
    // which compares with what pixel() returns.
    static uint32_t rgb(const uint8_t c[4]) { return (uint32_t)c[2] << 16 | c[1] << 8 | c[0]; }
    int draw(const char *text, int x = 10, int y = 20, int colour = 15, const uint8_t *colours = nullptr)
    {
        return draw_text(3, colour, x, y, 12, 24, "FakeMing", text, alpha.data(), colours);
    }
};

TEST_F(DrawTextTest, GlyphsGoToCoverageAndGradient)
{
    EXPECT_EQ(draw(""), 24) << "an empty text is one cell high";
    for (uint8_t v : alpha)
        ASSERT_EQ(v, 0);

    // The fake glyph of a double-byte character: 22 x 19 from (1, 19) above the
    // baseline; the cell's descent is 4, so the box starts one row down.
    EXPECT_EQ(draw(ZH "a", 10, 20, 3), 24);
    // Drawn at (10, 20), the box covers columns 11 to 32 and rows 21 to 39, so these four checks
    // sit just inside and just outside its edges.
    EXPECT_EQ(a(11, 21), 255);
    EXPECT_EQ(a(32, 39), 255);
    EXPECT_EQ(a(33, 21), 0);
    EXPECT_EQ(a(11, 40), 0);
    EXPECT_EQ(a(35, 21), 255) << "the single byte at x + 2 cells";
    EXPECT_EQ(pixel(11, 21), rgb(text_colours_top[3]));
    uint32_t last = pixel(11, 39);
    EXPECT_GT(last & 0xFF, 240u) << "the gradient runs over the glyph's own box";
    EXPECT_GT((last >> 8) & 0xFF, 240u);

    const uint8_t colours[2] = {8, 8};
    memset(alpha.data(), 0, alpha.size());
    draw(ZH, 100, 20, 3, colours);
    EXPECT_EQ(pixel(101, 30), rgb(text_colours_top[8])) << "the colour array wins";
}

TEST_F(DrawTextTest, LoneLeadByteIsOneCell)
{
    draw("a\xA4", 0, 0);
    // The lead byte's cell starts at 12 and its ink at 13. Drawn as a double-byte character it
    // would also cover column 23.
    EXPECT_EQ(a(13, 5), 255);
    EXPECT_EQ(a(23, 5), 0) << "one cell wide, not two";
}

TEST_F(DrawTextTest, ClippedOnBothAxes)
{
    draw(ZH, -5, 0);
    // The box spans columns -4 to 17. Unclipped, its negative columns would land at 796 to 799 of
    // the row above.
    EXPECT_EQ(a(0, 5), 255);
    for (int y = 0; y < 30; y++)
        EXPECT_EQ(a(799, y), 0) << "no wrap onto the previous row at row " << y;
    draw(ZH, 790, 190);
    // Only columns 791 to 799 of the box fit. Ink running on past row 191 would show up at the
    // start of row 192.
    EXPECT_EQ(a(799, 191), 255);
    EXPECT_EQ(a(0, 191), 0);
    EXPECT_EQ(pixel(0, 192), 0u);
}

TEST_F(DrawTextTest, OutlineRingsTheGlyphExceptUnderscore)
{
    config_values.values[CONFIG_FONT_EDGE] = 1;
    draw(ZH "_", 10, 20, 15);
    EXPECT_EQ(a(10, 21), 255) << "dilated one pixel left of the box";
    EXPECT_EQ(pixel(10, 21), rgb(text_colours_edge[15]));
    EXPECT_EQ(pixel(20, 30), rgb(text_colours_top[15]));
    // The ring of the first glyph ends at column 33 and the underscore's box starts at 35, so ink
    // at 34 could only come from a ring around the underscore.
    EXPECT_EQ(a(34, 21), 0) << "the underscore's box has no ring";
    EXPECT_EQ(a(35, 21), 255);
}

TEST_F(DrawTextTest, BuiltInPunctuationAndTheCache)
{
    EXPECT_NE(builtin_glyph(0xA1AD, 12, 24), nullptr);
    EXPECT_EQ(builtin_glyph(0xA1AD, 10, 20), nullptr);
    draw("\xA1\xAD");
    EXPECT_EQ(platform_glyph_render_count(), 0) << "built-in at 12 x 24";
    EXPECT_EQ(has_cached_glyph("FakeMing", 12, 24, 0xA1AD), 0);
    draw_text(3, 15, 0, 100, 10, 20, "FakeMing", "\xA1\xAD", alpha.data(), nullptr);
    EXPECT_EQ(platform_glyph_render_count(), 1) << "other sizes go through the font";

    reset_platform_glyph_render_count();
    // Three characters, two of them distinct, and then a repeat: two renders. The first draw at 14
    // x 28 below adds the third.
    draw(ZH WEN ZH);
    draw(ZH);
    EXPECT_EQ(platform_glyph_render_count(), 2) << "each cached glyph is rendered once";
    create_glyph_cache(14, 28, "FakeMing");
    draw_text(3, 15, 0, 100, 14, 28, "FakeMing", ZH, alpha.data(), nullptr);
    draw_text(3, 15, 0, 100, 14, 28, "FakeMing", ZH, alpha.data(), nullptr);
    EXPECT_EQ(platform_glyph_render_count(), 3) << "both cache sizes are reachable";

    // Every built-in image is drawn with ink inside its two cells.
    for (unsigned code : {0xA1ADu, 0xA1A8u, 0xA249u, 0xA243u, 0xA1AFu, 0xA16Cu})
        for (int s : {8, 12, 14, 16}) {
            // The image is a square of 2 * s by 2 * s bytes, so 576 bytes at s = 12.
            const uint8_t *b = builtin_glyph(code, s, 2 * s);
            int ink = 0, most = 0;
            for (int i = 0; i < 2 * s * 2 * s; i++) {
                ink += b[i] != 0;
                most = std::max(most, (int)b[i]);
            }
            EXPECT_GT(ink, s) << std::hex << code << " at " << s;
            EXPECT_LE(most, 63);
        }
}

TEST_F(DrawTextTest, OutlineFailureFallsBackToPlainForGood)
{
    // The literal is split because "b" would otherwise be read as part of the hex escape. The
    // cells start at 10, 22 and 46, which puts the ink of "b" at column 47.
    int h = draw("a\xFA\x40" "b", 10, 20, 15);
    EXPECT_EQ(h, 24);
    EXPECT_EQ(smooth_text_enabled, 0);
    EXPECT_EQ(a(11, 21), 255) << "the glyph before the failure is smooth";
    EXPECT_EQ(a(47, 21), 0) << "the rest is plain: no coverage";
    EXPECT_EQ(pixel(47, 21), plain_text_colours[15] & 0xFFFFFF);
    memset(alpha.data(), 0, alpha.size());
    draw(ZH, 200, 20);
    EXPECT_EQ(a(201, 21), 0) << "later calls stay plain";
    EXPECT_NE(pixel(201, 21), 0u);
}

TEST_F(DrawTextTest, WithoutCoverageTheTextIsPlain)
{
    // A null coverage buffer makes only this call plain. Unlike a failed outline, it leaves
    // smooth_text_enabled set.
    EXPECT_EQ(draw_text(3, 5, 10, 20, 12, 24, "FakeMing", "a b", nullptr, nullptr), 24);
    uint32_t c = plain_text_colours[5];
    // The plain colour has its lowest and third bytes swapped on the way to the surface: 0x112233
    // reads back as 0x332211.
    uint32_t want = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    EXPECT_EQ(pixel(11, 21), want);
    EXPECT_EQ(smooth_text_enabled, 1);
}
