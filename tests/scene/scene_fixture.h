// Fixtures of the scene tests: pictures written as PNG files, turned into
// image containers with gux and packed with arc into the archives the layer
// loads read, in a game folder that is also the current directory.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Colours of the fixture pictures (0xRRGGBB).
enum : uint32_t {
    FIXTURE_LEFT = 0x204060,    // bg01 columns 0..499
    FIXTURE_RIGHT = 0xC08040,   // bg01 columns 500..999
    FIXTURE_SPRITE = 0x10E070,  // chr01, 100 x 200, mask 255 on columns 0..49
    FIXTURE_SPRITE2 = 0x8040F0, // chr02, 60 x 80, mask 255 everywhere
};

// An 8-bit PNG: RGB (pixel gives 0xRRGGBB) or, with grey, one channel (its low byte).
void write_fixture_png(const std::string &path, int width, int height, int grey,
                       const std::function<uint32_t(int, int)> &pixel);

// Runs a built tool; fails the test when it does not succeed.
void run_fixture_tool(const std::vector<std::string> &argv);

// Writes CHIP.ARC (bg01.gux 1000 x 600, its highlight mask bg01.mos white on
// rows 0..99) and Chip_c.arc (chr01, chr02 and
// chrbad, whose mask is narrower than its image) into the game folder.
void add_scene_archives(const std::string &game);

// A fresh game folder with the scene archives, made the install folder and
// the current directory. Returns its path.
std::string make_scene_game(const std::string &name);

// Starts the real program on a test game (window skin and start-up pictures)
// with the scene archives and the start script assembled from script.
// 1 when the frame loop runs.
int start_scene_script(const std::string &script);
