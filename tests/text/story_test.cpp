// The road of a message end to end: the real start-up and frame loop run
// headless on the virtual clock; a named message is shown at its place in the
// presented frame and marked read, a click ends it, a two-item choice
// appears, a click on the second bar branches there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/config_record.h"
#include "platform/font.h"
#include "shell/config.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/draw_text.h"
#include "text/message_state.h"
#include "text/read_flags.h"

static const char *STORY =
    "    read_block 2\n"
    "    message_name 7 0 15 15 \"NAME\" \"ab\\n%Kcd\"\n"
    "    choice 2\n"
    "        item 10 \"left\" 0 1 6 left\n"
    "        item 11 \"right\" 0 1 6 right\n"
    "    end\n"
    "left:\n"
    "    message 20 0 15 \"L%K\"\n"
    "    end\n"
    "right:\n"
    "    message 21 0 15 \"R%K\"\n"
    "idle:\n"
    "    yield\n"
    "    jump idle\n";

static void click(int x, int y)
{
    move_mouse(x, y);
    run_game_frames(1);
    press_mouse_button(1, x, y);
    run_game_frames(1);
    release_mouse_button(1, x, y);
    run_game_frames(2);
}

TEST(Story, NamedMessageThenChoiceByClicks)
{
    use_fake_fonts(1);
    install_test_game(make_test_game("story", STORY));
    ASSERT_TRUE(start_game({}, 1000));
    // Instant text without effects, the window at the bottom.
    use_instant_text_settings();
    run_game_frames(5);

    ASSERT_EQ(message_state.shown, 1);
    EXPECT_STREQ(message_state.text, "ab\\ncd");
    EXPECT_EQ(message_state.complete, 1);
    EXPECT_EQ(message_state.waiting, 1) << "%K waits for the click";
    EXPECT_EQ(is_message_read(7, 1), 1);
    EXPECT_EQ(read_flags[2 * 1000], 0x80) << "block 2, id 7";

    // The fake glyphs are full-ink boxes in colour 15 (white): the name at
    // x 121 (4 bytes, centred on 141), y 22; line 0 at (49, 86); line 1 at
    // y 86 + 24 + 9, in the window at y 400.
    const uint32_t white = 0xFFFFFF;
    EXPECT_EQ(presented_pixel(121 + 2, 400 + 22 + 4), white);
    EXPECT_EQ(presented_pixel(49 + 2, 400 + 86 + 4), white);
    EXPECT_EQ(presented_pixel(49 + 12 + 2, 400 + 86 + 4), white) << "the second character";
    EXPECT_EQ(presented_pixel(49 + 2, 400 + 119 + 4), white) << "line 1";
    EXPECT_NE(presented_pixel(49 + 40, 400 + 86 + 4), white) << "nothing past the line";
    EXPECT_NE(presented_pixel(49 + 2, 300), white) << "nothing above the window";

    // A click ends the message; the choice follows.
    click(400, 500);
    run_game_frames(3);
    ASSERT_EQ(choice_state.shown, 1);
    EXPECT_EQ(choice_state.enabled_count, 2);
    EXPECT_STREQ(message_state.text, "ab\\ncd") << "the message stays behind the choice";
    EXPECT_EQ(presented_pixel(121 + 2, 400 + 22 + 4), white) << "its name, drawn again from the log";
    EXPECT_EQ(presented_pixel(49 + 12 + 2, 400 + 86 + 4), white) << "line 0 behind the choice";
    EXPECT_EQ(presented_pixel(49 + 2, 400 + 119 + 4), white) << "line 1 behind the choice";

    // Two bars at y 67 and 133 of the area at (78, 118); the texts centred.
    int second_bar_y = CHOICE_AREA_Y + choice_bar_y(2, 1);
    EXPECT_EQ(second_bar_y, 251);
    click(400, second_bar_y + 30);
    run_game_frames(3);
    EXPECT_EQ(choice_state.shown, 0);
    EXPECT_EQ(is_message_read(11, 1), 1) << "the chosen item is marked";
    EXPECT_EQ(read_choice_counts[2], 1u);
    EXPECT_STREQ(message_state.text, "R") << "the script branched to the second item";
    EXPECT_EQ(stop_game(), 0);
}
