// The 15-bit linear congruential generator of the original's C run time.
#include "platform/random.h"

#include <atomic>

static std::atomic<uint32_t> random_state{1};

void seed_random(uint32_t seed)
{
    random_state.store(seed, std::memory_order_relaxed);
}

int next_random()
{
    uint32_t s = random_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    random_state.store(s, std::memory_order_relaxed);
    return (int)((s >> 16) & 0x7fff);
}
