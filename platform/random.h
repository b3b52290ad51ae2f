// The engine's random numbers: what the C run time's rand()/srand() gave the
// design, the same sequence for the same seed on every platform.
#pragma once
#include <cstdint>

// The run time's 15-bit linear congruential generator: seed once, then each
// call returns 0..32767 (state = state * 214013 + 2531011; result bits 16..30).
void seed_random(uint32_t seed);
int next_random();
