// Fixtures of the animation, motion, overlay, inset panel and top image
// tests: pictures made with gux, animation files made with anm from their
// text form, packed with arc beside the scene archives of scene_fixture.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Colours of the pictures (0xRRGGBB).
enum : uint32_t {
    ANIM_BASE = 0x303030,         // achr image 1, 40 x 40, mask 255
    ANIM_FRAME1 = 0xE02020,       // achr image 2 (number 1), 10 x 10 at (5, 5)
    ANIM_FRAME2 = 0x20C040,       // achr image 3 (number 2), 10 x 10 at (20, 20), keyed: column 0 pure green
    ANIM_BG = 0x102030,           // abg image 1, 800 x 600
    ANIM_BG_FRAME = 0xF0F0F0,     // abg image 2 (number 1), 100 x 100 at (100, 100)
    OVERLAY_COLOUR = 0x8080FF,    // aover, 800 x 600, mask 255 on rows 0..99
    PARTS_COLOUR = 0xC0C000,      // apart, 20 x 20, mask 255
    INSET_LEFT = 0x400080,        // inset1 200 x 150: columns 0..99
    INSET_RIGHT = 0x008040,       //                   columns 100..199; mask 255
    TOP_COLOUR = 0xFF8000,        // top1 50 x 50, mask 255
    CHAT_FRAME_COLOUR = 0x40A060, // chatwnd 272 x 288, mask 255 on columns 0..135
    CHAT_NOISE_COLOUR = 0xFFFFFF, // chatns 800 x 600
};

// The animation files, in anm's text form.
extern const char *const ACHR_ANM;  // tracks 0 (loop: 1, 2 by 100 ms), 1 (2 for 50 ms), 2 (nothing, 10 ms)
extern const char *const ABG_ANM;   // track 0: image 1 for 1000 ms cross-faded over the whole frame

// Makes an ".anm" file from its text with the anm tool; returns its bytes.
std::string make_anm_file(const std::string &text);

// The scene archives (scene_fixture.h) with these pictures and animations
// added: CHIP.ARC holds abg, apart, inset1, inset2 (no mask), top1, top2 (no
// mask) and the sprites' chat frame and noise pictures in their full sizes;
// Chip_a.arc holds achr, aover and abad (800 x 599).
void add_animation_archives(const std::string &game);

// A game folder with all of them, made the install folder and the current
// directory. Returns its path.
std::string make_animation_game(const std::string &name);

// The scene tests' start on the virtual clock (at start_ms): the graphics
// device, the scene's records zeroed, the screen planes 9 and 10, the
// background's planes 1125 and 1132 and the motion plane 2015 (a test then
// makes its game folder). The end frees what the records hold and the device.
void open_scene_test(uint32_t start_ms);
void close_scene_test();

// A colour 0xRRGGBB in the screen's pixel format.
uint32_t screen_pixel(uint32_t rgb);
