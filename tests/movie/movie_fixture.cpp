// Helpers of the movie tests.
#include "tests/movie/movie_fixture.h"

#include <cmath>
#include <cstdlib>

#include "tests/support/test_support.h"

// The tool gets the output path first, then the options. A failed ASSERT leaves only this
// function, so the calling test runs on without its movie.
void make_movie(const std::string &path, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {tool_path("moviegen"), path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    ASSERT_EQ(run_cached_tool(argv, path, {}, &err), 0) << err;
}

// Each step adds 15 to red and takes 10 from green, starting over after 13 frames. Frame 2 is 70,
// 180, 90.
uint32_t movie_frame_colour(int k)
{
    uint32_t r = (uint32_t)(40 + 15 * (k % 13)), g = (uint32_t)(200 - 10 * (k % 13)), b = 90;
    return r << 16 | g << 8 | b;
}

uint32_t movie_bar_colour(int k, int column, int row)
{
    // moviegen's bar colours; the bottom row halves each channel.
    static const uint32_t colours[8] = {0xE61E1E, 0x1EC81E, 0x1E1EE6, 0xE6E61E,
                                        0x1EDCDC, 0xDC1EDC, 0xEBEBEB, 0x141414};
    // The second + 8 keeps the index positive: column 0 of frame 1 gives -1, then 7.
    uint32_t c = colours[((column - k) % 8 + 8) % 8];
    // The mask drops bits shifted in from the next channel: 0xEBEBEB becomes 0x757575.
    return row ? (c >> 1) & 0x7F7F7F : c;
}

int movie_bars_frame_of(uint32_t rgb, int column, int row)
{
    for (int k = 0; k < 8; k++)
        if (colours_close(rgb, movie_bar_colour(k, column, row), 12))
            return k;
    return -1;
}

int colours_close(uint32_t a, uint32_t b, int tolerance)
{
    // The casts to int let differences go negative instead of wrapping.
    for (int shift = 0; shift < 24; shift += 8)
        if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > tolerance)
            return 0;
    return 1;
}

int movie_frame_of(uint32_t rgb)
{
    // A tolerance of 6 is under half the red step of 15, so no colour matches two frames.
    for (int k = 0; k < 13; k++)
        if (colours_close(rgb, movie_frame_colour(k), 6))
            return k;
    return -1;
}

double left_rms(const int16_t *samples, size_t frames)
{
    double sum = 0;
    for (size_t i = 0; i < frames; i++)
        sum += (double)samples[2 * i] * samples[2 * i];
    return frames ? std::sqrt(sum / (double)frames) : 0;
}

double left_crossings_per_second(const int16_t *samples, size_t frames, int rate)
{
    int crossings = 0;
    for (size_t i = 1; i < frames; i++)
        if ((samples[2 * i - 2] < 0) != (samples[2 * i] < 0))
            crossings++;
    return frames ? crossings * (double)rate / (double)frames : 0;
}
