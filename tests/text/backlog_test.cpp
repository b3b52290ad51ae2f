// The message log: line splitting, what each record mode writes, the ring,
// appended voices, the save layout with its checks, and the backlog
// screen's lines, scrolling and voice groups.
#include "tests/text/text_fixture.h"

#include <vector>

#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/record_bytes.h"

// Tests the message log through the global state it shares with the message code: a text is parsed
// and laid out, record_backlog stores it in the ring, and the checks read the entry, its saved
// bytes or the lines built for the screen. Order counts: a voice is recorded before the message or
// append it belongs to, since it waits in the entry being built. The screen tests call
// build_backlog_lines after recording and then work on line numbers and backlog_hover. Set-up
// empties ring, lines and hover, so tests can name entries by index.
class BacklogTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        clear_backlog();
        free_backlog_lines();
        backlog_hover = 0;
    }
    void TearDown() override
    {
        free_backlog_lines();
        TextTest::TearDown();
    }
    // Logs a message as the message instruction does.
    static void log_message(const std::string &text, const char *name = nullptr)
    {
        parse(text);
        // Set on every call, so a message without a name does not take over the name flag of the
        // one before.
        message_state.has_name = name != nullptr;
        if (name)
            copy_message_text(message_state.name, name);
        layout_message_text();
        record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    }
    // The reference is to a slot of the ring, so it must be fetched again after another message is
    // logged.
    static const BacklogEntry &newest() { return backlog.entries[newest_backlog_entry()]; }
};

TEST_F(BacklogTest, LinesSplitAtMarkersAndWrapAfter52Bytes)
{
    // The marker is the two characters backslash and n, and its bytes count towards no line:
    // "ab\\ncd" gives 2 and 2, and a marker at the end opens no further line. Wrapping allows 52
    // bytes and text past the third line is not counted, so 200 bytes give 52, 52, 52.
    struct Case {
        std::string text;
        int lines;
        int lengths[3];
    } cases[] = {
        {"abc", 1, {3, 0, 0}},
        {"ab\\ncd", 2, {2, 2, 0}},
        {"ab\\n", 2, {2, 0, 0}},
        {repeat("x", 52), 1, {52, 0, 0}},
        {repeat("x", 53), 2, {52, 1, 0}},
        // A double-byte character at byte 51 moves to the next line.
        {repeat("x", 51) + ZH + "y", 2, {51, 3, 0}},
        {repeat(ZH, 26) + "z", 2, {52, 1, 0}},
        {repeat("x", 200), 3, {52, 52, 52}},
        {"a\\nb\\nc\\nd", 3, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        message_state.empty = 0;
        // Starting from -1 shows that the lengths of unused lines are really written as 0.
        int32_t lengths[3] = {-1, -1, -1};
        EXPECT_EQ(count_message_lines(c.text.c_str(), lengths), c.lines) << c.text;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(lengths[k], c.lengths[k]) << c.text << " line " << k;
    }
    // Without visible text the count is not held to three.
    message_state.empty = 1;
    EXPECT_EQ(count_message_lines("\\n\\n\\n\\n", nullptr), 5);

    int start = -1, end = -1;
    std::string wrapped = repeat("x", 51) + ZH + "y";
    ASSERT_TRUE(get_wrapped_line(1, wrapped.c_str(), &start, &end));
    EXPECT_EQ(start, 51);
    EXPECT_EQ(end, 54);
    ASSERT_TRUE(get_wrapped_line(1, "ab\\ncd", &start, &end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 6);
    EXPECT_FALSE(get_wrapped_line(2, "ab\\ncd", &start, &end));
}

TEST_F(BacklogTest, MessagesVoicesAndChoicesFillTheRing)
{
    // The voice goes into the entry being built; a second voice joins it.
    record_backlog(BACKLOG_VOICE, "abc01.ogg", 1, -300, 2);
    record_backlog(BACKLOG_SECOND_VOICE, "def02.ogg", 0, 400, 5);
    page_record.page_lines = 4;
    // The colour codes and the ruby braces leave the text, so the log keeps the two-byte
    // character, the marker and "abx". The ruby base "ab" therefore starts at byte 2 + 2 = 4,
    // where the colour is also the 15 of the second code.
    parse("%C0000" ZH "%CFFFF\\n{ab:cd}x");
    message_state.has_name = 1;
    strcpy(message_state.name, "NAME");
    message_state.name_colour = 14;
    message_state.special_font = 1;
    message_state.line_align[0] = message_state.line_align[1] = message_state.line_align[2] = 1;
    layout_message_text();
    record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    // Three records but one entry: the voices fill the entry being built and only the message
    // completes it.
    EXPECT_EQ(backlog.count, 1);
    EXPECT_EQ(backlog.write_index, 1);
    const BacklogEntry &e = backlog.entries[0];
    EXPECT_EQ(e.has_voice, 1);
    EXPECT_EQ(e.voice_kind, 1);
    EXPECT_EQ(e.voice_pan, -300);
    EXPECT_EQ(e.voice_reverb, 2);
    EXPECT_STREQ(e.voice, "abc01.ogg");
    EXPECT_EQ(e.has_voice2, 1);
    EXPECT_STREQ(e.voice2, "def02.ogg");
    EXPECT_EQ(e.has_name, 1);
    EXPECT_STREQ(e.name, "NAME");
    EXPECT_EQ(e.name_colour, 14);
    EXPECT_EQ(e.special_font, 1);
    EXPECT_EQ(e.page_line, 4);
    EXPECT_STREQ(e.text, ZH "\\nabx");
    EXPECT_EQ(e.line_count, 2);
    EXPECT_EQ(e.colour[0], 0);
    EXPECT_EQ(e.colour[4], 15);
    EXPECT_EQ(e.ruby.count, 1);
    EXPECT_EQ(e.ruby.entries[0].basePos, 4);
    EXPECT_EQ(e.align[2], 1);
    EXPECT_EQ(e.link[0], -1);
    EXPECT_EQ(e.is_choice, 0);

    // A voice of the next message clears the second voice of its entry.
    record_backlog(BACKLOG_VOICE, "ghi.ogg", 0, 0, 0);
    EXPECT_EQ(backlog.entries[1].has_voice2, 0);

    // A choice: the items with their enabled flags, the one taken.
    choice_state.count = 3;
    // The second item is both overlong and disabled: it still takes its place in the entry, so the
    // third text is found at twice BACKLOG_ITEM_BYTES.
    strcpy(choice_state.items[0].text, "one");
    strcpy(choice_state.items[1].text, repeat("x", 70).c_str());
    strcpy(choice_state.items[2].text, "three");
    choice_state.items[0].enabled = choice_state.items[2].enabled = 1;
    record_backlog(BACKLOG_CHOICE, nullptr, 2, 0, 0);
    const BacklogEntry &c = backlog.entries[1];
    EXPECT_EQ(c.is_choice, 1);
    EXPECT_EQ(c.chosen, 2);
    EXPECT_EQ(c.choice_count, 3);
    EXPECT_EQ(c.line_count, 3);
    EXPECT_EQ(c.choice_enabled[1], 0);
    EXPECT_STREQ(c.text + 2 * BACKLOG_ITEM_BYTES, "three");
    EXPECT_EQ(strlen(c.text + BACKLOG_ITEM_BYTES), 54u) << "an item text keeps 54 bytes";

    // 300 messages: the ring holds 256 and wraps its write index.
    for (int i = 0; i < 298; i++)
        log_message("m" + std::to_string(i));
    // One message, one choice and 298 more messages make 300 records, so the write index has gone
    // round once and stands at 44.
    EXPECT_EQ(backlog.count, BACKLOG_ENTRY_COUNT);
    EXPECT_EQ(backlog.write_index, 300 % 256);
    EXPECT_STREQ(newest().text, "m297");
}

TEST_F(BacklogTest, LongTextsAndNamesAreCutBetweenCharacters)
{
    // A text keeps up to 219 bytes and a name up to 52. Here 217 + 2 fills the text exactly and
    // "tail" is lost; below, 218 + 2 would be one too many, so the whole pair goes and 218 remain.
    std::string name = repeat("n", 51) + ZH;
    log_message(repeat("x", 217) + ZH + "tail", name.c_str());
    EXPECT_EQ(strlen(newest().text), 219u);
    EXPECT_EQ(strlen(newest().name), 51u) << "the pair would pass byte 52";
    log_message(repeat("x", 218) + ZH);
    EXPECT_EQ(strlen(newest().text), 218u);
}

TEST_F(BacklogTest, AppendedTextKeepsTwoVoices)
{
    log_message("first");
    // Three appends with a voice each: only the first two are kept, and the
    // text is not updated by the third.
    for (int i = 0; i < 3; i++) {
        // The voice first waits in the entry being built; the append then moves it to the message
        // before. The third append finds both places taken, so its voice stays where it is and its
        // text is dropped.
        record_backlog(BACKLOG_VOICE, ("app" + std::to_string(i) + ".ogg").c_str(), 0, 10 * i, 0);
        message_state.current_line = i + 1;
        append("+" + std::to_string(i));
        layout_message_text();
        record_backlog(BACKLOG_APPEND, nullptr, 1, 0, 0);
        EXPECT_EQ(backlog.entries[backlog.write_index].has_voice, i < 2 ? 0 : 1)
            << "the voice moved from the entry being built";
    }
    // The message was logged without a voice, and the appended ones are kept apart from its own:
    // has_voice stays 0 while appended_count reaches 2.
    const BacklogEntry &e = newest();
    EXPECT_EQ(e.appended_count, 2);
    EXPECT_STREQ(e.text, "first+0+1");
    EXPECT_EQ(e.appended[0].start_line, 1);
    EXPECT_STREQ(e.appended[0].voice, "app0.ogg");
    EXPECT_EQ(e.appended[1].pan, 10);
    EXPECT_EQ(e.has_voice, 0);

    // An append after a choice updates the message before it.
    clear_backlog();
    log_message("msg");
    choice_state.count = 1;
    choice_state.items[0].enabled = 1;
    record_backlog(BACKLOG_CHOICE, nullptr, 0, 0, 0);
    // The newest entry is now the choice, so the append has to step back over it to entry 0. No
    // voice was waiting, so the appended part is marked as silent.
    append("more");
    record_backlog(BACKLOG_APPEND, nullptr, 0, 0, 0);
    EXPECT_STREQ(backlog.entries[0].text, "msgmore");
    EXPECT_EQ(backlog.entries[0].appended[0].has_voice, 0);
}

TEST_F(BacklogTest, PageBreakOfTheNewestEntry)
{
    // An empty log counts as no page break. After that only the newest entry decides, so "b" takes
    // back the answer that "a%O" gave.
    EXPECT_EQ(last_log_entry_breaks_page(), 0);
    log_message("a%O");
    EXPECT_EQ(last_log_entry_breaks_page(), 1);
    log_message("b");
    EXPECT_EQ(last_log_entry_breaks_page(), 0);
}

// The saved ring: byte offsets of a written entry and the reader's checks.
TEST_F(BacklogTest, SaveLayoutRoundTripsAndRefusesDamage)
{
    record_backlog(BACKLOG_VOICE, "v.ogg", 1, 7, 3);
    log_message("%TS012" ZH "%TEab", "NM");
    std::vector<uint8_t> bytes(BACKLOG_BYTES);
    write_backlog(&backlog, bytes.data());
    auto i32 = [&](size_t at) {
        // Puts the value together from the lowest byte up, whatever the host's byte order. The top
        // byte is widened to unsigned first, since shifting it into the sign bit of an int could
        // overflow.
        return (int32_t)(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24);
    };
    EXPECT_EQ(i32(4), 1) << "count";
    EXPECT_EQ(i32(8), 1) << "write index";
    // The first entry follows three 4-byte fields: the open flag, the count and the write index.
    // Offsets are written as plain numbers because a round trip alone would not notice the writer
    // and the reader changing together.
    const size_t e = 12;
    EXPECT_EQ(i32(e + 12), 1) << "has_voice";
    EXPECT_EQ(i32(e + 16), 7) << "voice_pan";
    EXPECT_EQ(memcmp(&bytes[e + 24], "v.ogg", 6), 0);
    EXPECT_EQ(i32(e + 48), 1) << "voice_kind";
    EXPECT_EQ(i32(e + 120), 100) << "size_percent";
    EXPECT_EQ(memcmp(&bytes[e + 457], "NM", 3), 0);
    // Links take two bytes per text byte. The tags leave the text, so the link covers the
    // double-byte character at bytes 0 and 1, and byte 2, the "a", has its link at 510 + 2 * 2 =
    // 514.
    EXPECT_EQ(bytes[e + 510], 12) << "the link of byte 0";
    EXPECT_EQ(bytes[e + 514], 0xFF) << "byte 2 has no link";
    EXPECT_EQ(i32(e + 2560) >> 23, 100) << "the layout word's size";
    EXPECT_EQ(memcmp(&bytes[e + 4104], ZH "ab", 5), 0);
    EXPECT_EQ(i32(e + 4324), 0) << "the next entry";

    static Backlog loaded;
    // Filled with a pattern first, so a field the reader forgets to set shows up in the
    // comparison.
    memset(&loaded, 0x55, sizeof loaded);
    ASSERT_EQ(read_backlog(bytes.data(), bytes.size(), &loaded), 1);
    EXPECT_EQ(memcmp(&loaded, &backlog, sizeof loaded), 0);

    // Each case overwrites a few bytes of the good save with a value just outside a limit or a
    // text that never ends. Numbers are stored lowest byte first: {0x01, 0x01, 0, 0} is 257 and
    // {0, 2, 0, 0} is 512. The last case lies in entry 255 although the count is 1, so the reader
    // has to check the unused entries too.
    struct Damage {
        const char *what;
        size_t at;
        std::vector<uint8_t> bytes;
    } damages[] = {
        {"count above 256", 4, {0x01, 0x01, 0, 0}},
        {"write index 256", 8, {0x00, 0x01, 0, 0}},
        {"negative count", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"voice without its NUL", e + 24, std::vector<uint8_t>(20, 'v')},
        {"name without its NUL", e + 457, std::vector<uint8_t>(53, 'n')},
        {"text without its NUL", e + 4104, std::vector<uint8_t>(220, 't')},
        {"voice kind 2", e + 48, {2, 0, 0, 0}},
        {"colour 16", e + 292, {16}},
        {"link 257", e + 510, {0x01, 0x01}},
        {"three appended voices", e + 132, {3, 0, 0, 0}},
        {"alignment 3", e + 280, {3, 0, 0, 0}},
        {"21 ruby entries", e + 3220, {21, 0, 0, 0}},
        {"size 512", e + 120, {0, 2, 0, 0}},
        {"four lines of a message", e, {4, 0, 0, 0}},
        {"chosen item 4", e + 100, {4, 0, 0, 0}},
        {"a page line far below the page", e + 4, {0x01, 0x04, 0, 0}},
        {"damage in the last entry", 12 + 255 * 4324 + 4104, std::vector<uint8_t>(220, 't')},
    };
    for (const Damage &d : damages) {
        std::vector<uint8_t> bad = bytes;
        memcpy(&bad[d.at], d.bytes.data(), d.bytes.size());
        // Four bytes of 0x55 make the count 0x55555555; finding it afterwards shows that a refused
        // save leaves the target's count as it was.
        memset(&loaded, 0x55, sizeof loaded);
        EXPECT_EQ(read_backlog(bad.data(), bad.size(), &loaded), 0) << d.what;
        EXPECT_EQ(loaded.count, 0x55555555) << d.what << ": nothing taken";
    }
    EXPECT_EQ(read_backlog(bytes.data(), bytes.size() - 1, &loaded), 0) << "short";
    // A saved open screen is not reopened.
    std::vector<uint8_t> open = bytes;
    // Byte 0 is the open flag; a set flag is accepted but read back as closed.
    open[0] = 1;
    ASSERT_EQ(read_backlog(open.data(), open.size(), &loaded), 1);
    EXPECT_EQ(loaded.open, 0);
}

TEST_F(BacklogTest, ScreenLinesOfMessagesAndChoices)
{
    log_message("first", "A");
    log_message("second\\nline");
    ASSERT_EQ(build_backlog_lines(), 1);
    // 8 blank lines, 4 lines, a blank line, 4 lines.
    ASSERT_EQ(backlog_total_lines, BACKLOG_PAGE_LINES);
    // A message always takes four lines, its name and three of text. Two messages and the
    // separator make 9, and 8 blanks on top fill the page of 17, so the newest text sits at the
    // bottom: name lines at 8 and 13, the separator at 12.
    EXPECT_EQ(backlog_top_line, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(backlog_lines[i].kind, BACKLOG_LINE_BLANK) << i;
    EXPECT_EQ(backlog_lines[8].kind, BACKLOG_LINE_NAME);
    // The literal is split because a hex escape takes every hex digit after it, and the name "A"
    // is one.
    EXPECT_STREQ(backlog_lines[8].text, "\xA1\x6A" "A" "\xA1\x69");
    EXPECT_EQ(backlog_lines[8].colour, 14);
    EXPECT_STREQ(backlog_lines[9].text, "first");
    EXPECT_EQ(backlog_lines[9].colour, 15) << "no voice";
    EXPECT_EQ(backlog_lines[10].kind, BACKLOG_LINE_BLANK);
    EXPECT_EQ(backlog_lines[12].kind, BACKLOG_LINE_BLANK) << "the separator";
    EXPECT_STREQ(backlog_lines[13].text, "\xA1\x6A\xA1\x69") << "no name: the brackets alone";
    EXPECT_EQ(backlog_lines[13].colour, 15);
    EXPECT_STREQ(backlog_lines[15].text, "line");
    // The line starts at byte 8 of the message text: six for "second" and two for the marker.
    EXPECT_EQ(backlog_lines[15].span[0], 8);
    EXPECT_EQ(backlog_can_scroll_down(), 0);

    // A choice lists its enabled items by their place among all items.
    choice_state.count = 3;
    strcpy(choice_state.items[0].text, "go");
    strcpy(choice_state.items[2].text, "stay");
    choice_state.items[0].enabled = choice_state.items[2].enabled = 1;
    record_backlog(BACKLOG_CHOICE, nullptr, 2, 0, 0);
    ASSERT_EQ(build_backlog_lines(), 1);
    // The choice takes the last four lines: a title and three rows. The disabled item gets no row
    // but still counts, so "stay" is numbered 3 in the second row and the last row stays blank.
    int title = backlog_total_lines - 4;
    EXPECT_STREQ(backlog_lines[title].text, "\xA1\x6A\xBF\xEF\xBE\xDC\xA1\x69");
    EXPECT_STREQ(backlog_lines[title + 1].text, "1.go");
    EXPECT_EQ(backlog_lines[title + 1].colour, 15);
    EXPECT_STREQ(backlog_lines[title + 2].text, "3.stay");
    EXPECT_EQ(backlog_lines[title + 2].colour, 12) << "the item taken";
    EXPECT_EQ(backlog_lines[title + 3].kind, BACKLOG_LINE_BLANK);
}

TEST_F(BacklogTest, AFullRingShowsTheNewest255AtTheLastPage)
{
    for (int i = 0; i < 300; i++)
        log_message("m" + std::to_string(i));
    ASSERT_EQ(build_backlog_lines(), 1);
    // Of 300 messages the newest 255 are shown, m45 to m299. At four lines each with 254
    // separators that makes 1274 lines, so the last page starts at 1274 - 17 = 1257.
    EXPECT_EQ(backlog_total_lines, 255 * 4 + 254);
    EXPECT_EQ(backlog_top_line, backlog_total_lines - BACKLOG_PAGE_LINES);
    EXPECT_STREQ(backlog_lines[1].text, "m45");
    EXPECT_STREQ(backlog_lines[backlog_total_lines - 3].text, "m299");
    EXPECT_EQ(backlog_can_scroll_down(), 0);

    // Page down near the end stops with the last line at the bottom.
    scroll_backlog_to(backlog_total_lines - 20);
    // The top line is 1254, three above the start of the last page, so there is still room to
    // scroll.
    EXPECT_EQ(backlog_can_scroll_down(), 1);
    // The command acts on the button named by backlog_hover. Here 4 pages down: 1254 + 17 would
    // pass the end, so it stops at 1257. Then 1 pages up to 1240 and 2 goes up one line to 1239.
    backlog_hover = 4;
    handle_backlog_command(1, 0, 0, 0);
    EXPECT_EQ(backlog_top_line, backlog_total_lines - BACKLOG_PAGE_LINES);
    backlog_hover = 1;
    handle_backlog_command(1, 0, 0, 0);
    EXPECT_EQ(backlog_top_line, backlog_total_lines - 2 * BACKLOG_PAGE_LINES);
    backlog_hover = 2;
    handle_backlog_command(1, 0, 0, 0);
    EXPECT_EQ(backlog_top_line, backlog_total_lines - 2 * BACKLOG_PAGE_LINES - 1);
    scroll_backlog_to(0);
    handle_backlog_command(1, 0, 0, 0);
    EXPECT_EQ(backlog_top_line, 0) << "line up at the top does nothing";
}

TEST_F(BacklogTest, VoiceGroupsFollowTheAppendedParts)
{
    record_backlog(BACKLOG_VOICE, "own.ogg", 0, 0, 0);
    log_message("one\\ntwo\\nthree");
    record_backlog(BACKLOG_VOICE, "later.ogg", 0, 0, 0);
    // The append brings no new text, only the waiting voice. With the current line at 2, that
    // voice belongs to the third line, "three", while the lines before it keep the entry's own
    // voice.
    message_state.current_line = 2;
    record_backlog(BACKLOG_APPEND, nullptr, 1, 0, 0);
    log_message("silent");
    ASSERT_EQ(build_backlog_lines(), 1);
    // Lines: 8 blanks, name, one, two, three, blank, name, silent, 2 blanks.
    EXPECT_EQ(backlog_line_group(8), 0) << "the name line stands for the entry's own voices";
    EXPECT_EQ(backlog_line_group(9), 0);
    EXPECT_EQ(backlog_line_group(10), 0);
    EXPECT_EQ(backlog_line_group(11), 1) << "the appended part";
    EXPECT_EQ(backlog_line_group(14), -1) << "no voice";
    EXPECT_EQ(backlog_line_group(13), -1) << "the name line of an entry without a voice";
    EXPECT_EQ(backlog_lines[9].colour, 12) << "a voiced entry";

    // A hovered line is stored as BACKLOG_HOVER_LINE plus its row on the page; with a single page,
    // row and line number are the same.
    backlog_hover = BACKLOG_HOVER_LINE + 11;
    int entry = -1, group = -1;
    ASSERT_TRUE(backlog_hovered_voice(&entry, &group));
    EXPECT_EQ(group, 1);
    backlog_hover = BACKLOG_HOVER_LINE + 8;
    ASSERT_TRUE(backlog_hovered_voice(&entry, &group));
    EXPECT_EQ(group, 0) << "a name line stands for the entry's own voices";
    backlog_hover = BACKLOG_HOVER_LINE + 14;
    EXPECT_FALSE(backlog_hovered_voice(&entry, &group));

    // Tab walks to the next line with another voice.
    backlog_hover = BACKLOG_HOVER_LINE + 9;
    focus_next_backlog_voice();
    EXPECT_EQ(backlog_hover, BACKLOG_HOVER_LINE + 11);
    focus_next_backlog_voice();
    EXPECT_EQ(backlog_hover, BACKLOG_HOVER_LINE + 8) << "wrapping round the page to the voiced name";
}
