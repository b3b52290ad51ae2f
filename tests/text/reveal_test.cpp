// Reveal pace, markup pauses, the end of a message and the fade queue.
#include "tests/text/text_fixture.h"
#include "platform/clock.h"
#include "script/frame_timers.h"
#include "script/vm.h"

class RevealTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // Time moves only when a test advances it, which makes the pass counts below exact.
        enable_virtual_clock(1, 1000);
        memset(&auto_mode, 0, sizeof auto_mode);
        input_locked = 0;
        stop_char_wait_counter();
    }
    void TearDown() override
    {
        // The virtual clock is switched off again so that it does not carry over into other tests.
        enable_virtual_clock(0, 0);
        TextTest::TearDown();
    }
    // Puts a message on show without the window code: the text is parsed, then laid out, and only
    // then are the flags set and the frame count zeroed. The mode is reset to 0, so a test that
    // wants another one sets it after this call.
    void start(const std::string &markup)
    {
        parse(markup);
        layout_message_text();
        message_state.mode = 0;
        message_state.waiting = 1;
        message_state.shown = 1;
        reveal_frames = 0;
    }
    // One pass of the window's reveal with f frames of 15 ms.
    int pass(int f)
    {
        // Clock and frame count move before the step, so the step sees the time at the end of the
        // pass. Once the message is complete no more steps run, and the byte count stays put.
        advance_virtual_clock((uint32_t)(15 * f));
        reveal_frames += f;
        if (!message_state.complete)
            run_reveal_step(f, (uint32_t)(15 * f));
        return message_state.revealed_bytes;
    }
};

TEST_F(RevealTest, PacePerSpeed)
{
    // A step shows as many characters as the pass has frames, then rests according to speed. At
    // speed 0, passes of one frame show the second character on the eighth pass; passes of three
    // frames show 3 at once and 6 on the fourth.
    struct PaceCase {
        int speed;
        int frames;
        std::vector<int> revealed; // after each pass
    } cases[] = {
        {0, 1, {1, 1, 1, 1, 1, 1, 1, 2, 2}},
        {0, 3, {3, 3, 3, 6, 6, 6, 9}},
        {1, 1, {1, 1, 1, 1, 1, 2}},
        {2, 1, {1, 1, 1, 2, 2, 2, 3}},
        {3, 2, {2, 4, 6}},
        {4, 1, {40}},
    };
    for (const PaceCase &c : cases) {
        config_values.values[CONFIG_MSG_SPEED] = c.speed;
        // Forty characters are more than any row reveals except speed 4, which shows them all in
        // one pass.
        start(repeat("a", 40));
        std::vector<int> got;
        for (size_t i = 0; i < c.revealed.size(); i++)
            got.push_back(pass(c.frames));
        EXPECT_EQ(got, c.revealed) << "speed " << c.speed << " frames " << c.frames;
    }
}

TEST_F(RevealTest, PacesOfModeAndMarkup)
{
    // Speed 3 would show a character on every one-frame pass, so the slower result below can only
    // come from mode 1.
    config_values.values[CONFIG_MSG_SPEED] = 3;
    start("abcdefgh");
    message_state.mode = 1;
    message_state.revealed_bytes = 0;
    std::vector<int> got;
    for (int i = 0; i < 7; i++)
        got.push_back(pass(1));
    EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 1, 1, 2})) << "mode 1: one character per 6 frames";

    start("ab" ZH "cd%FF");
    EXPECT_EQ(pass(1), 6) << "%FF shows everything";
    EXPECT_EQ(message_state.complete, 1);

    start(ZH "\\nb");
    EXPECT_EQ(pass(2), 4) << "a pair and a newline marker are one character each";

    input_locked = 1;
    // Speed 4 would show all six characters in the first pass; under the lock the result matches
    // the speed 2 row of the pace table.
    config_values.values[CONFIG_MSG_SPEED] = 4;
    start("abcdef");
    std::vector<int> locked;
    for (int i = 0; i < 4; i++)
        locked.push_back(pass(1));
    EXPECT_EQ(locked, (std::vector<int>{1, 1, 1, 2})) << "speed 2 while the script locks input";
    input_locked = 0;

}

TEST_F(RevealTest, CharacterWaitHoldsEachCharacter)
{
    config_values.values[CONFIG_MSG_SPEED] = 3;
    start("a%WS200bc");
    EXPECT_EQ(pass(1), 1);
    int passes = 0;
    // The counter leaves out the pass that reveals the character, so 15 means that b appears on
    // the sixteenth pass.
    while (pass(1) < 2)
        passes++;
    // One pass starts the pause, fourteen passes of 15 ms reach 200 ms.
    EXPECT_EQ(passes, 15);
    EXPECT_EQ(message_state.wait[1], 0) << "a pause is used up";
    // c carries its own 200 ms from %WS and is held just as long as b was.
    passes = 0;
    while (pass(1) < 3)
        passes++;
    EXPECT_EQ(passes, 15);
}

TEST_F(RevealTest, MessageEndsWithoutClickWait)
{
    config_values.values[CONFIG_MSG_SPEED] = 4;
    start("ab");
    pass(1);
    ASSERT_EQ(message_state.complete, 1);
    // The first argument tells whether the message was already complete before this frame; with 0
    // it keeps waiting, though the auto mode timing has started.
    run_message_end(0, 15);
    EXPECT_EQ(message_state.waiting, 1) << "not in the frame it became complete";
    EXPECT_EQ(auto_mode.timing, 1);
    run_message_end(1, 15);
    EXPECT_EQ(message_state.waiting, 0);

    start("ab%K");
    pass(1);
    run_message_end(1, 15);
    EXPECT_EQ(message_state.waiting, 1) << "%K waits for the player";
}

TEST_F(RevealTest, PauseAtTheEndEndsTheMessage)
{
    config_values.values[CONFIG_MSG_SPEED] = 4;
    // The pause belongs to the position after the last character, so it does not hold up the
    // reveal and runs in the end step instead.
    start("ab%T100");
    pass(1);
    ASSERT_EQ(message_state.complete, 1);
    int frames = 0;
    // The limit of 100 frames keeps a message that never ends from hanging the test.
    while (message_state.waiting && frames < 100) {
        advance_virtual_clock(15);
        run_message_end(1, 15);
        frames++;
    }
    EXPECT_EQ(message_state.shown, 0);
    EXPECT_EQ(frames, 9) << "started, then 7 x 15 ms to pass 100 ms, then ended";
}

TEST_F(RevealTest, FadeLengthsAndQueueLimits)
{
    const int expected_frames[4] = {45, 30, 15, 15};
    for (int speed = 0; speed < 4; speed++) {
        // Emptying the queue puts the new fade at index 0, where its level is read.
        empty_glyph_fade_queue();
        ASSERT_EQ(queue_glyph_fade(speed, {0, 0, 24, 24}, 0, 0, 0, 0, 0, 0, 0), 1);
        int frames = 0;
        // Level 1 is the finished state, so speed 0 takes 45 x 15 = 675 ms to get there.
        while (glyph_fade_queue.level[0] > 1) {
            advance_glyph_fades(1, 15);
            frames++;
        }
        EXPECT_EQ(frames, expected_frames[speed]) << "speed " << speed;
    }

    empty_glyph_fade_queue();
    for (int i = 0; i < 1024; i++)
        ASSERT_EQ(queue_glyph_fade(0, {0, 0, 10, 10}, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(queue_glyph_fade(0, {0, 0, 10, 10}, 0, 0, 0, 0, 0, 0, 0), 0) << "the 1025th";

    empty_glyph_fade_queue();
    // The rectangle is clipped to the 800 x 200 window, while one starting at y 300 has nothing
    // left and is refused. The last argument selects the taller page instead.
    EXPECT_EQ(queue_glyph_fade(0, {790, 190, 900, 300}, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(glyph_fade_queue.rect[0].right, 800);
    EXPECT_EQ(glyph_fade_queue.rect[0].bottom, 200);
    EXPECT_EQ(queue_glyph_fade(0, {0, 300, 10, 400}, 0, 0, 0, 0, 0, 0, 0), 0) << "outside the window";
    EXPECT_EQ(queue_glyph_fade(0, {0, 300, 10, 400}, 0, 0, 0, 0, 0, 0, 1), 1) << "inside the page";

    // Speed 4, effects skipped or an instant reveal finish what is queued.
    for (int how = 0; how < 3; how++) {
        empty_glyph_fade_queue();
        queue_glyph_fade(0, {0, 0, 10, 10}, 0, 0, 0, 0, 0, 0, 0);
        // Each round turns on just one of the three conditions. The call succeeds without adding
        // an entry, so the count stays 1 and the fade queued before it jumps to its end.
        EXPECT_EQ(queue_glyph_fade(how == 0 ? 4 : 0, {0, 0, 10, 10}, how == 1, how == 2, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(glyph_fade_queue.count, 1);
        EXPECT_EQ(glyph_fade_queue.level[0], 1);
    }
}
