// Fixtures of the system-screen tests: interface image containers written
// with the engine's own container writer and LZSS coder from pixels the
// tests describe, packed into an install folder's CHIP.ARC with the arc
// tool, and a headless device with the screen planes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/surface.h"

// One image of a container: its placement and its planes (blue, green, red
// for colour images; one plane of values for 8-bit ones).
struct FixtureImage {
    int width = 0, height = 0, x = 0, y = 0;
    std::vector<uint8_t> planes;
};

// A colour image of one colour (0x00BBGGRR) at a placement.
FixtureImage colour_image(int width, int height, int x, int y, uint32_t colour);

// An 8-bit image of one value.
FixtureImage mask_image(int width, int height, uint8_t value, int x = 0, int y = 0);

// The bytes of a GUXF container: 24-bit colour images, or 8-bit ones (bits 8,
// grey palette).
std::string make_container(int bits, const std::vector<FixtureImage> &images);

// A fresh install folder (InstallDir and the current directory) whose
// CHIP.ARC holds the files, packed with the arc tool; loose files besides.
std::string install_game_files(const std::string &name, const std::vector<std::pair<std::string, std::string>> &chip,
                               const std::vector<std::pair<std::string, std::string>> &loose = {});

// The files of the yes/no dialog: image sets 1..6 (base 418 x 240 at (0, 0)
// in colour base_colour, the four buttons 100 x 40 at (59, 170) and
// (259, 170) in four colours), their masks (255) and the hit map (1 over the
// yes button, 2 over the no button).
std::vector<std::pair<std::string, std::string>> yesno_files();
enum : uint32_t {
    YESNO_BASE_COLOUR = 0x00203040,
    YESNO_YES_COLOUR = 0x00000080,
    YESNO_NO_COLOUR = 0x00008000,
    YESNO_YES_SELECTED_COLOUR = 0x000000FF,
    YESNO_NO_SELECTED_COLOUR = 0x0000FF00,
};

// A headless device with planes 1, 9 and 10 and the game state the screens
// read reset.
class ScreenTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    static uint32_t pixel(int plane, int x, int y);
    static void fill(int plane, uint32_t colour);
};
