// The string table, the 256-byte rule of the message box and caller text
// passed through it unchanged.
#include <gtest/gtest.h>

#include <string>

#include "screens/system_requests.h"
#include "script/vm.h"
#include "shell/messages.h"

TEST(StringTable, Texts)
{
    // The whole table, word for word (the misspelling of 17 included).
    const char *const texts[17] = {
        "MingLiu",
        "(Reserved)",
        "(Reserved)",
        "(Reserved)",
        "Please use DirectX8 or later.",
        "Please install Plus! or IE4 or later.",
        "Initializing DirectDraw failed.",
        "Initializing DirectSound failed.",
        "Initializing DirectInput failed.",
        "Application formatting error",
        "Registry error",
        "This program does not work in 'suspended' mode.",
        "Unknown error",
        "Memory allocation error",
        "File[%s] could not be opened",
        "Playing movie file has failed",
        "Script excuting error",
    };
    for (int id = 1; id <= 17; id++) {
        EXPECT_STREQ(load_string_resource(id), texts[id - 1]) << id;
        // Later calls return the cached slot.
        EXPECT_EQ(load_string_resource(id), load_string_resource(id)) << id;
    }
    EXPECT_STREQ(load_string_resource(STRING_DEFAULT_FONT), "MingLiu");
    EXPECT_STREQ(load_string_resource(STRING_REGISTRY_ERROR), "Registry error");
    EXPECT_STREQ(load_string_resource(STRING_SCRIPT_ERROR), "Script excuting error");
    EXPECT_STREQ(load_string_resource(0), "");
    EXPECT_STREQ(load_string_resource(18), "");
}

// Outside text (a file name, a message) is an argument, never a format: its
// '%' signs reach the box as they are.
TEST(MessageBox, PercentSignsInTextAreShownUnchanged)
{
    begin_message_box_capture();
    show_message_box(nullptr, BOX_OK, "c", "%s", "100% %s %d %n %%");
    show_missing_file("a%s%n.ogg");
    show_script_error(2, nullptr, "b%d%%.ryk");
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "100% %s %d %n %%\r\n");
    EXPECT_EQ(boxes[1].text, "File[a%s%n.ogg] could not be opened\r\n");
    EXPECT_EQ(boxes[1].caption, "Script excuting error");
    EXPECT_EQ(boxes[2].text, "File[b%d%%.ryk] could not be opened\r\n");
}

TEST(MessageBox, LongTextIsCutKeepingTheLineBreak)
{
    begin_message_box_capture();
    std::string long_text(300, 'a');
    show_message_box(nullptr, BOX_OK | BOX_ICON_ERROR, "caption", "%s", long_text.c_str());
    show_message_box(nullptr, BOX_OK, "c", "%d%%", 5);
    // A Big5 pair is never split by the cut.
    std::string big5(252, 'b');
    big5 += "\xA4\xA4";
    show_message_box(nullptr, BOX_OK, "c", "%s", big5.c_str());
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text.size(), 255u);
    EXPECT_EQ(boxes[0].text.substr(253), "\r\n");
    EXPECT_EQ(boxes[0].caption, "caption");
    EXPECT_EQ(boxes[0].type, (unsigned)(BOX_OK | BOX_ICON_ERROR));
    EXPECT_EQ(boxes[1].text, "5%\r\n");
    EXPECT_EQ(boxes[2].text, std::string(252, 'b') + "\r\n");
}
