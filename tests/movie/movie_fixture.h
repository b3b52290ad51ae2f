// Shared by the movie tests: test movies made with moviegen, the colour of
// each of their frames (solid, or bars by column and row), and the frame a
// decoded colour belongs to.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Runs moviegen OUT args...; fails the test when it fails.
void make_movie(const std::string &path, const std::vector<std::string> &args = {});

// The colour moviegen gives frame k, as 0x00RRGGBB.
uint32_t movie_frame_colour(int k);

// The frame (0..12, frames repeat their colours after 13) whose colour the
// pixel 0x00RRGGBB shows within the tolerance lossy coding leaves, or -1.
int movie_frame_of(uint32_t rgb);

// The colour moviegen's bars pattern gives the cell of column (0..7) and row
// (0..1) in frame k, as 0x00RRGGBB: the bars move one column right a frame.
uint32_t movie_bar_colour(int k, int column, int row);

// The frame (0..7, the bars repeat after 8) whose bar the pixel 0x00RRGGBB
// shows for the cell of column and row, or -1.
int movie_bars_frame_of(uint32_t rgb, int column, int row);

// 1 when every channel of a and b differs by at most tolerance.
int colours_close(uint32_t a, uint32_t b, int tolerance);

// Root mean square of the left channel of interleaved stereo samples.
double left_rms(const int16_t *samples, size_t frames);

// Zero crossings per second of the left channel (about twice the tone).
double left_crossings_per_second(const int16_t *samples, size_t frames, int rate);
