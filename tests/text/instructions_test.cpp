// The message, choice and read-flag instructions run by the interpreter from
// scripts assembled with ryk.
#include "tests/text/script_text_fixture.h"

#include "common/game_data.h"
#include "common/script_vars.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "script/frame_timers.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/message_window.h"
#include "text/read_flags.h"

using InstructionsTest = ScriptTextTest;

// The first tick runs read_block and the message, then stops there, so read_block 9 has not run
// while the message waits.
TEST_F(InstructionsTest, MessageFillsTheStateMarksReadAndWaits)
{
    load("read_block 3\n"
         "message 15 0 3 \"ab%K\"\n"
         "read_block 9\n"
         "end\n");
    EXPECT_EQ(tick(), 1);
    const MessageState &m = message_state;
    EXPECT_STREQ(m.text, "ab");
    EXPECT_EQ(m.text_colour, 3);
    EXPECT_EQ(m.waiting, 1);
    EXPECT_EQ(m.shown, 1);
    EXPECT_EQ(m.click_wait, 1);
    // already_read tells whether the message was read before this showing, so it stays 0 although
    // the same tick sets the read flag below.
    EXPECT_EQ(m.already_read, 0);
    // Each block has 1000 bytes and each id one bit: 3 * 1000 + 15 / 8 = 3001, and bit 15 % 8 = 7
    // gives 0x80.
    EXPECT_EQ(read_flags[3001], 0x80) << "block 3, id 15";
    // Four is the length of the markup "ab%K", not of the parsed text "ab".
    EXPECT_EQ(auto_mode.text_length, 4);
    EXPECT_EQ(message_window_state.visible, 1);
    tick();
    EXPECT_EQ(m.read_block, 3) << "the script waits for the message";
    // The test ends the message itself by clearing waiting; the next tick then goes on to
    // read_block 9.
    message_state.waiting = 0;
    tick();
    EXPECT_EQ(m.read_block, 9);
}

TEST_F(InstructionsTest, NamedMessageAndReadSkip)
{
    config_values.values[CONFIG_AUTO_SKIP] = 1;
    // The block is set before the mark because a read flag lies in the current block, and this
    // script has no read_block of its own.
    message_state.read_block = 0;
    mark_message_read(4, 0);
    // The operands are id 4, mode 0, name colour 14, text colour 15, then the two strings.
    load("message_name 4 0 14 15 \"NAME\" \"text\"\nend\n");
    tick();
    EXPECT_STREQ(message_state.name, "NAME");
    EXPECT_EQ(message_state.has_name, 1);
    EXPECT_EQ(message_state.name_colour, 14);
    EXPECT_EQ(message_state.already_read, 1);
    EXPECT_EQ(message_state.read_skip, 1);
}

// A mode 3 message that holds only %K leaves the old text in place but still sets the mode and
// waits for a click again.
TEST_F(InstructionsTest, EmptyClickWaitOfModeThreeKeepsThePreviousMessage)
{
    load("message 1 0 15 \"first\"\nmessage 2 3 15 \"%K\"\nend\n");
    tick();
    message_state.waiting = 0;
    tick();
    EXPECT_STREQ(message_state.text, "first");
    EXPECT_EQ(message_state.mode, 3);
    EXPECT_EQ(message_state.click_wait, 1);
    EXPECT_EQ(message_state.waiting, 1);
}

TEST_F(InstructionsTest, ChoiceOfDisabledItemsRunsOn)
{
    // The fourth operand of an item enables it. Both are 0 here, so no choice is shown and the
    // script falls through to read_block 7 instead of jumping to "there".
    load("choice 2\n"
         "item 1 \"a\" 0 0 6 there\n"
         "item 2 \"b\" 0 0 6 there\n"
         "read_block 7\n"
         "yield\n"
         "there:\n"
         "end\n");
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(choice_state.shown, 0);
    EXPECT_EQ(message_state.read_block, 7) << "the next instruction ran in the same frame";
}

TEST_F(InstructionsTest, ChosenItemJumpsAndIsMarked)
{
    // Action 6 jumps to a label; action 3 stores a value, here 42 in variable 100.
    load("read_block 2\n"
         "choice 2\n"
         "item 10 \"yes\" 0 1 6 yes\n"
         "item 11 \"no\" 0 1 3 1 100 0 42\n"
         "end\n"
         "yes:\n"
         "read_block 5\n"
         "end\n");
    EXPECT_EQ(tick(), 1);
    ASSERT_EQ(choice_state.shown, 1);
    EXPECT_EQ(choice_state.count, 2);
    EXPECT_EQ(choice_state.enabled_count, 2);
    EXPECT_STREQ(choice_state.items[0].text, "yes");
    EXPECT_EQ(choice_state.items[1].var_index, 100);
    EXPECT_EQ(choice_state.items[1].value, 42);
    // Running an item closes the choice, marks the item's id as read and counts it for block 2.
    // The jump only shows once the next tick runs the script from its new place.
    EXPECT_EQ(run_choice_item(0, nullptr), 1);
    EXPECT_EQ(choice_state.shown, 0);
    EXPECT_EQ(is_message_read(10, 1), 1);
    EXPECT_EQ(read_choice_counts[2], 1u);
    tick();
    EXPECT_EQ(message_state.read_block, 5) << "the jump was taken";
    // The item records outlive the closed choice, so the second item can still be run. Its
    // assignment takes effect at once, without a tick.
    EXPECT_EQ(run_choice_item(1, nullptr), 1);
    EXPECT_EQ(script_vars[100], 42);
}

// An append is accepted only once the earlier text is revealed. Otherwise it reports its own text
// in a message box and leaves the message as it was.
TEST_F(InstructionsTest, AppendNeedsARevealedMessage)
{
    load("message 1 0 15 \"ab\"\nappend 2 \"cd\"\nend\n");
    tick();
    message_state.waiting = 0;
    tick();
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("[cd]"), std::string::npos);
    EXPECT_STREQ(message_state.text, "ab");

    load("message 1 0 15 \"ab\"\nappend 2 \"cd\"\nend\n");
    tick();
    // Two is the full length of "ab", so this time the append joins its text, waits again and
    // marks its own id 2 as read.
    message_state.revealed_bytes = 2;
    message_state.waiting = 0;
    tick();
    EXPECT_STREQ(message_state.text, "abcd");
    EXPECT_EQ(message_state.waiting, 1);
    EXPECT_EQ(is_message_read(2, 1), 1);
}

TEST_F(InstructionsTest, ReadBlockFollowsCallsAndReturns)
{
    // The called script is assembled to SUB.ryk before the main script runs, since the call finds
    // it by name.
    write_test_file(folder + "/sub.txt", "read_block 8\nmessage 3 0 15 \"x\"\nreturn\n");
    std::string err;
    ASSERT_EQ(run_command({"ryk", "asm", folder + "/sub.txt", folder + "/SUB.ryk"}, nullptr, &err), 0) << err;
    load("read_block 4\ncall \"SUB\"\nmessage 3 0 15 \"y\"\nend\n");
    tick();
    EXPECT_EQ(message_state.read_block, 8);
    EXPECT_EQ(is_message_read(3, 1), 1);
    message_state.waiting = 0;
    tick();
    EXPECT_EQ(message_state.read_block, 4) << "the call's block is undone on return";
    // Id 3 is used in both scripts and sets bit 3 (0x08) in the first byte of each block, so equal
    // ids in different blocks do not collide.
    EXPECT_EQ(read_flags[4 * 1000], 0x08);
    EXPECT_EQ(read_flags[8 * 1000], 0x08);
}

TEST_F(InstructionsTest, SmallInstructions)
{
    load("keyword_met 12\nnew_page\nclear_log\nredraw_text\nyield\nend\n");
    // Both modes are switched on after loading, so the zeros checked below come from the
    // instructions run in this one tick.
    auto_mode.on = 1;
    message_state.skip_mode = 1;
    tick();
    EXPECT_EQ(keyword_state[12], 1);
    EXPECT_EQ(auto_mode.on, 0);
    EXPECT_EQ(message_state.skip_mode, 0);
    EXPECT_EQ(message_state.full_redraw, 1);
}
