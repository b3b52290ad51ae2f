// The frame timers and the shared progress counter.
#include <gtest/gtest.h>

#include <cstring>

#include "common/config_record.h"
#include "common/progress_counter.h"
#include "platform/window.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "shell/program.h"
#include "tests/support/game_driver.h"
#include "text/message_state.h"

// Feeds the progress counter and the frame timers hand-picked times, so no real clock takes part
// in the results. The counter tests build a ProgressCounter, advance it by elapsed milliseconds
// and read its fields back. The timer tests work on globals instead: they set them up, call
// update_frame_timers with an elapsed time and a current time, and look at what changed. The
// fixture clears part of that shared state before each test. The CONFIG_AUTO_MSG setting and
// message_state are not in that part, so a test that changes them has to put them back itself.
static ProgressCounter counter_of(int32_t repeats, uint32_t period, uint32_t start_delay)
{
    ProgressCounter c;
    memset(&c, 0, sizeof c);
    c.active = 1;
    c.repeats = repeats;
    c.period = period;
    c.start_delay = start_delay;
    return c;
}

TEST(ProgressCounter, AdvanceCases)
{
    // The steps are applied in order and only the final state is compared. With period 100 and 2
    // repeats, 250 uses both repeats and leaves 50; a further 100 makes 150, which is cut to 100
    // and ends the counter. With 3 repeats of 10, a pause of 1000 uses them all and stops at 10,
    // but the counter is still active after that one call. An endless counter may rest on its
    // period: 100 stays 100, and the next 30 gives 30.
    struct Case {
        const char *what;
        int32_t repeats;
        uint32_t period, start_delay;
        std::vector<uint32_t> steps;
        uint32_t value;
        int32_t active, repeats_after;
    } cases[] = {
        {"run once, 600 twice", 0, 1000, 0, {600, 600}, 1000, 0, 0},
        {"start delay 200, 150 then 100", 0, 1000, 200, {150, 100}, 50, 1, 0},
        {"repeats 2, 250", 2, 100, 0, {250}, 50, 1, 0},
        {"repeats 2, 250 then 100 clamps", 2, 100, 0, {250, 100}, 100, 0, 0},
        {"endless lands on the period", -1, 100, 0, {100}, 100, 1, -1},
        {"endless wraps on the next advance", -1, 100, 0, {100, 30}, 30, 1, -1},
        {"endless, a long pause", -1, 7, 0, {4000000000u}, 4000000000u % 7 ? 4000000000u % 7 : 7, 1, -1},
        {"repeats beyond a long pause", 3, 10, 0, {1000}, 10, 1, 0},
        {"period 0 finishes", -1, 0, 0, {5}, 0, 0, -1},
        {"period 0 run once finishes", 0, 0, 0, {5}, 0, 0, 0},
        {"a delay passed exactly counts nothing yet", 0, 100, 50, {50}, 0, 1, 0},
        {"nothing elapsed", 0, 100, 0, {0}, 0, 1, 0},
    };
    for (const Case &c : cases) {
        ProgressCounter counter = counter_of(c.repeats, c.period, c.start_delay);
        for (uint32_t step : c.steps)
            advance_counter(&counter, step);
        EXPECT_EQ(counter.value, c.value) << c.what;
        EXPECT_EQ(counter.active, c.active) << c.what;
        EXPECT_EQ(counter.repeats, c.repeats_after) << c.what;
    }
    // A finished run-once counter reads 0.0; a running one its fraction.
    ProgressCounter done = counter_of(0, 1000, 0);
    advance_counter(&done, 600);
    EXPECT_DOUBLE_EQ(counter_ratio(&done), 0.6);
    // The value is now at its end, 1000 of 1000, but the ratio is 0.0 and not 1.0. A caller can't
    // wait for 1.0 to learn that a run-once counter has finished.
    advance_counter(&done, 600);
    EXPECT_DOUBLE_EQ(counter_ratio(&done), 0.0);
    ProgressCounter delayed = counter_of(0, 1000, 200);
    // 150 of the 200 ms delay pass, so started stays 0. The next 100 uses the remaining 50, which
    // brings start_delay to 0 and sets started.
    advance_counter(&delayed, 150);
    EXPECT_EQ(delayed.started, 0);
    advance_counter(&delayed, 100);
    EXPECT_EQ(delayed.started, 1);
    EXPECT_EQ(delayed.start_delay, 0u);
    // A period of 0 must give 0.0 and not a division by zero, even while the counter is active.
    ProgressCounter idle = counter_of(0, 0, 0);
    EXPECT_DOUBLE_EQ(counter_ratio(&idle), 0.0);
    idle.active = 0;
    advance_counter(&idle, 10);
    EXPECT_EQ(idle.value, 0u);
}

TEST(ProgressCounter, StoredForm)
{
    // Seven 4-byte fields make 28 bytes, lowest byte first: -2 is FE FF FF FF, 300 (0x012C) is 2C
    // 01 and 1000 (0x03E8) is E8 03.
    ProgressCounter c = {-2, 1, 300, 1000, 1, 50, 7};
    uint8_t bytes[PROGRESS_COUNTER_BYTES];
    write_progress_counter(&c, bytes);
    const uint8_t expected[PROGRESS_COUNTER_BYTES] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0xE8, 3,
                                                      0,    0,    1,    0,    0, 0, 50, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(memcmp(bytes, expected, sizeof bytes), 0);
    // Left uninitialised, so a field the reader forgets to fill would most likely show up in the
    // comparison of the whole struct.
    ProgressCounter back;
    read_progress_counter(bytes, &back);
    EXPECT_EQ(memcmp(&back, &c, sizeof c), 0);
}

class FrameTimersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so a wait or a running auto mode left by one test would
        // change the timers of the next.
        memset(&vm_timer, 0, sizeof vm_timer);
        memset(&script_wait, 0, sizeof script_wait);
        memset(&auto_mode, 0, sizeof auto_mode);
        play_time_total = play_time_game = 0;
        click_wait_frame = 0;
        click_wait_step_ms = 0;
        transition_state.active = 0;
    }
};

TEST_F(FrameTimersTest, PlayTimeAndTheClickWaitIcon)
{
    // The first argument is the time since the last frame and is added up, 15 + 20 = 35. The
    // second is the current time, which the play time ignores.
    update_frame_timers(15, 10);
    update_frame_timers(20, 30);
    EXPECT_EQ(play_time_total, 35u);
    EXPECT_EQ(play_time_game, 35u);
    // The icon steps when more than 32 ms passed since its last step, and
    // wraps from 76 to 0.
    click_wait_step_ms = 1000;
    // 1032 - 1000 is exactly 32 and does not step; 33 does, and the step time then becomes the
    // current time.
    update_frame_timers(0, 1032);
    EXPECT_EQ(click_wait_frame, 0);
    update_frame_timers(0, 1033);
    EXPECT_EQ(click_wait_frame, 1);
    EXPECT_EQ(click_wait_step_ms, 1033u);
    click_wait_frame = 76;
    // 967 ms have passed since the last step, yet the icon moves by one frame only. Missed steps
    // are not caught up.
    update_frame_timers(0, 2000);
    EXPECT_EQ(click_wait_frame, 0);
}

TEST_F(FrameTimersTest, AutoModeDelays)
{
    EXPECT_EQ(auto_mode_char_delay(0), 16777215u);
    EXPECT_EQ(auto_mode_char_delay(1), 75u);
    EXPECT_EQ(auto_mode_char_delay(11), 7u);
    EXPECT_EQ(auto_mode_char_delay(12), 16777215u); // outside the table: never
    EXPECT_EQ(auto_mode_char_delay(-1), 16777215u);
    // AutoMsg 1, a 20-byte message: due 1500 ms after the timer started.
    config_values.values[CONFIG_AUTO_MSG] = 1;
    auto_mode.start_ms = 5000;
    auto_mode.text_length = 20;
    // 20 bytes at 75 ms each make 1500 ms, so the message is due from 5000 + 1500 = 6500 on, that
    // moment included.
    EXPECT_EQ(auto_mode_message_due(6499), 0);
    EXPECT_EQ(auto_mode_message_due(6500), 1);
    // "Never" times a long text does not overflow into a short delay.
    config_values.values[CONFIG_AUTO_MSG] = 0;
    auto_mode.start_ms = 0;
    auto_mode.text_length = 1024;
    // 1024 x 16777215 is 17179868160. Cut to 32 bits it would be 0xFFFFFC00, which is below the
    // time given here, so the message would wrongly count as due.
    EXPECT_EQ(auto_mode_message_due(0xFFFFFFF0u), 0);
    config_values.values[CONFIG_AUTO_MSG] = 0;
}

TEST_F(FrameTimersTest, TimedWaitsAndAutoModeHolds)
{
    // A transition holds auto mode: the wait until decide does not end.
    config_values.values[CONFIG_AUTO_MSG] = 11; // 7 ms
    auto_mode = AutoMode{1, 1, 0, 100};
    // A duration of 0 is the wait until decide, which auto mode ends after five character delays,
    // here 5 x 7 = 35 ms from 100. At 200 that time is long over, so only the transition can be
    // holding the wait.
    script_wait = ScriptWait{1, 100, 0};
    transition_state.active = 1;
    update_frame_timers(15, 200);
    EXPECT_EQ(script_wait.active, 1);
    transition_state.active = 0;
    update_frame_timers(15, 134); // 34 ms: below 5 x 7
    EXPECT_EQ(script_wait.active, 1);
    update_frame_timers(15, 135);
    EXPECT_EQ(script_wait.active, 0);
    config_values.values[CONFIG_AUTO_MSG] = 0;
    // A negative duration has nothing to wait for.
    script_wait = ScriptWait{1, 100, -5};
    // No time has passed since the start at 100 and the setting is back to "never", so only the
    // negative duration can end this wait.
    update_frame_timers(15, 100);
    EXPECT_EQ(script_wait.active, 0);
}

// Takes the window system's events as the message pump does.
static void take_window_messages()
{
    WindowMessage message;
    // The body is empty because taking a message is the whole effect; the loop ends when the queue
    // has none left.
    while (take_window_message(&message)) {
    }
}

TEST_F(FrameTimersTest, AMinimisedWindowHoldsAutoMode)
{
    ASSERT_TRUE(start_window_system("sorvane_c"));
    main_window = create_platform_window("timers", 0, 0, 0, 0, 0, 800, 600);
    ASSERT_NE(main_window, nullptr);
    // AutoMsg 1, a 20-byte message waiting for its click: due at 1500 ms.
    config_values.values[CONFIG_AUTO_MSG] = 1;
    // The message is due at 1000 + 20 x 75 = 2500 and the wait below at 1000 + 5 x 75 = 1375. At
    // 2600 both are overdue, so the minimised window is what holds them.
    auto_mode = AutoMode{1, 1, 20, 1000};
    message_state.click_wait = message_state.waiting = message_state.shown = 1;
    minimise_window();
    take_window_messages();
    ASSERT_TRUE(platform_window_minimised(main_window));
    update_frame_timers(15, 2600);
    EXPECT_EQ(message_state.waiting, 1);
    // The wait until decide is held too.
    script_wait = ScriptWait{1, 1000, 0};
    update_frame_timers(15, 2600);
    EXPECT_EQ(script_wait.active, 1);
    restore_window();
    take_window_messages();
    ASSERT_FALSE(platform_window_minimised(main_window));
    update_frame_timers(15, 2615);
    EXPECT_EQ(script_wait.active, 0);
    update_frame_timers(15, 2630);
    EXPECT_EQ(message_state.waiting, 0);
    EXPECT_EQ(message_state.shown, 0);

    // The window goes before the window system it belongs to, and the global pointer is cleared so
    // that later tests don't see a destroyed window.
    destroy_platform_window(main_window);
    main_window = nullptr;
    stop_window_system();
    message_state = MessageState{};
    config_values.values[CONFIG_AUTO_MSG] = 0;
}
