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

// Adds the files to dir/chip and packs that folder into dir/CHIP.ARC with the
// arc tool (a test game's own pictures stay in it).
void pack_chip_archive(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &chip);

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

// Assembles script text with ryk into dir/NAME.ryk.
void write_script_file(const std::string &dir, const std::string &name, const std::string &text);

// The native path of a slot file in the save folder.
std::string slot_file_path(int slot, int is_auto);

// 1 when byte at of a slot file (saved without a thumbnail) belongs to a
// field that holds a clock time: the save stamp, the play time and the start
// time of every layer animation track, which differ between plays whose
// clocks differ.
int slot_byte_holds_clock(size_t at);

// The save/load screen's files for both modes ("save.gux", "load.gux", their
// masks and hit maps): the base 800 x 600, the slot sheets at (30, 100) (item
// j's 360 x 82 cell at (j < 5 ? 0 : 376, 88 (j % 5)) of the sheet), the tab
// strips at (20, 40), buttons 21..29 as 60 x 30 at (20 + 70 (id - 21), 560).
std::vector<std::pair<std::string, std::string>> save_load_files();
enum : uint32_t {
    SL_BASE = 0x00101010,
    SL_SHEET_PAGE9_SAVE = 0x00282828,
    SL_SHEET = 0x00202020,
    SL_SHEET_HOVERED = 0x00303030,
    SL_TAB = 0x00404040,
    SL_TAB_HOVERED = 0x00505050,
    SL_TAB_CURRENT = 0x00606060,
};
// The screen point inside item j's cell (j 0..9), tab r, button id.
void slot_item_point(int j, int *x, int *y);
void save_load_button_point(int id, int *x, int *y);

// The shortcut menu's files: base, nine rows of 100 x 40 at (300, 60 + 50 r),
// normal and hovered (colours 0x100000 + 2r + 1, + 2r + 2); image 18 (item
// 6's disabled look) lies over item 6.
std::vector<std::pair<std::string, std::string>> shortcut_files();

// The config screen's files: "cfgbg.gux" (52 images: the base 800 x 600,
// each other image 20 x 20 at (0, 0) in colour 0x000100 x k, but the page-1
// slider's empty and filled parts 237 x 30 at (100, 300) in CFG_EMPTY and
// CFG_FILLED), "cfgbg.msk", "cfgalpha.GUX" and "cfgalpha.MSK", and the page
// hit maps "cfg_p1m.msk".."cfg_p3m.msk" where id k covers the 8 x 8 square
// at config_id_point(k).
std::vector<std::pair<std::string, std::string>> config_files();
enum : uint32_t { CFG_EMPTY = 0x00000090, CFG_FILLED = 0x00009000 };
void config_id_point(int id, int *x, int *y);

// The seam tests' game: the effect scene's game (tests/support/effect_scene.h)
// with every screen's pictures, the tint that dims the scene under a
// question, and a glossary whose keyword 4 "lake" the list shows; more_files
// join the interface archive.
std::string make_seam_game(const std::string &name,
                           const std::vector<std::pair<std::string, std::string>> &more_files = {});

// For the end-to-end tests: the Dialog setting on and EffectSkip 2 (no
// fades, transitions at once) in the configuration key; a colour 0x00BBGGRR
// as XRGB (presented_pixel of tests/support/game_driver.h reads the frame).
void enable_dialog_without_fades();
uint32_t xrgb(uint32_t bbggrr);

// A headless device with planes 1, 9 and 10 and the game state the screens
// read reset.
class ScreenTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    static uint32_t pixel(int plane, int x, int y);
    static void fill(int plane, uint32_t colour);
    // A transition a screen started ends as a click ends it (on its next pass).
    static void end_transition();
};
