// The game clock pause: nested pauses keep the first time, the resume shifts
// every running start time by the whole interval, idle timers stay.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "screens/clock_pause.h"
#include "script/frame_timers.h"
#include "script/transition.h"

TEST(ClockPause, SecondPauseKeepsTheFirstTimeAndResumeShiftsByTheWholeInterval)
{
    enable_virtual_clock(1, 10000);
    clock_pause = ClockPause{};
    vm_timer = VmTimer{0, 1, 0, 9000, 12000};
    auto_mode = AutoMode{1, 1, 10, 9500};
    transition_state = TransitionState{1, 3, 25, 9, 10, 9900, 300, 0};

    pause_game_clock();
    EXPECT_EQ(game_clock_now(), 10000u);
    advance_virtual_clock(400);
    pause_game_clock(); // a second menu from the first
    EXPECT_EQ(clock_pause.paused_at, 10000u);
    EXPECT_EQ(game_clock_now(), 10000u);
    advance_virtual_clock(600);
    resume_game_clock(0);
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_EQ(game_clock_now(), 11000u);

    EXPECT_EQ(vm_timer.deadline_ms, 13000u);
    EXPECT_EQ(auto_mode.start_ms, 10500u);
    // The transition ends at the same relative point: 100 ms of 300 were gone.
    EXPECT_EQ(get_clock_ms() - transition_state.start_ms, 100u);

    // Nothing happens for a resume without a pause.
    resume_game_clock(0);
    EXPECT_EQ(vm_timer.deadline_ms, 13000u);
    enable_virtual_clock(0, 0);
}

TEST(ClockPause, IdleAndElapsedTimersAreNotShifted)
{
    vm_timer = VmTimer{0, 1, 1, 0, 500};       // armed but already elapsed
    auto_mode = AutoMode{1, 0, 0, 700};        // on, not waiting
    transition_state = TransitionState{0, 0, 0, 9, 10, 800, 0, 0};
    shift_game_timers(100, 5);
    EXPECT_EQ(vm_timer.deadline_ms, 500u);
    EXPECT_EQ(auto_mode.start_ms, 700u);
    EXPECT_EQ(transition_state.start_ms, 800u);
    vm_timer.expired = 0;
    shift_game_timers(100, 5);
    EXPECT_EQ(vm_timer.deadline_ms, 605u);
}
