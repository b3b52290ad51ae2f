// Mixed sound output in the tests: stereo frames as the mixer wrote them, the
// tone and level measures over them, and SDL's disk audio driver, which
// writes the real program's output into a file at the pace of a sound card.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stereo frames of the mixed output (44.1 kHz).
struct Capture {
    std::vector<int16_t> samples; // interleaved left, right
    size_t frames() const { return samples.size() / 2; }
    int16_t left(size_t f) const { return samples[2 * f]; }
    int16_t right(size_t f) const { return samples[2 * f + 1]; }
};

// Amplitude (full scale 1) of the tone of frequency hz in frames [from, from +
// count) of one side (0 left, 1 right), by the Goertzel filter; near 0 when
// the sound holds no such tone.
double tone_amplitude(const Capture &capture, int side, size_t from, size_t count, double hz);
// Root mean square of one side over frames [from, from + count).
double rms(const Capture &capture, int side, size_t from, size_t count);

// Frames of a duration at 44.1 kHz.
inline size_t frames_of_ms(double ms)
{
    return (size_t)(ms * 44.1 + 0.5);
}

// The program started next plays through SDL's disk driver into path.
void use_disk_audio(const std::string &path);
// What the disk driver has written into path so far.
Capture read_disk_audio(const std::string &path);
// Runs game frames while real time passes until path holds at least frames
// frames (or about four seconds have gone by).
void play_until_written(const std::string &path, size_t frames);

// Waits (ten seconds at most) until the thread of each stream of the sound
// slots has made passes passes more, and its sound has begun to play, or the
// stream has ended or failed: the threads run in real time while the passes
// run on the virtual clock, and one that a busy machine kept waiting has then
// caught up. 0 when one did not in time.
int wait_for_stream_passes(int passes);
// Sleeps ms while the clock stands still (the streams' threads fill their
// rings and set their levels in real time), then waits until each stream's
// thread has made two passes more, so that one a busy machine kept waiting
// has caught up with the clock too; a test failure when one stopped.
void let_streams_catch_up(int ms);
