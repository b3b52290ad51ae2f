// The game clock pause: while a menu is up (and while the window is
// inactive) the running start times of the game stand still, and afterwards
// they move forward by the paused interval so that waits, animations and
// transitions go on where they stopped. Owns `clock_pause`.
#pragma once
#include <cstdint>

struct ClockPause {
    uint32_t paused_at; // the clock when the pause began
    int32_t paused;
};

extern ClockPause clock_pause;

// Pauses once: a second call while paused keeps the first time.
void pause_game_clock();

// Ends a pause: every running start time moves forward by the paused
// interval plus extra (callers pass 0). Nothing unless paused.
void resume_game_clock(uint32_t extra);

// Adds interval + extra to every running start time and deadline of the game.
void shift_game_timers(uint32_t interval, uint32_t extra);

// The game clock's "now": the pause time while paused, else the clock.
uint32_t game_clock_now();
