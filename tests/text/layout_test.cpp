// Line layout with the fake glyph backend's metrics (descent = height / 6).
#include "tests/text/text_fixture.h"

// Parses markup into message_state and lays it out; the tests then read the layout words, one for
// each byte of the parsed text.
class LayoutTest : public TextTest {
protected:
    void lay_out(const std::string &markup)
    {
        parse(markup);
        layout_message_text();
    }
    // The index counts bytes, not characters, and the line number wraps at 8.
    static int line_of(int i) { return layout_word_line(message_state.layout[i]); }
};

TEST_F(LayoutTest, LinesBreakAtTheLimit)
{
    // Double-byte characters are 24 px wide and single bytes 12: 26 * 24 = 624 px still fits,
    // while 25 * 24 + 12 + 24 = 636 does not. Newline markers stay in the text as two bytes, so in
    // "A\n\nB" the B is byte 5. After nine breaks the line number is 9 % 8 = 1.
    struct BreakCase {
        const char *name;
        std::string markup;
        int byte;     // the byte checked
        int line;     // its line
    } cases[] = {
        {"26 double-byte characters fill 624 px", repeat(ZH, 26), 51, 0},
        {"the 27th starts line 1", repeat(ZH, 27), 52, 1},
        {"612 px then a double-byte character moves on", repeat(ZH, 25) + "a" + ZH "b", 51, 1},
        {"the single byte stays at 612 px", repeat(ZH, 25) + "a" + ZH, 50, 0},
        {"two newline markers give one break", "A\\n\\nB", 5, 1},
        {"a marker at the start adds no line", "\\nB", 2, 0},
        {"the last character stays on its line", repeat(ZH, 25) + "ab" + ZH, 53, 1},
        {"lines past the eighth reuse numbers", repeat("x\\n", 9) + "y", 27, 1},
    };
    for (const BreakCase &c : cases) {
        lay_out(c.markup);
        EXPECT_EQ(line_of(c.byte), c.line) << c.name;
        EXPECT_EQ(layout_word_size(message_state.layout[c.byte]), 100) << c.name;
    }
}

TEST_F(LayoutTest, WordsCarrySizeLineOffsetAndHeight)
{
    lay_out("a");
    uint32_t w = message_state.layout[0];
    EXPECT_EQ(layout_word_size(w), 100);
    EXPECT_EQ(layout_word_line(w), 0);
    EXPECT_EQ(layout_word_y(w), 0);
    EXPECT_EQ(layout_word_height(w), 24);
    EXPECT_EQ(w & 3u, 0u);

    lay_out("A\\nB");
    // The marker belongs to the line it ends, so its number is 0, not the 1 of B.
    EXPECT_EQ(message_state.layout[1], make_layout_word(0, 0, 0, 0)) << "a marker holds only its line";

    // 200 % among 100 %: the line is 48 high, small characters sit 24 lower
    // plus the descent difference (4 - 8) so that all share one baseline.
    lay_out("a%200" ZH "%100b");
    // Size markers are dropped from the parsed text, unlike newline markers: a is byte 0, the
    // large character bytes 1 and 2, and b byte 3.
    const uint32_t *l = message_state.layout;
    EXPECT_EQ(layout_word_height(l[0]), 48);
    EXPECT_EQ(layout_word_y(l[0]), 20);
    EXPECT_EQ(layout_word_y(l[1]), 0);
    EXPECT_EQ(layout_word_size(l[1]), 200);
    EXPECT_EQ(layout_word_y(l[3]), 20);
}

TEST_F(LayoutTest, EachSizeOfALineIsMeasuredOnce)
{
    // Sizes no glyph cache has drawn: one font for the line's size and one
    // for each other size, however many characters have it.
    clear_glyph_caches();
    reset_platform_font_create_count();
    // The text is 48 + 20 * 12 + 10 * 18 = 468 px wide and stays on one line. The a's are bytes 2
    // to 21 and the b's 22 to 31.
    lay_out("%200" ZH "%100" + std::string(20, 'a') + "%150" + std::string(10, 'b'));
    EXPECT_EQ(platform_font_create_count(), 3);
    const uint32_t *l = message_state.layout;
    EXPECT_EQ(layout_word_y(l[2]), layout_word_y(l[21]));
    EXPECT_EQ(layout_word_y(l[22]), layout_word_y(l[31]));
    EXPECT_EQ(layout_word_size(l[31]), 150);
}

TEST_F(LayoutTest, LoneLeadByteAtTheEndIsOneByte)
{
    lay_out("ab\xA4");
    int width, height;
    // The lead byte has no second byte before the terminator, so it counts as one byte of 12 px: 3
    // * 12 = 36.
    EXPECT_EQ(measure_layout_line(message_state.text, 0, &width, &height, message_state.layout), 3);
    EXPECT_EQ(width, 36);
    EXPECT_EQ(height, 24);
}

TEST_F(LayoutTest, MeasureAndCharacterOffsets)
{
    lay_out(repeat(ZH, 27) + "\\nab");
    int width, height;
    EXPECT_EQ(measure_layout_line(message_state.text, 0, &width, &height, message_state.layout), 52);
    EXPECT_EQ(width, 624);
    EXPECT_EQ(measure_layout_line(message_state.text, 1, &width, &height, message_state.layout), 4);
    EXPECT_EQ(width, 24) << "newline bytes add nothing";
    EXPECT_EQ(layout_char_x(1, 2), 24);
    // The offset counts bytes at 12 px each, so 3 gives 36 even though it falls inside a
    // double-byte character.
    EXPECT_EQ(layout_char_x(0, 3), 36);
    int lines = 0;
    const int length = (int)strlen(message_state.text);
    for (int i = 0; i < length; i++)
        lines = std::max(lines, line_of(i));
    EXPECT_EQ(lines, 2);
}

TEST_F(LayoutTest, RelayingOutKeepsTheWords)
{
    lay_out("a%200" ZH "\\n" + repeat(ZH, 30));
    // The words are copied first because the second layout writes over the same array. The text
    // has 65 bytes, so the 70 words also cover some past its end.
    std::vector<uint32_t> first(message_state.layout, message_state.layout + 70);
    layout_message_text();
    EXPECT_EQ(std::vector<uint32_t>(message_state.layout, message_state.layout + 70), first);
}

TEST_F(LayoutTest, ManyLinesTerminate)
{
    lay_out(repeat("\\n" ZH, 300));
    // The 1200 bytes of markup are cut to 1022, which is 255 groups of four bytes and one last
    // newline marker.
    EXPECT_EQ(strlen(message_state.text), 1022u);
    // Byte 1019 ends group 254. The marker at the start adds no line, so group n is on line n, and
    // 254 % 8 = 6.
    EXPECT_EQ(line_of(1019), 254 % 8);
}
