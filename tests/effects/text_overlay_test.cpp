// The ticker's pieces, edges, passes and record; the typewriter captions'
// timeline; the character stepping and the clock's full-width text.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "graphics/planes.h"
#include "scene/caption_label.h"
#include "scene/ticker.h"
#include "script/effect_instructions.h"
#include "tests/effects/effects_fixture.h"
#include "text/fonts.h"

class TickerTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        ASSERT_EQ(create_ticker(), 1);
    }
    void TearDown() override
    {
        destroy_ticker();
        free_glyph_caches();
        EffectsTest::TearDown();
    }
    // A 200-pixel line whose column c has red c, at full coverage, instead
    // of rasterised text, in a 300-pixel window at (100, 50).
    void start_coded(int one_pass)
    {
        ticker->x = 100;
        ticker->y = 50;
        ASSERT_EQ(start_ticker("abcdefghijklmn", 14, 20, 15, 0, 2, one_pass, 300), 1);
        ASSERT_EQ(ticker->text_width, 200);
        ticker->render = 0;
        Surface *s = plane_surface(TICKER_PLANE);
        for (int x = 0; x < 200; x++) {
            Rect column = {x, 0, x + 1, ticker->text_height};
            fill_surface_rect(s, &column, (uint32_t)x << 16);
        }
        memset(ticker->buffer.bytes, 255, (size_t)ticker->buffer.width * ticker->buffer.height);
    }
    // Red of the window's row at screen x (the text's column where drawn).
    static int red_at(int x) { return (int)(frame_pixel(x, 60) >> 16); }
    static void draw()
    {
        fill_plane_rgb(1, 0x000000);
        draw_ticker(nullptr, nullptr, nullptr);
    }
};

TEST_F(TickerTest, TheHeadEntersAtTheRightEdge)
{
    start_coded(0);
    advance_ticker(50);  // offset 100
    draw();
    EXPECT_EQ(ticker->entering, 1);
    EXPECT_EQ(red_at(299), 0) << "nothing left of the text's head";
    EXPECT_EQ(red_at(300), 0);
    EXPECT_EQ(red_at(340), 40);
    EXPECT_EQ(red_at(367), 67) << "the last column before the right zone";
    EXPECT_LT(red_at(380), 80) << "ramped in the right zone";
    EXPECT_GT(red_at(380), 0);
}

TEST_F(TickerTest, AFullWindowRepeatsTheTextRightAfterItself)
{
    start_coded(0);
    advance_ticker(150);  // offset 300: the window is full
    draw();
    EXPECT_EQ(ticker->entering, 0);
    EXPECT_EQ(red_at(132), 32) << "the text's start at the left edge, past the zone";
    EXPECT_EQ(red_at(299), 199);
    EXPECT_EQ(red_at(300), 0) << "the next copy begins";
    EXPECT_EQ(red_at(367), 67);
    EXPECT_LT(red_at(390), 90);
    EXPECT_EQ(red_at(400), 0) << "the window ends at 400";
    // Left zone: ramped from 64/256 at the edge, rising to the right.
    int a = red_at(110), b = red_at(125);
    EXPECT_LT(a, 10);
    EXPECT_LT(b, 25);
    EXPECT_LT(a * 25, b * 10 + 25) << "the factor grows across the zone";
    EXPECT_EQ(ticker->buffer.bytes[5], 255) << "the coverage is put back";
    // Later: the picture moves on by the offset modulo the text.
    advance_ticker(50);
    draw();
    EXPECT_EQ(red_at(132), 132);
    EXPECT_EQ(red_at(200), 0);
}

TEST_F(TickerTest, OnePassShowsTheTextOnceAndStopsItself)
{
    start_coded(1);
    advance_ticker(150);
    draw();
    EXPECT_EQ(red_at(299), 199);
    EXPECT_EQ(red_at(320), 0) << "no second copy";
    advance_ticker(99);  // offset 498
    Rect window = {0, 0, 800, 600};
    EXPECT_EQ(draw_ticker(&window, nullptr, nullptr), 1);
    advance_ticker(1);   // 500: past window and text
    EXPECT_EQ(draw_ticker(&window, nullptr, nullptr), 0);
    EXPECT_EQ(ticker->active, 0);
    EXPECT_EQ(plane_surface(TICKER_PLANE), nullptr);
}

TEST_F(TickerTest, WindowNarrowerThan65AndRectangleBits)
{
    ticker->x = 10;
    ticker->y = 500;
    ASSERT_EQ(start_ticker("x", 12, 24, 3, 0, 1, 0, 40), 1);
    EXPECT_EQ(ticker->width, 65);
    EXPECT_EQ(ticker->width_asked, 40);
    advance_ticker(1);
    Rect window = {0, 400, 800, 600}, choice = {78, 118, 742, 379}, face = {70, 520, 80, 530};
    EXPECT_EQ(draw_ticker(&window, &choice, &face), 1 | 4);
    // An endless ticker keeps its offset within one text of the window.
    for (int i = 0; i < 100000; i++)
        advance_ticker(8);
    EXPECT_LT(ticker->offset, ticker->width + ticker->text_width);
}

TEST_F(TickerTest, LongTextIsCutOnACharacterAndTheRecordRoundTrips)
{
    std::string text(254, 'a');
    text += "\xA4\xA4";  // a pair across byte 255
    ticker->x = -3;
    ticker->y = 580;
    ASSERT_EQ(start_ticker(text.c_str(), 10, 20, 7, 1, 4, 1, 500), 1);
    EXPECT_EQ(strlen(ticker->text), 254u);
    uint8_t out[TICKER_RECORD_BYTES];
    save_ticker_state(out);
    EXPECT_EQ((int32_t)read_u32_le(out + 0), -3);
    EXPECT_EQ(read_u32_le(out + 8), 1u);
    EXPECT_EQ(read_u32_le(out + 12), 4u);
    EXPECT_EQ(out[20], 'a');
    EXPECT_EQ(read_u32_le(out + 276), 10u);
    EXPECT_EQ(read_u32_le(out + 288), 1u);
    EXPECT_EQ(read_u32_le(out + 292), 500u);
    stop_ticker();
    TickerRecord r;
    ASSERT_EQ(read_ticker_record(out, sizeof out, &r), 1);
    ASSERT_EQ(load_ticker_state(&r), 1);
    EXPECT_EQ(ticker->active, 1);
    EXPECT_EQ(ticker->offset, 0) << "it scrolls in again";
    EXPECT_EQ(ticker->glyph_h, 20);
    EXPECT_EQ(ticker->text_width, 10 * 254 + 4);
    struct Patch {
        const char *what;
        size_t offset;
        uint32_t value;
    } patches[] = {{"active 2", 8, 2}, {"speed 256", 12, 256}, {"glyph 300", 280, 300}, {"x beyond 16 bits", 0, 70000},
                   {"font choice 2", 288, 2}};
    for (const Patch &p : patches) {
        uint8_t bad[TICKER_RECORD_BYTES];
        memcpy(bad, out, sizeof bad);
        write_u32_le(bad + p.offset, p.value);
        EXPECT_EQ(read_ticker_record(bad, sizeof bad, &r), 0) << p.what;
    }
    uint8_t bad[TICKER_RECORD_BYTES];
    memcpy(bad, out, sizeof bad);
    memset(bad + 20, 'b', 256);
    EXPECT_EQ(read_ticker_record(bad, sizeof bad, &r), 0) << "text without its terminator";
}

TEST_F(TickerTest, RealTextIsRasterisedOnceIntoItsCoverage)
{
    ticker->x = 0;
    ticker->y = 0;
    ASSERT_EQ(start_ticker("ABC", 12, 24, 15, 0, 8, 0, 800), 1);
    advance_ticker(8);
    draw();
    EXPECT_EQ(ticker->render, 0);
    int inked = 0;
    for (int i = 0; i < ticker->buffer.width * ticker->buffer.height; i++)
        inked += ticker->buffer.bytes[i] != 0;
    EXPECT_GT(inked, 0);
}

// ---- Captions ----

TEST(CaptionText, CharactersStepOverLegalPairsOnly)
{
    struct Case {
        const char *text;
        int count;
        int offset_of_2;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 2},
        {"\xA4\xA4\xA4\xE5x", 3, 4},
        {"\xA4\x30z", 3, 2},   // 0x30 is no trail byte: two single bytes
        {"a\xA4", 2, 2},       // a lone lead byte at the end
    };
    for (const Case &c : cases) {
        EXPECT_EQ(count_dbcs_chars(c.text), c.count) << c.text;
        EXPECT_EQ(dbcs_char_offset(c.text, 2), c.offset_of_2) << c.text;
    }
    EXPECT_EQ(dbcs_char_offset("ab", 9), 2) << "at most the length";
}

TEST(CaptionText, ClockIsFullWidthWithAnAsciiColon)
{
    char text[CLOCK_TEXT_BYTES];
    make_clock_text(13, 5, text);
    EXPECT_STREQ(text, "\xA2\xDE\xA2\xDB\xA2\xAF\xA2\xB0:\xA2\xAF\xA2\xB4");  // PM01:05
    make_clock_text(9, 30, text);
    EXPECT_STREQ(text, "\xA2\xCF\xA2\xDB\xA2\xAF\xA2\xB8:\xA2\xB2\xA2\xAF");  // AM09:30
    make_clock_text(-1, 0, text);
    EXPECT_STREQ(text, "\xA2\xCF\xA2\xDB\xA1\xD0\xA2\xB0:\xA2\xAF\xA2\xAF");  // AM-1:00
    char small[5];
    EXPECT_EQ(map_full_width("123", small, sizeof small), 4u) << "never half a character";
}

class Captions : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        chapter_title_label = CaptionLabel{};
    }
    void TearDown() override
    {
        stop_caption_label(&chapter_title_label);
        free_glyph_caches();
        EffectsTest::TearDown();
    }
};

TEST_F(Captions, FiveCharactersTypeOutAfterTheCursorWaitStayAndFade)
{
    static const char text[] = "abcde";
    start_caption_label(&chapter_title_label, 32, 16, text, CHAPTER_TITLE_PLANE);
    CaptionLabel &c = chapter_title_label;
    int w = 0, h = 0;
    ASSERT_EQ(get_plane_size(CHAPTER_TITLE_PLANE, &w, &h), 1);
    EXPECT_EQ(w, 15 * 5 + 8);
    EXPECT_EQ(h, 38);
    // Frames of 100 ms: each draw shows the reveal as it stood at its start.
    int shown_at[60];
    int active_at[60];
    for (int k = 0; k < 60; k++) {
        fill_plane_rgb(1, 0x000000);
        EXPECT_EQ(draw_caption_label(&c, 100), c.active || k == 0 ? 1 : 0);
        shown_at[k] = c.shown;
        active_at[k] = c.active;
    }
    // Draw k shows the reveal as it stood at k x 100 ms and leaves the
    // counters at (k + 1) x 100 ms.
    EXPECT_EQ(shown_at[15], 0);   // 1500: the cursor only
    EXPECT_EQ(shown_at[16], 1);   // 1600: the first character
    EXPECT_EQ(shown_at[18], 3);   // 1800
    EXPECT_EQ(shown_at[19], 5);   // 2000: complete
    EXPECT_EQ(active_at[48], 1);  // fading from 4000
    EXPECT_EQ(active_at[49], 0);  // gone at 5000
    EXPECT_EQ(draw_caption_label(&c, 100), 0);
}

TEST_F(Captions, CursorBlinksAtTheEndOfTheTypedText)
{
    static const char text[] = "\xA4\xA4ZZ";  // a pair and two bytes: three steps
    start_caption_label(&chapter_title_label, 100, 200, text, CHAPTER_TITLE_PLANE);
    CaptionLabel &c = chapter_title_label;
    EXPECT_EQ(c.reveal.period, 300u);
    for (int k = 0; k < 17; k++)
        draw_caption_label(&c, 100);
    EXPECT_EQ(c.shown, 2) << "the pair revealed as one step";
    fill_plane_rgb(1, 0x000000);
    c.cursor.value = 0;  // the blink's start: full strength
    draw_caption_label(&c, 0);
    // Colour 15 of the top colours is white; the cursor cell 30 pixels on.
    EXPECT_EQ(frame_pixel(100 + 30, 200) & 0xFF, 0xFEu);
    EXPECT_EQ(frame_pixel(100 + 30 + 15, 200), 0x000000u);
}

TEST_F(Captions, EmptyTextStartsNothingAndAStopEndsAtOnce)
{
    static const char empty[] = "";
    start_caption_label(&chapter_title_label, 0, 0, empty, CHAPTER_TITLE_PLANE);
    EXPECT_EQ(chapter_title_label.fade_out, 0);
    EXPECT_EQ(chapter_title_label.reveal.active, 0);
    EXPECT_EQ(chapter_title_label.cursor.active, 0);
    static const char text[] = "ab";
    start_caption_label(&chapter_title_label, 0, 0, text, CHAPTER_TITLE_PLANE);
    restart_caption_fade(&chapter_title_label);
    EXPECT_EQ(chapter_title_label.fade.active, 1);
    start_caption_label(&chapter_title_label, 0, 0, text, CHAPTER_TITLE_PLANE);
    EXPECT_EQ(chapter_title_label.fade.active, 0) << "a new start clears an earlier run's fade";
    stop_caption_label(&chapter_title_label);
    EXPECT_EQ(chapter_title_label.active, 0);
    EXPECT_EQ(chapter_title_label.glyph_buffer, nullptr);
    EXPECT_EQ(draw_caption_label(&chapter_title_label, 100), 0);
}
