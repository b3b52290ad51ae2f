// The message instructions' side of the log, run by the interpreter from
// scripts assembled with ryk: the voice of the entry, messages that are not
// logged, appended text, the clear instruction and the script's backlog.
#include "tests/text/script_text_fixture.h"

#include "text/backlog.h"
#include "text/backlog_screen.h"

// Starts each test with an empty log, so that entries[0] is the first message the test's own
// script logs.
class LogInstructionsTest : public ScriptTextTest {
protected:
    void SetUp() override
    {
        ScriptTextTest::SetUp();
        clear_backlog();
    }
    // Runs until the script waits for a message, then ends that message.
    void next_message()
    {
        // waiting is cleared only after the tick, so the caller can still check the message just
        // shown, and the next tick runs on from it.
        tick();
        message_state.waiting = 0;
    }
};

TEST_F(LogInstructionsTest, AVoiceJustBeforeAMessageIsItsVoice)
{
    // A voice goes only to the message directly after it. The first is taken by "voiced" and not
    // carried over to "silent"; the second is lost to the read_block between it and its message.
    load("voice 0 -1 0 1 -20 3 \"abc01\"\n"
         "message 1 0 15 \"voiced\"\n"
         "message 2 0 15 \"silent\"\n"
         "voice 0 -1 0 0 0 0 \"abc02\"\n"
         "read_block 4\n"
         "message 3 0 15 \"not right after\"\n"
         "end\n");
    next_message();
    ASSERT_EQ(backlog.count, 1);
    const BacklogEntry &voiced = backlog.entries[0];
    EXPECT_EQ(voiced.has_voice, 1);
    EXPECT_STREQ(voiced.voice, "abc01.ogg") << "the name the voice played under";
    EXPECT_EQ(voiced.voice_kind, 1);
    // The script's pan of -20 is logged as ten times that, -200.
    EXPECT_EQ(voiced.voice_pan, -200);
    EXPECT_EQ(voiced.voice_reverb, 3);
    next_message();
    EXPECT_EQ(backlog.entries[1].has_voice, 0);
    next_message();
    EXPECT_EQ(backlog.entries[2].has_voice, 0) << "another instruction came between";
    EXPECT_EQ(backlog.count, 3);
}

// Messages that are not logged leave no gap: "four" directly follows "one" in the entries.
TEST_F(LogInstructionsTest, ModeThreeAndEmptyMessagesAreNotLogged)
{
    load("message 1 0 15 \"one\"\n"
         "message 2 3 15 \"two\"\n"
         "message 3 0 15 \"%K\"\n"
         "message 4 0 15 \"four\"\n"
         "end\n");
    for (int i = 0; i < 4; i++)
        next_message();
    ASSERT_EQ(backlog.count, 2);
    EXPECT_STREQ(backlog.entries[0].text, "one");
    EXPECT_STREQ(backlog.entries[1].text, "four");
}

TEST_F(LogInstructionsTest, AppendedTextUpdatesTheLoggedMessage)
{
    load("message 1 0 15 \"first\"\n"
         "append 2 \" more\"\n"
         "end\n");
    tick();
    // Five is the length of "first". The append needs the whole text revealed before it can extend
    // the message and its log entry.
    message_state.revealed_bytes = 5;
    message_state.waiting = 0;
    tick();
    ASSERT_EQ(backlog.count, 1) << "the append logs no entry of its own";
    EXPECT_STREQ(backlog.entries[0].text, "first more");
    EXPECT_EQ(backlog.entries[0].appended_count, 1);
}

TEST_F(LogInstructionsTest, TheClearInstructionEmptiesTheLog)
{
    load("message 1 0 15 \"one\"\nclear_log\nmessage 2 0 15 \"two\"\nend\n");
    next_message();
    EXPECT_EQ(backlog.count, 1);
    // This tick runs clear_log and then logs "two", so the count is 1 again with a new entry. The
    // write index of 1 shows that writing restarted at the first slot.
    next_message();
    EXPECT_EQ(backlog.count, 1);
    EXPECT_STREQ(backlog.entries[0].text, "two");
    EXPECT_EQ(backlog.write_index, 1);
}

// The instruction sets the screen's source to 1 but leaves the backlog closed, even though "one"
// has been logged. Because it yields, the second message appears only in the tick after it.
TEST_F(LogInstructionsTest, TheScriptsBacklogHasNoLinesAndDoesNotOpen)
{
    load("message 1 0 15 \"one\"\nbacklog\nmessage 2 0 15 \"two\"\nend\n");
    next_message();
    EXPECT_EQ(tick(), 1) << "the instruction yields";
    EXPECT_EQ(backlog.open, 0);
    EXPECT_EQ(backlog_screen.source, 1);
    tick();
    EXPECT_STREQ(message_state.text, "two") << "the script goes on";
}
