// The millisecond clock and sleeping: what the multimedia timer (timeGetTime)
// and Sleep gave the design.
// The clock is a u32 counting from start-up; compare times by unsigned
// differences (now - start), never by <. Tests switch to a virtual clock that
// moves only when told to (or when the program sleeps).
#pragma once
#include <cstdint>

// Milliseconds since the first call (real clock) or the virtual time.
uint32_t get_clock_ms();

// Sleeps for ms milliseconds; under the virtual clock advances it by ms instead.
void sleep_ms(uint32_t ms);

// Switches the virtual clock on (starting at start_ms) or back to the real one.
void enable_virtual_clock(int on, uint32_t start_ms);

// Moves the virtual clock forward by ms (wrapping at 2^32 like the real one).
void advance_virtual_clock(uint32_t ms);

// 1 while the virtual clock is in use.
int virtual_clock_enabled();

// Seconds since the Unix epoch (what time(NULL) gave the start-up seed).
uint32_t get_wall_clock_seconds();
