// What the text benchmarks share: the face they draw with, lines of glyphs, a
// message parsed for layout, and the memcpy peers they are measured beside.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

// "MingLiu" when it is installed, else "FakeMing" of the fake backend.
extern const char *bench_face;

// Chooses bench_face once (turning the fake fonts on when the installed face
// is missing) and makes it the configured face and the default font.
void choose_bench_face();

// A line of 26 different double-byte characters: Big5 A440 onwards, shifted
// by shift (modulo 60).
std::string glyph_line(int shift = 0);

// text as the message, its ruby and codes parsed (the layout is the caller's).
void parse_bench_message(const std::string &text);

// Back to a frame in the middle of a three-line message: 60 bytes shown, the
// second line 8 cells in, the message not complete and no fade pending.
void rewind_bench_reveal();

// memcpy of bytes once per iteration; and there and back (two copies).
void run_memcpy_once(benchmark::State &state, size_t bytes);
void run_memcpy_there_and_back(benchmark::State &state, size_t bytes);
