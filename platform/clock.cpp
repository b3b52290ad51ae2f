// Monotonic millisecond clock with a test-controlled virtual mode.
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <thread>
#include <chrono>

static std::atomic<int> virtual_on{0};
static std::atomic<uint32_t> virtual_now{0};

static uint64_t read_monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// The real clock counts from the first reading, so it starts near 0 like the
// design's clock after boot and wraps after 49.7 days.
static uint64_t clock_origin_ms = read_monotonic_ms();

uint32_t get_clock_ms()
{
    if (virtual_on.load(std::memory_order_acquire))
        return virtual_now.load(std::memory_order_acquire);
    return (uint32_t)(read_monotonic_ms() - clock_origin_ms);
}

void sleep_ms(uint32_t ms)
{
    if (virtual_on.load(std::memory_order_acquire)) {
        virtual_now.fetch_add(ms, std::memory_order_acq_rel);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void enable_virtual_clock(int on, uint32_t start_ms)
{
    virtual_now.store(start_ms, std::memory_order_release);
    virtual_on.store(on ? 1 : 0, std::memory_order_release);
}

void advance_virtual_clock(uint32_t ms)
{
    virtual_now.fetch_add(ms, std::memory_order_acq_rel);
}

int virtual_clock_enabled()
{
    return virtual_on.load(std::memory_order_acquire);
}

uint32_t get_wall_clock_seconds()
{
    return (uint32_t)time(nullptr);
}
