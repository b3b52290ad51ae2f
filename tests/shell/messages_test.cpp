// The string table and the 256-byte rule of the message box.
#include <gtest/gtest.h>

#include <string>

#include "shell/messages.h"

TEST(StringTable, Texts)
{
    EXPECT_STREQ(load_string_resource(1), "MingLiu");
    EXPECT_STREQ(load_string_resource(11), "Registry error");
    EXPECT_STREQ(load_string_resource(15), "File[%s] could not be opened");
    EXPECT_STREQ(load_string_resource(17), "Script excuting error");
    EXPECT_STREQ(load_string_resource(0), "");
    EXPECT_STREQ(load_string_resource(18), "");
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
