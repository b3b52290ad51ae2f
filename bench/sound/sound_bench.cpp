// The sound paths that run all the time: the mixer (eight stereo buffers at
// the device rate; a resampled mono one; one with reverb), the reverb alone,
// and one streaming pass's decoding of a chunk, each beside a memcpy of the
// bytes it reads. Real time is 44100 frames per second: the mixer must stay
// far above that with every channel busy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/sound_channel.h"
#include "platform/audio.h"
#include "platform/audio_reverb.h"

// Times sound mixing, reverb and decoding without playing anything: MixerFixture builds a device
// in capture mode with filled, playing buffers, and run_mixer pulls blocks from it into memory.
// The mixer and reverb benchmarks count frames, so their rates can be held directly against real
// time, while decoding and its copy count bytes. The decoder benchmark works on a bare
// SoundChannel that it fills and tears down itself, fed by a tone file made once per process.
enum { BLOCK_FRAMES = 1024, RING_BYTES = 44100 * 4, BUFFERS = 8 };

struct MixerFixture {
    AudioDevice *device = nullptr;
    std::vector<AudioBuffer *> buffers;
    MixerFixture(int count, int channels, int rate, int reverb)
    {
        // The device must be created between these two calls to be one that mix_captured_audio can
        // draw from.
        begin_audio_capture();
        device = create_audio_device();
        end_audio_capture();
        for (int i = 0; i < count; i++) {
            // One second of 16-bit samples: 44100 * 2 * 2 = 176400 bytes for stereo, 22050 * 1 * 2
            // = 44100 for the mono case.
            uint32_t bytes = (uint32_t)(rate * channels * 2);
            AudioBuffer *b = create_audio_buffer(device, channels, rate, bytes, 0);
            void *p1, *p2;
            uint32_t n1, n2;
            // The lock starts at offset 0 and covers the buffer's length, so there is no wrap and
            // only the first region is filled.
            lock_audio_buffer(b, 0, bytes, &p1, &n1, &p2, &n2);
            int16_t *pcm = static_cast<int16_t *>(p1);
            // A sawtooth from -10000 to 9999, offset by 11 per buffer. The subtraction is unsigned
            // and wraps below zero, and the cast to 16 bits brings the negative value back: a
            // remainder of 0 becomes -10000.
            for (uint32_t s = 0; s < n1 / 2; s++)
                pcm[s] = (int16_t)((s * 37 + (uint32_t)i * 11) % 20000 - 10000);
            unlock_audio_buffer(b);
            // Gives the buffers different gains, 0 down to -2100 for eight, and pans cycling
            // through -500, 0 and 500, so the mix is not measured at unity gain alone.
            set_audio_buffer_volume(b, -300 * i);
            set_audio_buffer_pan(b, 500 * (i % 3) - 500);
            if (reverb)
                set_audio_buffer_reverb(b, 8);
            play_audio_buffer(b, 1);
            buffers.push_back(b);
        }
    }
    ~MixerFixture() { destroy_audio_device(device); }
};

static void run_mixer(benchmark::State &state, int count, int channels, int rate, int reverb)
{
    MixerFixture fixture(count, channels, rate, reverb);
    // Two samples per frame, as the output is stereo whatever the source. One block is 1024 /
    // 44100, about 23 ms of sound.
    std::vector<int16_t> out(2 * BLOCK_FRAMES);
    for (auto _ : state) {
        mix_captured_audio(fixture.device, out.data(), BLOCK_FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK_FRAMES); // frames per second
}

static void BM_mix_eight_stereo_buffers(benchmark::State &state)
{
    run_mixer(state, BUFFERS, 2, 44100, 0);
}
BENCHMARK(BM_mix_eight_stereo_buffers);

static void BM_mix_one_resampled_mono_buffer(benchmark::State &state)
{
    // Half the device rate, so a block of 1024 output frames uses up only 512 source frames.
    run_mixer(state, 1, 1, 22050, 0);
}
BENCHMARK(BM_mix_one_resampled_mono_buffer);

static void BM_mix_one_buffer_with_reverb(benchmark::State &state)
{
    run_mixer(state, 1, 2, 44100, 1);
}
BENCHMARK(BM_mix_one_buffer_with_reverb);

// The bytes the eight-buffer mix reads, copied.
static void BM_memcpy_eight_buffers_of_one_block(benchmark::State &state)
{
    std::vector<uint8_t> from(BUFFERS * BLOCK_FRAMES * 4, 1), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    // Counts output frames, not the 32768 bytes copied, so the rate lines up with that of the
    // eight-buffer mix.
    state.SetItemsProcessed(state.iterations() * BLOCK_FRAMES);
}
BENCHMARK(BM_memcpy_eight_buffers_of_one_block);

static void BM_reverb_block(benchmark::State &state)
{
    // The same preset number as the mixer case with reverb, so the difference between the two
    // shows the cost of the mixing around it.
    Reverb *reverb = create_reverb(&reverb_presets[8], 44100);
    std::vector<float> block(2 * BLOCK_FRAMES, 0.25f);
    for (auto _ : state) {
        // The block is not refilled between passes, so each one works on whatever the last left in
        // it.
        process_reverb(reverb, block.data(), BLOCK_FRAMES);
        benchmark::DoNotOptimize(block.data());
    }
    destroy_reverb(reverb);
    state.SetItemsProcessed(state.iterations() * BLOCK_FRAMES);
}
BENCHMARK(BM_reverb_block);

// A ten-second stereo tone encoded by the project's oggtone, read as a loose
// file; each pass decodes one chunk, looping the stream for ever.
static std::string bench_tone_path()
{
    // The library may call a benchmark several times while settling its iteration count, so the
    // path is kept and the tone encoded once. It is set only on success, so a failed attempt is
    // made again at the next call.
    static std::string path;
    if (!path.empty())
        return path;
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/sorvane-bench-XXXXXX";
    if (!mkdtemp(folder))
        return "";
    std::string file = std::string(folder) + "/tone.ogg";
    std::string command = std::string(SORVANE_BINARY_DIR) + "/oggtone " + file + " 440:5 660:5 >/dev/null";
    if (system(command.c_str()) != 0)
        return "";
    path = file;
    return path;
}

static void BM_decode_one_chunk(benchmark::State &state)
{
    std::string path = bench_tone_path();
    SoundChannel *c = new SoundChannel;
    c->entry.file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (c->entry.file) {
        // Finds the file's size by seeking to its end, then returns to the start, where the
        // decoder has to begin reading.
        fseek(c->entry.file, 0, SEEK_END);
        c->entry.size = (uint32_t)ftell(c->entry.file);
        rewind(c->entry.file);
    }
    c->decode_buffer = static_cast<uint8_t *>(malloc(DECODE_BUFFER_BYTES));
    // A negative count makes the ten-second tone loop without end, however many passes are run.
    c->loops_left.store(-1);
    // The test order matters: with no file the decoder is never opened, and both failures still
    // reach the cleanup below.
    if (!c->entry.file || !open_channel_decoder(c)) {
        state.SkipWithError("cannot make or open the tone");
    } else {
        int64_t bytes = 0;
        for (auto _ : state) {
            decode_channel_pass(c);
            // Sums what each pass really produced, since the amount decoded can differ from pass
            // to pass.
            bytes += c->decoded_count;
            // Takes the place of the playback side by marking the chunk as consumed, so the next
            // pass can decode another.
            c->chunk_ready = 0;
        }
        state.SetBytesProcessed(bytes);
    }
    // The stream is cleared while its file is still open and its buffer still allocated; these and
    // the channel itself go afterwards.
    clear_channel_stream(c);
    if (c->entry.file)
        fclose(c->entry.file);
    free(c->decode_buffer);
    delete c;
}
BENCHMARK(BM_decode_one_chunk);

static void BM_memcpy_one_chunk(benchmark::State &state)
{
    // Copies the minimum chunk size, which need not equal what a pass decodes, so compare the byte
    // rates and not the times.
    std::vector<uint8_t> from(CHUNK_MIN_BYTES, 1), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)from.size());
}
BENCHMARK(BM_memcpy_one_chunk);
