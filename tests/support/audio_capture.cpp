// The measures over captured sound and the disk driver's file.
#include "tests/support/audio_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "media/sound_channel.h"
#include "media/sound_system.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// Measures the tone and level of captured stereo sound, gets such sound from the running game
// through SDL's disk driver, and waits for the sound streams' threads. use_disk_audio sets the
// environment and so has to come before SDL opens its audio; play_until_written then runs the game
// and rereads the file until it is long enough. The stream waits watch the channels' atomic
// counters instead of the file.
double tone_amplitude(const Capture &capture, int side, size_t from, size_t count, double hz)
{
    double w = 2 * M_PI * hz / 44100.0;
    double coefficient = 2 * cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count && from + i < capture.frames(); i++) {
        double x = capture.samples[2 * (from + i) + (size_t)side] / 32768.0;
        double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // |X|^2 of a sine of amplitude A over N samples is (A N / 2)^2.
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Solves the formula above for A: with N 100 and A 0.5 the power is 625, and 2 * 25 / 100
    // gives 0.5 again. Rounding can leave a tiny negative power, which sqrt would turn into NaN.
    // count must not be 0.
    return 2.0 * sqrt(power > 0 ? power : 0) / (double)count;
}

// The result is in sample units, up to 32768, not scaled to 1 as in tone_amplitude. The mean is
// over the frames really present, and 0 when there are none.
double rms(const Capture &capture, int side, size_t from, size_t count)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < count && from + i < capture.frames(); i++, n++) {
        double x = capture.samples[2 * (from + i) + (size_t)side];
        sum += x * x;
    }
    return n ? sqrt(sum / (double)n) : 0.0;
}

void use_disk_audio(const std::string &path)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

Capture read_disk_audio(const std::string &path)
{
    std::string data = read_test_file(path);
    Capture capture;
    // The file may still be growing, so an odd last byte is dropped: 11 bytes give 5 samples,
    // which frames() counts as 2 frames.
    capture.samples.resize(data.size() / 2);
    memcpy(capture.samples.data(), data.data(), capture.samples.size() * 2);
    return capture;
}

void play_until_written(const std::string &path, size_t frames)
{
    // Gives up quietly after 400 rounds of 10 ms, so the caller has to check the length it got.
    for (int i = 0; i < 400 && read_disk_audio(path).frames() < frames; i++) {
        run_game_frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int wait_for_stream_passes(int passes)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Every channel's count is noted before the first wait, so passes made while waiting for one
    // channel count for the others too.
    std::vector<std::pair<SoundChannel *, uint32_t>> live;
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++)
        if (SoundChannel *c = get_slot_channel(slot))
            live.push_back({c, c->passes.load()});
    for (auto &[c, from] : live)
        for (;;) {
            int32_t state = c->state.load();
            // An ended stream may make no more passes, and waiting for them would use up the time
            // limit.
            if (state == CHANNEL_FINISHED || state == CHANNEL_FAILED)
                break;
            // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFF to 1 is 2
            // passes. A channel still opening is let go with its play pending.
            if (c->passes.load() - from >= (uint32_t)passes && (state == CHANNEL_OPENING || !c->play_pending.load()))
                break;
            if (std::chrono::steady_clock::now() >= limit)
                return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    return 1;
}

void let_streams_catch_up(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // Counting starts after the sleep, so both passes are new ones. ADD_FAILURE marks the test
    // failed but lets it run on.
    if (!wait_for_stream_passes(2))
        ADD_FAILURE() << "a stream's thread stopped making passes";
}
