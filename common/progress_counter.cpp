// advance_counter, counter_ratio and the stored form of ProgressCounter.
#include "common/progress_counter.h"

#include <cstddef>

#include "archive/little_endian.h"

static_assert(offsetof(ProgressCounter, repeats) == 0);
static_assert(offsetof(ProgressCounter, active) == 4);
static_assert(offsetof(ProgressCounter, value) == 8);
static_assert(offsetof(ProgressCounter, period) == 12);
static_assert(offsetof(ProgressCounter, started) == 16);
static_assert(offsetof(ProgressCounter, start_delay) == 20);
static_assert(offsetof(ProgressCounter, delay_elapsed) == 24);

void advance_counter(ProgressCounter *counter, uint32_t elapsed)
{
    if (!counter->active)
        return;
    if (counter->start_delay != 0) {
        uint64_t waited = (uint64_t)counter->delay_elapsed + elapsed;
        counter->delay_elapsed = waited > UINT32_MAX ? UINT32_MAX : (uint32_t)waited;
        if (waited < counter->start_delay)
            return;
        // Only the time beyond the delay counts towards the period.
        elapsed = (uint32_t)(waited - counter->start_delay);
        counter->started = 1;
        counter->start_delay = 0;
    }
    if (elapsed == 0)
        return;
    uint64_t value = (uint64_t)counter->value + elapsed;
    uint32_t period = counter->period;
    if (counter->repeats == 0 || period == 0) {
        // Without a period a counter has nothing to repeat: it is finished.
        counter->value = value < period ? (uint32_t)value : period;
        if (counter->value == period)
            counter->active = 0;
        return;
    }
    if (value > period) {
        // Whole periods at once: a long pause must not turn into a long loop.
        uint64_t wraps = (value - 1) / period;
        value -= wraps * period;
        if (counter->repeats > 0)
            counter->repeats = wraps >= (uint64_t)counter->repeats ? 0 : counter->repeats - (int32_t)wraps;
    }
    counter->value = (uint32_t)value;
}

double counter_ratio(const ProgressCounter *counter)
{
    if (!counter->active || counter->period == 0)
        return 0.0;
    return (double)counter->value / (double)counter->period;
}

void write_progress_counter(const ProgressCounter *counter, uint8_t out[PROGRESS_COUNTER_BYTES])
{
    write_u32_le(out + 0, (uint32_t)counter->repeats);
    write_u32_le(out + 4, (uint32_t)counter->active);
    write_u32_le(out + 8, counter->value);
    write_u32_le(out + 12, counter->period);
    write_u32_le(out + 16, (uint32_t)counter->started);
    write_u32_le(out + 20, counter->start_delay);
    write_u32_le(out + 24, counter->delay_elapsed);
}

// Every field value is usable: advance_counter and counter_ratio cope with any
// period, so nothing is refused here.
void read_progress_counter(const uint8_t in[PROGRESS_COUNTER_BYTES], ProgressCounter *counter)
{
    counter->repeats = (int32_t)read_u32_le(in + 0);
    counter->active = (int32_t)read_u32_le(in + 4);
    counter->value = read_u32_le(in + 8);
    counter->period = read_u32_le(in + 12);
    counter->started = (int32_t)read_u32_le(in + 16);
    counter->start_delay = read_u32_le(in + 20);
    counter->delay_elapsed = read_u32_le(in + 24);
}
