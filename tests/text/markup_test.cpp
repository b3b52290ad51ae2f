// Message markup: the escape codes, ruby, per-byte attributes, appends and
// the 1023-byte bound.
#include "tests/text/text_fixture.h"

using MarkupTest = TextTest;

// Markup and expected text are std::string so that a row can carry bytes above 0x7F; name only
// labels a failing row.
struct VisibleCase {
    const char *name;
    std::string markup;
    std::string visible;
};

TEST_F(MarkupTest, CodesLeaveTheVisibleText)
{
    // A code with too short an argument loses only its own two bytes, so "a%T12" gives "a12",
    // while a full "%T200" goes whole. "\xA5" and "ab" are separate literals because a and b are
    // hex digits and would otherwise be read into the escape.
    const VisibleCase cases[] = {
        {"plain", "ab" ZH, "ab" ZH},
        {"%T short keeps the bytes after it", "a%T12", "a12"},
        {"%T full takes five bytes", "a%T200b", "ab"},
        {"%C unmatched removes six bytes", "%CZZZZab", "ab"},
        {"%C at the end without argument", "ab%C12", "ab12"},
        {"%N becomes the newline marker", "a%Nb", "a\\nb"},
        {"newline marker stays", "a\\nb", "a\\nb"},
        {"B3 5C 6E is a character and an n", "\xB3\x5Cn", "\xB3\x5Cn"},
        {"a final % is text", "ab%", "ab%"},
        {"bare % takes three argument bytes", "a%150b", "ab"},
        {"%X removes its argument", "a%X123b", "ab"},
        {"%WS before %W", "a%WS100b%Wc", "abc"},
        {"%TS before %T", "%TS001a%TEb", "ab"},
        {"only codes", "%K%LC%FF", ""},
        {"a lead byte without its trail starts no pair", "\xA5%Cab", "\xA5" "ab"},
    };
    for (const VisibleCase &c : cases)
        EXPECT_EQ(parse(c.markup), c.visible) << c.name;
}

TEST_F(MarkupTest, AttributesFollowTheCodes)
{
    // The visible bytes are a, the two bytes of ZH, and b, so indexes 0 to 3 count text after the
    // codes are gone.
    parse("%C0000a%CF00F" ZH "%CQQQQb");
    const MessageState &m = message_state;
    EXPECT_EQ(m.colour[0], 0);
    EXPECT_EQ(m.colour[1], 8);
    EXPECT_EQ(m.colour[2], 8);
    EXPECT_EQ(m.colour[3], 8) << "an unknown colour code keeps the colour";
    EXPECT_EQ(m.layout[3], 100u) << "the last byte gets a size like every other";
    EXPECT_EQ(m.link[3], -1);
    EXPECT_EQ(m.empty, 0);

    // 0 means no group; the argument 01 is stored as 2, so the stored number is not the one
    // written.
    parse("%AS01ab%AEcd");
    EXPECT_EQ(m.group[0], 2);
    EXPECT_EQ(m.group[1], 2);
    EXPECT_EQ(m.group[2], 0);
    EXPECT_EQ(m.group[3], 0);

    // %T puts its pause on the next visible byte, here b at index 1, while %WS covers each byte up
    // to %WE.
    parse("a%T200b%WS050cd%WEe");
    EXPECT_EQ(m.wait[0], 0);
    EXPECT_EQ(m.wait[1], 200);
    EXPECT_EQ(m.wait[2], 50);
    EXPECT_EQ(m.wait[3], 50);
    EXPECT_EQ(m.wait[4], 0);

    // Both newline forms end up as the two-byte marker, so the visible text is four bytes long and
    // still counts as empty.
    parse("%K\\n%LC%N");
    EXPECT_EQ(m.empty, 1) << "codes and newline markers only";
    EXPECT_EQ(m.click_wait, 1);
    EXPECT_EQ(m.ends_with_newline, 1);
    EXPECT_EQ(m.line_align[0], 1);
    EXPECT_EQ(m.line_align[2], 1);
    EXPECT_EQ(m.layout[0], 0u) << "newline bytes carry no size";
}

TEST_F(MarkupTest, SizesByPixelsAndPercent)
{
    // Two-digit %XS sizes are pixels turned into percent: 12 of 24 is 50, and on the page 12 of 28
    // is 42, rounded down. Bare % takes a percentage held to 1..511, so 999 gives 511 and -05
    // gives 1.
    struct SizeCase {
        const char *markup;
        int page_mode;
        uint32_t size;
    } cases[] = {
        {"%XS12a", 0, 50}, {"%XS12a", 1, 42}, {"%XS99a", 0, 100}, {"%XS00a", 0, 100},
        {"%XSzza", 0, 100}, {"%XS12%XEa", 0, 100}, {"%200a", 0, 200}, {"%999a", 0, 511},
        {"%-05a", 0, 1}, {"%abcd", 0, 100},
    };
    for (const SizeCase &c : cases) {
        // The mode must be set before parsing, since the conversion from pixels happens there.
        page_record.page_mode = c.page_mode;
        parse(c.markup);
        EXPECT_EQ(message_state.layout[0], c.size) << c.markup << " page " << c.page_mode;
    }
}

TEST_F(MarkupTest, ValuesAreClampedWhereTheyIndex)
{
    const MessageState &m = message_state;
    parse("%TS300a%TS-01b%TS005c%TSxyzd");
    EXPECT_EQ(m.link[0], -1) << "ids past 256 are no link";
    EXPECT_EQ(m.link[1], -1);
    EXPECT_EQ(m.link[2], 5);
    EXPECT_EQ(m.link[3], -1);
    // Every %TS counts here, including the three whose ids were turned into -1.
    EXPECT_EQ(m.link_count, 4);
    EXPECT_EQ(keyword_state[5], 1);

    // Negative waits become 0 both for the per-character form and for the single pause on c, at
    // index 2.
    parse("%WS-20ab%T-10c");
    EXPECT_EQ(m.wait[0], 0);
    EXPECT_EQ(m.wait[2], 0);

    reset_message_for_text("ab");
    // The parser is called directly to hand it a starting colour of 99, which falls back to 15.
    // The reset comes first because it puts in place the text that is parsed.
    parse_message_codes(99, message_state.text, 0, 0);
    EXPECT_EQ(m.colour[0], 15);
}

TEST_F(MarkupTest, PageBreakFollowsSkipAndEffectSkip)
{
    parse("a%O");
    EXPECT_EQ(message_state.page_break_pending, 1);
    EXPECT_EQ(message_state.page_break_seen, 1);
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    parse("a%E");
    EXPECT_EQ(message_state.page_break_pending, 0);
    // Effect skip goes back to 0 so that the next check depends on skip_mode alone.
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    message_state.skip_mode = 1;
    parse("a%E");
    EXPECT_EQ(message_state.page_break_pending, 0);
}

TEST_F(MarkupTest, RubyPositionsAndLimits)
{
    const RubyTable &t = message_state.ruby;
    // basePos indexes the visible text, where only X precedes the base; its two double-byte
    // characters make baseBytes 4.
    EXPECT_EQ(parse("X%CF00F{" ZH WEN ":abc}Y"), "X" ZH WEN "Y");
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.entries[0].basePos, 1) << "the six bytes of the code do not count";
    EXPECT_EQ(t.entries[0].baseBytes, 4);
    EXPECT_EQ(t.entries[0].rubyChars, 3);
    EXPECT_STREQ(t.entries[0].ruby, "abc");

    parse("{" ZH ":" WEN "}");
    EXPECT_EQ(t.entries[0].rubyChars, 1) << "a double-byte ruby character counts one";

    std::string many = repeat("{A:a}", 21);
    EXPECT_EQ(parse(many), repeat("A", 21));
    EXPECT_EQ(t.count, 20) << "the 21st ruby is dropped, its base stays";

    // A ruby that is too long is not shortened: the braces, colon and base all stay as plain text,
    // unlike the 21st ruby above, which loses its markup.
    std::string long_ruby = "x{AB:" + repeat("r", 31) + "}";
    EXPECT_EQ(parse(long_ruby), long_ruby) << "a 31-byte ruby leaves the text as it was";
    EXPECT_EQ(parse("a{AB:cd"), "a{AB:cd") << "unclosed ruby";
    EXPECT_EQ(parse("a{AB"), "a{AB");
}

TEST_F(MarkupTest, AppendKeepsShownBytes)
{
    const MessageState &m = message_state;
    parse("%C0000%TS005ab%TE", 15);
    append("%CFFFFcd");
    EXPECT_EQ(std::string(m.text), "abcd");
    EXPECT_EQ(m.colour[0], 0);
    EXPECT_EQ(m.colour[1], 0);
    EXPECT_EQ(m.link[0], 5);
    EXPECT_EQ(m.link[1], 5);
    EXPECT_EQ(m.colour[2], 15);

    // A "%" shown as text is not read again as a code after an append.
    parse("50%");
    // Read again, "%abc" would be a bare % with three argument bytes, and the whole appended text
    // would vanish.
    EXPECT_EQ(append("abc"), "50%abc");
    EXPECT_EQ(m.layout[3], 100u);

    // The first byte is parsed at 100 percent; %XS12 then stays in force at the end, and the
    // append applies its 50 percent to the kept byte too.
    parse("%AS01a%XS12");
    append("b");
    EXPECT_EQ(m.group[0], 0) << "kept bytes lose their group";
    EXPECT_EQ(m.layout[0], 50u) << "and take the size in force";
}

TEST_F(MarkupTest, TextIsCutAt1023BytesOnACharacterBoundary)
{
    char buffer[MESSAGE_TEXT_BYTES];
    // 1022 + 2 is one byte over the limit, so the pair is dropped whole instead of leaving a lone
    // lead byte.
    std::string text = repeat("a", 1022) + ZH;
    EXPECT_EQ(copy_message_text(buffer, text.c_str()), 1022u);
    EXPECT_EQ(strlen(buffer), 1022u);
    EXPECT_EQ(copy_message_text(buffer, repeat("b", 2000).c_str()), 1023u);

    copy_message_text(buffer, repeat("a", 1020).c_str());
    // From 1020 bytes ZH fits and WEN does not, leaving one free byte that the single-byte x then
    // takes.
    EXPECT_EQ(append_message_text(buffer, ZH WEN), 1022u);
    EXPECT_EQ(append_message_text(buffer, "xyz"), 1023u);
    EXPECT_EQ(buffer[1023], '\0');

    // 600 pairs are 1200 bytes; 511 whole pairs fit, which is 1022.
    EXPECT_EQ(parse(repeat(ZH, 600)).size(), 1022u);
}

TEST_F(MarkupTest, EscapeCodeLengths)
{
    // Length is judged by the bytes present, not by their meaning: "%AS1x" is 5 though 1x is no
    // number. "%N" gives 0 because it turns into a marker and is not simply removed.
    struct LengthCase {
        const char *text;
        int length;
    } cases[] = {
        {"%C0000", 6}, {"%C00", 2}, {"%TS001", 6}, {"%AS1x", 5}, {"%XS12", 5}, {"%K", 2},
        {"\\n", 0}, {"%N", 0}, {"%", 0}, {"ab", 0}, {"%123", 4}, {"%12", 1},
    };
    for (const LengthCase &c : cases)
        EXPECT_EQ(escape_code_length(c.text), c.length) << c.text;
}
