// parse_command_line over the design's options and its malformed and long cases.
#include <gtest/gtest.h>

#include <string>

#include "shell/program.h"

TEST(CommandLine, Options)
{
    struct Case {
        std::string line;
        int result;
        std::string label;
        int explicit_label, s, w, n;
    };
    const std::string long_label(300, 'a');
    const Case cases[] = {
        {"", 0, "START", 0, 0, 0, 0},
        {"/lsave003", 0, "save003", 1, 0, 0, 0},
        {"/l\"save003\"", 0, "save003", 1, 0, 0, 0},
        {"/l\"save 003\" /s", 0, "save 003", 1, 1, 0, 0},
        {"/l", -1, "", 0, 0, 0, 0},
        {"/l /s", -1, "", 0, 0, 0, 0},
        {"/", -1, "", 0, 0, 0, 0},
        {"/s /", -1, "", 0, 1, 0, 0},
        {"/x", 0, "START", 0, 0, 0, 0},
        {"/xs", 0, "START", 0, 0, 0, 0},
        // "/w" is inside the token "s/w": only its first letter counts.
        {"/s/w", 0, "START", 0, 1, 0, 0},
        {"/s,/w", 0, "START", 0, 1, 1, 0},
        {"junk /n /w", 0, "START", 0, 0, 1, 1},
        {"/l" + long_label, 0, long_label.substr(0, 259), 1, 0, 0, 0},
        {"/l\"" + long_label + "\"", 0, long_label.substr(0, 259), 1, 0, 0, 0},
        // An unclosed quote: the label runs to the end and the scan stops there.
        {"/l\"save003", 0, "save003", 1, 0, 0, 0},
        {"/l\"", 0, "", 1, 0, 0, 0},
        // A Big5 pair whose trail byte is a backslash stays whole in the label.
        {"/l\xA4\x5C" "b /s", 0, "\xA4\x5C" "b", 1, 1, 0, 0},
        {"/l\"\xA4\x5C\" /w", 0, "\xA4\x5C", 1, 0, 1, 0},
        // A lead byte without its trail ends the token.
        {"/lab\xA4", 0, "ab", 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        show_dialog_option = ignore_wheel_option = unused_n_option = 0;
        StartOptions options;
        EXPECT_EQ(parse_command_line(c.line.c_str(), &options), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_EQ(std::string(options.start_label), c.label) << c.line;
            EXPECT_EQ(options.explicit_label, c.explicit_label) << c.line;
        }
        EXPECT_EQ(show_dialog_option, c.s) << c.line;
        EXPECT_EQ(ignore_wheel_option, c.w) << c.line;
        EXPECT_EQ(unused_n_option, c.n) << c.line;
    }
}

TEST(CommandLine, LongLabelIsCutOnACharacterBoundary)
{
    // 258 ASCII bytes then a Big5 pair: 260 bytes, cut before the pair.
    std::string label = std::string(258, 'a') + "\xA4\xA4";
    StartOptions options;
    ASSERT_EQ(parse_command_line(("/l" + label).c_str(), &options), 0);
    EXPECT_EQ(std::string(options.start_label), std::string(258, 'a'));
}
