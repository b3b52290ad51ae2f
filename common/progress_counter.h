// The shared elapsed-time counter of the message, layer, effect and Direct3D
// code: owners start it by setting its fields, then add each frame's elapsed
// time with advance_counter. Records saved raw embed it (28 bytes).
#pragma once
#include <cstdint>

struct ProgressCounter {
    int32_t repeats;        // 0: run once; > 0: wraps left; < 0: endless
    int32_t active;         // the counter runs
    uint32_t value;         // ms counted in the current period
    uint32_t period;        // length of one period in ms
    int32_t started;        // the start delay has passed
    uint32_t start_delay;   // ms still to wait before counting; 0 = none
    uint32_t delay_elapsed; // ms waited towards start_delay
};

enum { PROGRESS_COUNTER_BYTES = 28 };
static_assert(sizeof(ProgressCounter) == PROGRESS_COUNTER_BYTES);

// Adds elapsed ms: the start delay first, then the period. A run-once counter
// stops at the end of its period; a repeating one keeps its phase. A counter
// with period 0 finishes at once.
void advance_counter(ProgressCounter *counter, uint32_t elapsed);

// value / period, or 0.0 when the counter is not active (or has no period).
double counter_ratio(const ProgressCounter *counter);

// The stored form, little-endian, fields in declaration order.
void write_progress_counter(const ProgressCounter *counter, uint8_t out[PROGRESS_COUNTER_BYTES]);
void read_progress_counter(const uint8_t in[PROGRESS_COUNTER_BYTES], ProgressCounter *counter);
