// The glossary's texts: "tips.dat" made by the tips tool and read back, the
// damaged files the reader refuses, the keyword lookups, the punctuation
// folding, the page tokeniser, and the list's buttons and keyboard cursor.
#include "tests/text/text_fixture.h"

#include <vector>

#include "archive/little_endian.h"
#include "platform/big5.h"
#include "tests/support/test_support.h"
#include "text/glossary_texts.h"
#include "text/keyword_windows.h"

// Packs a tips source (UTF-8) with the tips tool and returns the file's bytes.
static std::string pack_tips(const std::string &name, const std::string &source)
{
    std::string dir = make_test_folder(name);
    write_test_file(dir + "/tips.txt", source);
    std::string err;
    // A failure is recorded with the tool's own message but does not stop the function, since
    // ASSERT cannot be used where a value is returned.
    EXPECT_EQ(run_command({tool_path("tips"), "pack", dir + "/tips.txt", dir + "/tips.dat"}, nullptr, &err), 0) << err;
    return read_test_file(dir + "/tips.dat");
}

// A page belongs to the keyword line before it, and a list line gives a category followed by its
// keyword ids. Keyword 5 is in two lists and keyword 200 has no pages, which the lookups below
// rely on.
static const char *TIPS_SOURCE =
    "# two categories\n"
    "keyword 5 湖\n"
    "page first %CF00Fred%CFFFF page\n"
    "page second\n"
    "page third\n"
    "keyword 7 塔樓\n"
    "page see %TS005lake%TE\\nnext line\n"
    "keyword 200 AB\n"
    "list 0 5 7\n"
    "list 3 200 5\n";

// The parsed glossary lives in the global keyword_texts, so it is freed both before and after each
// test to keep one test's texts out of the next.
class GlossaryTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        free_keyword_texts(&keyword_texts);
    }
    void TearDown() override
    {
        free_keyword_texts(&keyword_texts);
        TextTest::TearDown();
    }
    static void load(const std::string &bytes)
    {
        ASSERT_EQ(parse_tips_file(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &keyword_texts), 1);
    }
};

TEST_F(GlossaryTest, TipsFileRoundTripsThroughTheTool)
{
    std::string bytes = pack_tips("tips_round", TIPS_SOURCE);
    load(bytes);
    // The block length in the last four bytes, the tables after the block.
    uint32_t block = read_u32_le(reinterpret_cast<const uint8_t *>(bytes.data()) + bytes.size() - 4);
    EXPECT_EQ(keyword_texts.blob_size, block);
    // After the block come the lists, each a count and its ids: two with two ids take 12 bytes
    // each, eight empty ones 4 each. Then follow two tables of 257 four-byte entries, 1028 bytes
    // each, and the block length.
    EXPECT_EQ(bytes.size(), block + (4 + 8) + (4 + 8) + 8 * 4 + 2 * 1028 + 4u);
    EXPECT_EQ(keyword_texts.count[0], 2);
    EXPECT_EQ(keyword_texts.count[3], 2);
    EXPECT_EQ(keyword_texts.count[9], 0);
    EXPECT_EQ(keyword_texts.page_count[5], 3u);
    EXPECT_EQ(keyword_texts.page_count[200], 0u);
    // The source is UTF-8 but the packed texts are Big5, so the expected name is converted first.
    EXPECT_STREQ(get_keyword_name(7), utf8_to_big5("塔樓").c_str());
    // The arguments are the category, the position in its list and the page. The position is not a
    // keyword id.
    EXPECT_STREQ(get_keyword_page_text(0, 0, 1), "second");
    EXPECT_STREQ(get_keyword_page_text(3, 1, 2), "third") << "keyword 5 through its second list";
    EXPECT_STREQ(get_keyword_page_text(0, 0, 3), "") << "past its pages: the next keyword's name is no page";
    EXPECT_STREQ(get_keyword_page_text(3, 0, 0), "") << "a keyword without pages";
    EXPECT_STREQ(get_keyword_page_text(0, 5, 0), "");
    EXPECT_STREQ(get_keyword_page_text(-1, -1, 0), "");
    int category, index;
    // Keyword 5 is also in list 3; the lowest category wins.
    EXPECT_TRUE(find_keyword(5, &category, &index));
    EXPECT_EQ(category, 0);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(find_keyword(200, &category, &index));
    EXPECT_EQ(category, 3);
    EXPECT_FALSE(find_keyword(6, &category, &index));
    // A failed search overwrites both outputs with -1, so no earlier result is left in them.
    EXPECT_EQ(category, -1);
    EXPECT_EQ(index, -1);

    std::string listed = make_test_folder("tips_listed") + "/tips.dat";
    write_test_file(listed, bytes);
    std::string out;
    ASSERT_EQ(run_command({tool_path("tips"), "list", listed}, &out), 0);
    EXPECT_NE(out.find("0 7 塔樓"), std::string::npos) << out;
}

TEST_F(GlossaryTest, DamagedTipsFilesLeaveAnEmptyGlossary)
{
    const std::string good = pack_tips("tips_damage", TIPS_SOURCE);
    const size_t block = read_u32_le(reinterpret_cast<const uint8_t *>(good.data()) + good.size() - 4);
    // Returns a copy of the good file with four bytes at one offset replaced, so each case has a
    // single fault.
    auto with_u32 = [&](size_t at, uint32_t v) {
        std::string s = good;
        write_u32_le(reinterpret_cast<uint8_t *>(&s[at]), v);
        return s;
    };
    // The offsets follow the layout: block is the first list's count, block + 4 its first id, and
    // the last four bytes the block length. Ids run from 0 to 256, so 257 is the first bad one.
    // With 80 bytes left after the block, the lists use 56 and the tables, which need 2056, cannot
    // fit.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"three bytes", "abc"},
        {"a block past the file", with_u32(good.size() - 4, (uint32_t)good.size())},
        {"a list past the tables", with_u32(block, 0x40000000)},
        {"a keyword id of 257", with_u32(block + 4, 257)},
        {"no room for the tables", good.substr(0, block + 80) + good.substr(good.size() - 4)},
        {"more pages than bytes", with_u32(good.size() - 4 - 1028 + 4 * 5, 0xFFFFFFFF)},
    };
    for (const Case &c : cases) {
        // A leftover value, to show that a refused file also clears what was there before.
        keyword_texts.count[0] = 99;
        EXPECT_EQ(parse_tips_file(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(), &keyword_texts),
                  0)
            << c.what;
        EXPECT_EQ(keyword_texts.blob, nullptr) << c.what;
        for (int k = 0; k < KEYWORD_CATEGORY_COUNT; k++)
            EXPECT_EQ(keyword_texts.count[k], 0) << c.what;
    }
    // A name offset past the block is no name, not a read outside it.
    load(with_u32(good.size() - 4 - 2 * 1028 + 4 * 7, 0x7FFFFFFF));
    // Unlike the cases above, this file still loads. Only keyword 7 is affected: its name and its
    // pages both come back empty.
    EXPECT_STREQ(get_keyword_name(7), "");
    EXPECT_STREQ(get_keyword_page_text(0, 1, 0), "");

    // Missing: the glossary is empty.
    strcpy(config_values.InstallDir, make_test_folder("tips_missing").c_str());
    EXPECT_EQ(load_tips_file(), 0);
    EXPECT_EQ(keyword_texts.count[0], 0);
    // Written in capitals, while the loader's usual name is in lower case.
    write_test_file(std::string(config_values.InstallDir) + "/TIPS.DAT", good);
    EXPECT_EQ(load_tips_file(), 1) << "found without regard to case";
    EXPECT_EQ(keyword_texts.count[0], 2);
}

TEST_F(GlossaryTest, FullWidthPunctuationFoldsToSingleBytes)
{
    // Most pairs shrink to one byte, but 87 49 grows to three spaces. A lone lead byte at the end
    // is copied as it is. In the escape case %C takes four argument bytes, as in %CF00F, so both
    // pairs after it stay.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\x81\x41" "b", "a\xA4" "b"},
        {"\x81\x42\x81\x44\x81\x45\x81\x49", "\xA1.\xA5!"},
        {"\x81\x69x\x81\x6A", "(x)"},
        {"\x81\x75\x81\x76", "\xA2\xA3"},
        {"\x87\x49|\x87\x53|", "   | |"},
        {ZH WEN, ZH WEN},
        // Escape codes are copied whole: the pair inside %C is not folded.
        {"%C\x81\x41\x81\x41" "c", "%C\x81\x41\x81\x41" "c"},
        {"\\n\x81\x44", "\\n."},
        {"\x81", "\x81"},
    };
    for (const Case &c : cases) {
        char text[KEYWORD_PAGE_BYTES];
        snprintf(text, sizeof text, "%s", c.in.c_str());
        fold_fullwidth_punctuation(text, sizeof text);
        EXPECT_EQ(std::string(text), c.out) << c.in;
    }
    // Three spaces for two bytes: the text stays within its buffer.
    char small[8] = "\x87\x49\x87\x49";
    // Four bytes become six spaces, which with the terminator take 7 of the 8 bytes.
    fold_fullwidth_punctuation(small, sizeof small);
    EXPECT_STREQ(small, "      ");
}

TEST_F(GlossaryTest, PagesTokeniseIntoColoursAndLinks)
{
    KeywordPage page;
    parse_keyword_text("a%CF00Fb%CFFFFc", &page);
    // The codes leave the text, and colour and link are indexed by the bytes that remain. Text
    // before any code has colour 15 and no link.
    EXPECT_STREQ(page.text, "abc");
    EXPECT_EQ(page.colour[0], 15);
    EXPECT_EQ(page.colour[1], 8) << "F00F is colour 8";
    EXPECT_EQ(page.colour[2], 15);
    EXPECT_EQ(page.link[0], -1);

    parse_keyword_text("x%TS012" ZH "%TEy%TS0a1z%TEw", &page);
    EXPECT_STREQ(page.text, "x" ZH "yzw");
    // Both bytes of the double-byte character carry the link, so "y" is at index 3 and "z" at 4.
    EXPECT_EQ(page.link[1], 12);
    EXPECT_EQ(page.link[2], 12);
    EXPECT_EQ(page.link[3], -1);
    EXPECT_EQ(page.link[4], 0) << "\"0a1\" reads as 0 the way the markup reads numbers";
    // Parsing has a side effect: showing a link to a keyword marks that keyword in keyword_state.
    EXPECT_EQ(keyword_state[12], 1) << "a linked keyword is met";

    parse_keyword_text("%TSabcq%TS999r", &page);
    EXPECT_EQ(page.link[0], -1) << "not a number: no link";
    EXPECT_EQ(page.link[1], -1) << "outside 0..256: no link";

    // Markers stay, other codes go with their argument bytes; a lone "%"
    // and a final one are text.
    parse_keyword_text("a%Nb\\nc%WS100d%AS01e%FFxyzf%K%10g%", &page);
    // %N turns into the two-character marker \n. %WS takes three argument bytes, %AS two, %FF
    // three and %K none, and all of them vanish with their codes. %10 is no code, so it stays.
    EXPECT_STREQ(page.text, "a\\nb\\ncdef%10g%");
    parse_keyword_text("%T1", &page);
    EXPECT_STREQ(page.text, "1") << "an argument that is not all there stays as text";

    // A page longer than the buffer is cut between characters.
    std::string long_page = repeat(ZH, 600);
    parse_keyword_text(long_page.c_str(), &page);
    // 1022 bytes are 511 whole characters out of the 600 given.
    EXPECT_EQ(strlen(page.text), 1022u);
}

TEST_F(GlossaryTest, ListButtonsAndKeyboardCursor)
{
    std::string source = "";
    // Twelve keywords, all in category 2, are one more than the eleven rows checked below, so the
    // list can scroll.
    for (int id = 0; id < 12; id++)
        source += "keyword " + std::to_string(id) + " k" + std::to_string(id) + "\n";
    source += "list 2";
    for (int id = 0; id < 12; id++)
        source += " " + std::to_string(id);
    source += "\nlist 4 3\n";
    load(pack_tips("tips_list", source));
    // Clears the window state first, since the category and first row set next would otherwise be
    // lost.
    zero_keyword_windows();
    keyword_category = 2;
    keyword_first_row = 0;
    EXPECT_FALSE(is_keyword_list_button_enabled(KEYWORD_LIST_SCROLL_UP));
    EXPECT_TRUE(is_keyword_list_button_enabled(KEYWORD_LIST_SCROLL_DOWN));
    EXPECT_FALSE(is_keyword_list_button_enabled(KEYWORD_LIST_FIRST_TAB + 2)) << "the current tab";
    EXPECT_TRUE(is_keyword_list_button_enabled(KEYWORD_LIST_FIRST_TAB + 3));
    EXPECT_TRUE(is_keyword_list_button_enabled(KEYWORD_LIST_FIRST_ROW + 10));
    // Scrolling stops when the first row is the category's last keyword.
    int moved = 0;
    while (scroll_keyword_list(1))
        moved++;
    // Eleven steps take the first row from 0 to 11, the index of the last of the twelve keywords.
    EXPECT_EQ(moved, 11);
    EXPECT_EQ(keyword_first_row, 11);
    EXPECT_FALSE(is_keyword_list_button_enabled(KEYWORD_LIST_FIRST_ROW + 1)) << "one row left";
    EXPECT_TRUE(is_keyword_list_button_enabled(KEYWORD_LIST_FIRST_ROW));

    // The cursor: first is the first tab; right past the end of a row goes
    // to the next row's rightmost counting cell.
    keyword_first_row = 0;
    // Needs the list back at the top: after the scrolling only one row was enabled, and scroll up
    // would count as a cell.
    EXPECT_EQ(keyword_list_nav_first(), 6);
    EXPECT_EQ(keyword_list_nav_right(), 16);
    EXPECT_EQ(keyword_list_nav_right(), 17) << "scroll up is disabled at the top";
    keyword_list_hover = 0;
    EXPECT_EQ(keyword_list_nav_down(), 6) << "with nothing hovered a move acts as first";
    // Tabs are 6 to 15, and 8 is the current one, which is disabled and skipped. The eight moves
    // go through 7, 9, 10, 11, 12, 13, 14 and 15.
    for (int i = 0; i < 8; i++)
        keyword_list_nav_down();
    EXPECT_EQ(keyword_list_hover, 15) << "the last tab, past the current one";
    EXPECT_EQ(keyword_list_nav_right(), 25);
    EXPECT_EQ(keyword_list_nav_right(), 5) << "from the last row of names to scroll down";
    EXPECT_EQ(keyword_list_nav_down(), 3);
    EXPECT_EQ(keyword_list_nav_left(), 2);
}
