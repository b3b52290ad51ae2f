// The page mode: messages run by the interpreter from scripts assembled with
// ryk and drawn frame by frame on a device without presentation: the page
// geometry, the name line, the line limits, links, the page turns, the page
// break fade-out and the redraw of the page from the log.
#include "tests/text/script_text_fixture.h"

#include "graphics/device.h"
#include "graphics/planes.h"
#include "text/backlog.h"
#include "text/link_hotspots.h"
#include "text/page_mode.h"
#include "text/ruby.h"

static const uint32_t SCENE_COLOUR = 0x203040; // 0x00BBGGRR
static const uint32_t SCENE = 0x403020;        // as a pixel reads back
static const uint32_t WHITE = 0xFFFFFF;

// A colour table entry as a pixel reads back (0x00RRGGBB).
static uint32_t colour_pixel(int index)
{
    uint32_t c = text_colour_value(text_colours_top[index]);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

class PageTest : public ScriptTextTest {
protected:
    void SetUp() override
    {
        ScriptTextTest::SetUp();
        clear_backlog();
        clear_link_hotspots();
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        for (int p : {1, 5, 6, 7})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        fill_plane(1, SCENE_COLOUR);
        ASSERT_EQ(create_page_buffers(), 1);
        config_values.values[CONFIG_MSG_SPEED] = 4;
        config_values.values[CONFIG_EFFECT_SKIP] = 1;
        config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
        strcpy(config_values.FontName, "FakeMing");
        create_standard_glyph_caches();
    }
    void TearDown() override
    {
        free_page_buffers();
        release_device();
        ScriptTextTest::TearDown();
    }
    // One pass: the interpreter, then the page drawn onto a fresh scene.
    void frame()
    {
        update_frame_timers(15, now + 15);
        tick();
        fill_plane(1, SCENE_COLOUR);
        update_page_mode_text(1, 0, 15);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // The player's click on a message that waits for it.
    void click()
    {
        message_state.reveal_all = message_state.shown = message_state.waiting = 0;
        if (!page_record.lines_counted) {
            page_record.page_lines += message_state.current_line + 1;
            page_record.lines_counted = 1;
        }
    }
    static uint32_t pixel(int x, int y) { return read_surface_pixel(plane_surface(1), x, y) & 0xFFFFFF; }
};

TEST_F(PageTest, Geometry)
{
    // A saved page record with more lines than a page can have is refused.
    PageRecord saved = {1, 1, 0, 50, 1025, 2, 0, 9}, loaded;
    uint8_t bytes[PAGE_RECORD_BYTES];
    write_page_record(&saved, bytes);
    EXPECT_EQ(read_page_record(bytes, sizeof bytes, &loaded), 0);
    saved.page_lines = 12;
    write_page_record(&saved, bytes);
    ASSERT_EQ(read_page_record(bytes, sizeof bytes, &loaded), 1);
    EXPECT_EQ(loaded.page_lines, 12);

    EXPECT_EQ(chars_per_page_line(100), 52);
    EXPECT_EQ(chars_per_page_line(200), 26);
    EXPECT_EQ(chars_per_page_line(1), 1456) << "a size below one cell row";
    EXPECT_EQ(page_cell_width(100), 14);
    EXPECT_EQ(page_cell_height(100), 28);
    EXPECT_EQ(52 * page_cell_width(100), 728);
}

TEST_F(PageTest, NamedMessageAtTheTopOfAnEmptyPage)
{
    load("page_mode 2\nmessage_name 1 0 15 15 \"AB\" \"xy%K\"\nidle:\nyield\njump idle\n");
    frames(3);
    ASSERT_EQ(message_state.shown, 1);
    ASSERT_EQ(message_state.complete, 1);
    // The name line "【AB】" at (50, 52), the text one line (28 + 9) below.
    EXPECT_EQ(pixel(50 + 2, 52 + 4), WHITE) << "the opening bracket";
    EXPECT_EQ(pixel(50 + 2 * 14 + 2, 52 + 4), WHITE) << "A";
    EXPECT_EQ(pixel(50 + 2, 89 + 4), WHITE) << "x";
    EXPECT_EQ(pixel(50 + 14 + 2, 89 + 4), WHITE) << "y";
    EXPECT_EQ(pixel(50 + 2, 84), SCENE) << "between the lines";
    EXPECT_EQ(pixel(50 + 2 * 14 + 2, 89 + 4), SCENE) << "nothing after the text";
    EXPECT_EQ(page_record.page_lines, 1) << "the name line counts";
    EXPECT_EQ(first_page_line_y(), 89);
    EXPECT_EQ(backlog.count, 1);
    EXPECT_EQ(backlog.entries[0].page_line, 0);
}

TEST_F(PageTest, LinesHold52CellsAndAMessageShowsThreeLines)
{
    std::string text = repeat("x", 53) + "\\nb\\nc\\nd";
    load("page_mode 2\nmessage 1 0 15 \"" + text + "%K\"\nidle:\nyield\njump idle\n");
    frames(3);
    ASSERT_EQ(message_state.complete, 1);
    EXPECT_EQ(pixel(50 + 51 * 14 + 2, 56), WHITE) << "the 52nd cell ends at x 778";
    EXPECT_EQ(pixel(50 + 52 * 14 + 2, 56), SCENE);
    EXPECT_EQ(pixel(50 + 2, 89 + 4), WHITE) << "the 53rd character starts line 1";
    EXPECT_EQ(pixel(50 + 2, 126 + 4), WHITE) << "b on line 2";
    EXPECT_EQ(pixel(50 + 2, 163 + 4), SCENE) << "the fourth line is not drawn";
    EXPECT_EQ(pixel(50 + 2, 200 + 4), SCENE);
}

TEST_F(PageTest, LinksAreColouredUnderlinedAndClickable)
{
    keyword_state[9] = 2;
    load("page_mode 2\nmessage 1 0 15 \"a%TS003bc%TEd%TS009e%TE%K\"\nidle:\nyield\njump idle\n");
    frames(3);
    EXPECT_EQ(keyword_state[3], 1) << "met in the text";
    ASSERT_EQ(link_hotspots.count, 2);
    EXPECT_EQ(link_hotspots.items[0].keyword, 3);
    const Rect &r = link_hotspots.items[0].rect;
    EXPECT_EQ(r.left, 50 + 14);
    EXPECT_EQ(r.top, 52);
    EXPECT_EQ(r.right, 50 + 3 * 14);
    EXPECT_EQ(r.bottom, 52 + 28);
    EXPECT_EQ(find_link_at(50 + 20, 60), 3);
    EXPECT_EQ(find_link_at(50 + 4 * 14 + 5, 60), 9);
    EXPECT_EQ(find_link_at(50 + 5, 60), -1);
    EXPECT_EQ(pixel(50 + 14 + 2, 56), colour_pixel(7)) << "not viewed: colour 7";
    EXPECT_EQ(pixel(50 + 4 * 14 + 2, 56), WHITE) << "viewed: colour 15";
    EXPECT_EQ(pixel(50 + 3 * 14 + 2, 56), WHITE) << "plain text in its own colour";
}

TEST_F(PageTest, AFullPageStartsAfresh)
{
    // Four messages of three lines fill twelve lines; the fifth would be the
    // 13th to 15th and starts a new page.
    std::string three = "a\\nb\\nc";
    std::string script = "page_mode 2\n";
    for (int i = 0; i < 5; i++)
        script += "message " + std::to_string(i) + " 0 15 \"" + three + "%K\"\n";
    load(script + "idle:\nyield\njump idle\n");
    for (int i = 0; i < 4; i++) {
        frames(2);
        EXPECT_EQ(pixel(50 + 2, 52 + 3 * 37 * i + 4), WHITE) << "message " << i;
        EXPECT_EQ(pixel(50 + 2, 52 + 3 * 37 * i + 2 * 37 + 4), WHITE) << "its third line";
        click();
    }
    EXPECT_EQ(page_record.page_lines, 12);
    frames(2);
    EXPECT_EQ(page_record.page_lines, 0) << "a new page";
    EXPECT_EQ(page_record.page_messages, 1) << "the complete message";
    EXPECT_EQ(page_message_y(), 52);
    EXPECT_EQ(pixel(50 + 2, 52 + 4), WHITE);
    EXPECT_EQ(pixel(50 + 2, 52 + 3 * 37 + 4), SCENE) << "the old page is gone";

    // A page line count past 13, or a logged page break, turns the page
    // unless the message before was of mode 3.
    page_record.page_lines = 14;
    start_page_if_full(0);
    EXPECT_EQ(page_record.page_lines, 0);
    page_record.page_lines = 14;
    start_page_if_full(3);
    EXPECT_EQ(page_record.page_lines, 14);
    page_record.page_lines = 2;
    backlog.entries[newest_backlog_entry()].page_break = 1;
    start_page_if_full(0);
    EXPECT_EQ(page_record.page_lines, 0);
}

TEST_F(PageTest, APageBreakFadesTheMessageOut)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    load("page_mode 2\nmessage 1 0 15 \"ab%O\"\nmessage 2 0 15 \"cd%K\"\nidle:\nyield\njump idle\n");
    // The page's show fade first.
    for (int i = 0; i < 20 && !message_state.complete; i++)
        frame();
    ASSERT_EQ(message_state.complete, 1);
    // The fade-in, then the fade-out of the message's lines (45 frames at
    // speed mode 0).
    int frame_count = 0;
    while (message_state.text[0] == 'a' && frame_count < 200) {
        frame();
        frame_count++;
    }
    EXPECT_LT(frame_count, 200);
    EXPECT_STREQ(message_state.text, "cd") << "the next message follows the faded page";
    EXPECT_EQ(page_record.page_lines, 0) << "and starts a new page";
    frames(40);
    EXPECT_EQ(pixel(50 + 2, 56), WHITE) << "c at the top";
}

// Grouped text fading in has a cell-wide block just right of its newest
// stretch, rising from clear towards the text colour by the pulse; text of
// no group has none.
TEST_F(PageTest, GroupedTextShowsABlockAfterIt)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    config_values.values[CONFIG_MSG_SPEED] = 0;
    load("page_mode 2\nmessage 1 0 15 \"%AS01abcdef%AEgh%K\"\nidle:\nyield\njump idle\n");
    const GlyphFadeQueue &q = glyph_fade_queue;
    int block_frames = 0, plain_frames = 0;
    uint32_t lowest = 0xFF, highest = 0;
    for (int i = 0; i < 120 && !message_state.complete; i++) {
        frame();
        int n = q.count - 1;
        if (n < 0 || q.level[n] < 2)
            continue;
        const Rect &r = q.rect[n];
        uint32_t p = pixel(r.right + 7, (r.top + r.bottom) / 2);
        if (q.group[n] == 0) {
            EXPECT_EQ(p, SCENE) << "no block after text of no group, frame " << i;
            plain_frames++;
            continue;
        }
        // White over the scene's blue 0x20: the block's strength.
        uint32_t blue = p & 0xFF;
        lowest = blue < lowest ? blue : lowest;
        highest = blue > highest ? blue : highest;
        block_frames++;
    }
    EXPECT_GT(block_frames, 20);
    EXPECT_GT(plain_frames, 0);
    EXPECT_GT(highest, 0xC0u) << "the block shows";
    EXPECT_LT(lowest, 0x80u) << "rising from clear";
}

TEST_F(PageTest, RedrawDrawsTheLoggedMessagesAgain)
{
    load("page_mode 2\nmessage_name 1 0 14 15 \"N\" \"first\"\nmessage 2 0 15 \"second%K\"\n"
         "idle:\nyield\njump idle\n");
    frames(3);
    ASSERT_STREQ(message_state.text, "first");
    frames(3);
    ASSERT_STREQ(message_state.text, "second");
    EXPECT_EQ(page_record.page_messages, 2);
    // Wipe the page's planes and draw it again from the log.
    fill_plane(6, 0);
    memset(page_coverage.bytes, 0, 800 * 600);
    message_state.full_redraw = 1;
    plain_redraw_requested = 1;
    redraw_page_text();
    fill_plane(1, SCENE_COLOUR);
    update_page_mode_text(1, 0, 15);
    EXPECT_EQ(pixel(50 + 2, 52 + 4), colour_pixel(14)) << "the name in its colour";
    EXPECT_EQ(pixel(50 + 2, 89 + 4), WHITE) << "first";
    EXPECT_EQ(pixel(50 + 2, 126 + 4), WHITE) << "second";
    EXPECT_EQ(pixel(50 + 6 * 14 + 2, 126 + 4), SCENE);
}

TEST_F(PageTest, RubyIsSpreadOverAWiderBaseAndCentredOverANarrowOne)
{
    // Three double-byte ruby characters (24 pixels) over four double-byte base
    // characters at 100 % (112 pixels): gaps of (112 - 24) / 4 = 22.
    Rect r;
    draw_ruby(&r, PAGE_TEXT_PLANE, 15, 50, 80, 3, 112, ZH WEN ZH, page_coverage.bytes, 800);
    EXPECT_EQ(r.left, 72);
    EXPECT_EQ(r.right, 72 + 8 + 22 + 8 + 22 + 8);
    auto ink = [](int x, int y) { return page_coverage.bytes[(size_t)y * 800 + x]; };
    EXPECT_NE(ink(72 + 2, 80 + 3), 0);
    EXPECT_EQ(ink(72 + 10, 80 + 3), 0) << "a gap";
    EXPECT_NE(ink(102 + 2, 80 + 3), 0);
    EXPECT_NE(ink(132 + 2, 80 + 3), 0);
    // A ruby at least as wide as its base is centred over it, kept inside
    // the right limit.
    draw_ruby(&r, PAGE_TEXT_PLANE, 15, 300, 200, 4, 14, "abcd", page_coverage.bytes, 800);
    EXPECT_EQ(r.left, 300 + 7 - 8);
    draw_ruby(&r, PAGE_TEXT_PLANE, 15, 790, 200, 4, 14, "abcd", page_coverage.bytes, 800);
    EXPECT_EQ(r.right, 800);
    // Above the top it is drawn at 0.
    draw_ruby(&r, PAGE_TEXT_PLANE, 15, 300, -5, 4, 14, "abcd", page_coverage.bytes, 800);
    EXPECT_EQ(r.top, 0);
}
