// Fixtures of the effect tests: a headless device with the composition
// planes, pictures turned into containers by gux, ".mat" files made from
// their text by the mat tool, ".fil" bitmaps packed with the engine's LZSS
// coder, and archives packed by arc into an install folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A device with planes 1, 9, 10 and 14 (800 x 600), the virtual clock at
// 1000 ms, the generator seeded and the fake glyph backend.
class EffectsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A container of the pictures (each w x h, pixel(x, y) giving 0xRRGGBB, or a
// grey byte for masks) made by gux; returns its bytes.
struct FixturePicture {
    int width, height;
    std::function<uint32_t(int, int)> pixel;
    int x = 0, y = 0;  // placement
};
std::string make_container(const std::vector<FixturePicture> &pictures, int mask);

// The mat tool's file from the text form.
std::string make_mat_file(const std::string &text);

// A ".fil" file: w x h bits, set(x, y) for the pixels that hide particles.
std::string make_fil_file(int width, int height, const std::function<int(int, int)> &set);

// A fresh install folder (the current directory) with the archives of
// {archive name, {{file, bytes}...}}.
typedef std::vector<std::pair<std::string, std::string>> ArchiveFiles;
std::string make_effects_game(const std::string &name, const std::vector<std::pair<std::string, ArchiveFiles>> &archives);

// Plane 1's pixel as 0xRRGGBB.
uint32_t frame_pixel(int x, int y);

// Fills a plane with one colour 0xRRGGBB.
void fill_plane_rgb(int plane, uint32_t rgb);
