// The audio layer: the level and pan law, the ring with its locks and play
// modes, resampling, focus muting, the reverb, and the real SDL device through
// the disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_reverb.h"
#include "tests/support/test_support.h"

namespace {

struct CaptureDevice {
    AudioDevice *device;
    CaptureDevice()
    {
        begin_audio_capture();
        device = create_audio_device();
    }
    ~CaptureDevice()
    {
        destroy_audio_device(device);
        end_audio_capture();
    }
    std::vector<int16_t> mix(uint32_t frames)
    {
        std::vector<int16_t> out(2 * frames);
        mix_captured_audio(device, out.data(), frames);
        return out;
    }
};

// Fills a stereo buffer's whole ring with (left, right) sample pairs from fill(frame).
template <typename Fill>
void fill_ring(AudioBuffer *buffer, uint32_t bytes, int channels, Fill fill)
{
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(lock_audio_buffer(buffer, 0, bytes, &p1, &n1, &p2, &n2));
    ASSERT_EQ(n1, bytes);
    ASSERT_EQ(n2, 0u);
    int16_t *pcm = static_cast<int16_t *>(p1);
    for (uint32_t f = 0; f < bytes / (2u * (uint32_t)channels); f++)
        for (int c = 0; c < channels; c++)
            pcm[f * (uint32_t)channels + (uint32_t)c] = fill(f, c);
    unlock_audio_buffer(buffer);
}

} // namespace

TEST(AudioLayer, VolumeAndPanFollowTheHundredthsOfADecibelLaw)
{
    CaptureDevice capture;
    ASSERT_NE(capture.device, nullptr);
    AudioBuffer *buffer = create_audio_buffer(capture.device, 2, 44100, 4000, 0);
    ASSERT_NE(buffer, nullptr);
    fill_ring(buffer, 4000, 2, [](uint32_t, int) { return (int16_t)10000; });
    play_audio_buffer(buffer, 1);
    struct Case {
        int32_t volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 10000, 10000},
        {-602, 0, 5000, 5000},       // -6.02 dB is half the amplitude
        {0, 500, 5623, 10000},      // a pan to the right attenuates the left side
        {0, -500, 10000, 5623},
        {0, -10000, 10000, 0},      // fully left: the right side is silent
        {0, 10000, 0, 10000},
        {-10000, 0, 0, 0},
        {-2000, -1000, 1000, 316},  // both laws together
        {-20000, 20000, 0, 0},      // beyond the range: limited
    };
    for (const Case &c : cases) {
        set_audio_buffer_volume(buffer, c.volume);
        set_audio_buffer_pan(buffer, c.pan);
        std::vector<int16_t> out = capture.mix(16);
        EXPECT_NEAR(out[0], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1) << c.volume << " " << c.pan;
    }
}

TEST(AudioLayer, LocksSplitAtTheRingsEndAndRefuseWhatDoesNotFit)
{
    CaptureDevice capture;
    AudioBuffer *buffer = create_audio_buffer(capture.device, 2, 44100, 400, 0);
    ASSERT_NE(buffer, nullptr);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_TRUE(lock_audio_buffer(buffer, 392, 16, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 8u);
    EXPECT_EQ(static_cast<uint8_t *>(p1) - static_cast<uint8_t *>(p2), 392);
    unlock_audio_buffer(buffer);
    ASSERT_TRUE(lock_audio_buffer(buffer, 0, 0, &p1, &n1, &p2, &n2)); // an empty lock is fine
    unlock_audio_buffer(buffer);
    EXPECT_FALSE(lock_audio_buffer(buffer, 400, 4, &p1, &n1, &p2, &n2));
    EXPECT_FALSE(lock_audio_buffer(buffer, 0, 404, &p1, &n1, &p2, &n2));
    // Formats DirectSound would refuse.
    EXPECT_EQ(create_audio_buffer(capture.device, 3, 44100, 600, 0), nullptr);
    EXPECT_EQ(create_audio_buffer(capture.device, 2, 50, 400, 0), nullptr);
    EXPECT_EQ(create_audio_buffer(capture.device, 2, 44100, 402, 0), nullptr);
}

TEST(AudioLayer, LoopingPlayWrapsOneShotPlayStopsAtTheEnd)
{
    CaptureDevice capture;
    AudioBuffer *buffer = create_audio_buffer(capture.device, 2, 44100, 400, 0); // 100 frames
    ASSERT_NE(buffer, nullptr);
    fill_ring(buffer, 400, 2, [](uint32_t f, int c) { return (int16_t)(c ? -(int)f : (int)f); });

    // Nothing plays before Play.
    std::vector<int16_t> out = capture.mix(10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(get_audio_buffer_position(buffer), 0u);

    play_audio_buffer(buffer, 1);
    out = capture.mix(250);
    for (uint32_t f = 0; f < 250; f++) {
        ASSERT_EQ(out[2 * f], (int)(f % 100)) << f;
        ASSERT_EQ(out[2 * f + 1], -(int)(f % 100)) << f;
    }
    EXPECT_EQ(get_audio_buffer_position(buffer), 50u * 4);

    // Stopped, the cursor stays; played again it goes on from there.
    stop_audio_buffer(buffer);
    out = capture.mix(10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(get_audio_buffer_position(buffer), 50u * 4);
    play_audio_buffer(buffer, 0);
    out = capture.mix(60);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[2 * 49], 99);
    EXPECT_EQ(out[2 * 50], 0); // a one-shot play ends at the ring's end
    EXPECT_FALSE(audio_buffer_playing(buffer));
    EXPECT_EQ(get_audio_buffer_position(buffer), 0u);
}

TEST(AudioLayer, OtherRatesAreResampledAndMonoPlaysOnBothSides)
{
    CaptureDevice capture;
    AudioBuffer *buffer = create_audio_buffer(capture.device, 1, 22050, 200, 0); // 100 mono frames
    ASSERT_NE(buffer, nullptr);
    fill_ring(buffer, 200, 1, [](uint32_t f, int) { return (int16_t)(100 * f); });
    play_audio_buffer(buffer, 1);
    std::vector<int16_t> out = capture.mix(100);
    for (uint32_t f = 0; f < 100; f++) {
        ASSERT_EQ(out[2 * f], (int)(50 * f)) << f; // half-way values between the stored ones
        ASSERT_EQ(out[2 * f + 1], out[2 * f]);
    }
    EXPECT_EQ(get_audio_buffer_position(buffer), 50u * 2);
}

TEST(AudioLayer, WithoutTheFocusOnlyGlobalFocusBuffersSoundAndAllCursorsMove)
{
    CaptureDevice capture;
    AudioBuffer *local = create_audio_buffer(capture.device, 2, 44100, 4000, 0);
    AudioBuffer *global = create_audio_buffer(capture.device, 2, 44100, 4000, 1);
    fill_ring(local, 4000, 2, [](uint32_t, int c) { return (int16_t)(c ? 0 : 1000); });
    fill_ring(global, 4000, 2, [](uint32_t, int c) { return (int16_t)(c ? 2000 : 0); });
    play_audio_buffer(local, 1);
    play_audio_buffer(global, 1);
    std::vector<int16_t> out = capture.mix(10);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 2000);
    set_audio_focus(capture.device, 0);
    out = capture.mix(10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(get_audio_buffer_position(local), 20u * 4);
    EXPECT_EQ(get_audio_buffer_position(global), 20u * 4);
    set_audio_focus(capture.device, 1);
    out = capture.mix(10);
    EXPECT_EQ(out[0], 1000);
}

// The reverb's tail after a click: its level falls by 60 dB over the preset's
// decay time, the dry click passes unchanged, and every preset stays stable.
static std::vector<float> impulse_response(int preset, size_t frames)
{
    std::vector<float> block(2 * frames, 0.0f);
    block[0] = block[1] = 10000.0f;
    Reverb *reverb = create_reverb(&reverb_presets[preset], 44100);
    for (size_t at = 0; at < frames; at += 1024)
        process_reverb(reverb, block.data() + 2 * at, (uint32_t)std::min<size_t>(1024, frames - at));
    destroy_reverb(reverb);
    return block;
}

static double window_db(const std::vector<float> &block, double from_s, double to_s)
{
    double sum = 0;
    size_t from = (size_t)(from_s * 44100), to = (size_t)(to_s * 44100);
    for (size_t f = from; f < to; f++)
        sum += (double)block[2 * f] * block[2 * f] + (double)block[2 * f + 1] * block[2 * f + 1];
    return 10 * log10(sum / (double)(to - from) + 1e-30);
}

TEST(AudioReverb, TheTailDecaysAtThePresetsDecayTime)
{
    ASSERT_EQ(reverb_preset_count, AUDIO_REVERB_PRESET_COUNT);
    struct Case {
        int preset;
        double decay_s;
    } cases[] = {{1, 1.49}, {8, 3.92}, {26, 1.50}};
    for (const Case &c : cases) {
        std::vector<float> ir = impulse_response(c.preset, 44100 * 3);
        EXPECT_EQ(ir[0], 10000.0f); // the dry sound is untouched
        double early = window_db(ir, 0.3, 0.4), late = window_db(ir, 1.0, 1.1);
        double expected = 60.0 * 0.7 / c.decay_s;
        EXPECT_NEAR(early - late, expected, expected * 0.35) << "preset " << c.preset;
        EXPECT_GT(early, 0.0) << "preset " << c.preset << " has no tail";
    }
    // A long hall rings on where a padded cell is long silent.
    EXPECT_GT(window_db(impulse_response(11, 44100), 0.5, 0.6), window_db(impulse_response(2, 44100), 0.5, 0.6) + 40);
    for (int p = 0; p < reverb_preset_count; p++) {
        std::vector<float> ir = impulse_response(p, 44100 * 2);
        for (size_t i = 2; i < ir.size(); i++)
            ASSERT_TRUE(std::isfinite(ir[i]) && fabsf(ir[i]) < 20000.0f) << "preset " << p << " at " << i;
    }
}

TEST(AudioReverb, BuffersTakeOnlyKnownPresets)
{
    begin_audio_capture();
    AudioDevice *device = create_audio_device();
    AudioBuffer *buffer = create_audio_buffer(device, 2, 44100, 4000, 0);
    EXPECT_TRUE(set_audio_buffer_reverb(buffer, 0));
    EXPECT_TRUE(set_audio_buffer_reverb(buffer, 29));
    EXPECT_FALSE(set_audio_buffer_reverb(buffer, 30));
    EXPECT_FALSE(set_audio_buffer_reverb(buffer, -1));
    destroy_audio_device(device);
    end_audio_capture();
}

// The real device: SDL's disk driver writes the mixed output to a file at the
// pace of a sound card.
TEST(AudioLayer, TheSdlDeviceMixesIntoTheDiskDriversFile)
{
    std::string out = make_test_folder("disk") + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    AudioDevice *device = create_audio_device();
    ASSERT_NE(device, nullptr);
    AudioBuffer *buffer = create_audio_buffer(device, 2, 44100, 4000, 0);
    fill_ring(buffer, 4000, 2, [](uint32_t, int c) { return (int16_t)(c ? -1234 : 1234); });
    play_audio_buffer(buffer, 1);
    std::string data;
    for (int i = 0; i < 200 && data.size() < 44100; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        data = read_test_file(out);
    }
    destroy_audio_device(device);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_GE(data.size(), 16384u);
    // Somewhere after the start the buffer's frames appear as written.
    const int16_t *pcm = reinterpret_cast<const int16_t *>(data.data());
    size_t frames = data.size() / 4, matching = 0;
    for (size_t f = 0; f < frames; f++)
        matching += pcm[2 * f] == 1234 && pcm[2 * f + 1] == -1234;
    EXPECT_GT(matching, frames / 2);
}
