// A test game whose scene can run every effect a slot keeps at once, made by
// the project's tools from readable sources: pictures written as PNG and
// turned into containers by gux, a layer animation by anm, an effect
// animation by mat, a background movie by moviegen, music and a sound effect
// by oggtone, all packed by arc, and the scripts assembled by ryk.
#pragma once
#include <map>
#include <string>

// The game folder (the test game of game_driver.h, installed) with:
// - CHIP.ARC: "bg01" (800 x 600, red rising to the right, green downwards),
//   "inset1" (400 x 150, a gradient, mask 255), "top1" (48 x 48 orange, mask
//   255) beside the skin and the start-up pictures;
// - Chip_c.arc: the sprite "chr01" (60 x 80, mask 255); Chip_a.arc: the
//   animation "achr" (base 40 x 40, a red and a green 10 x 10 frame; track 0
//   loops them by 250 ms); Chip_o.arc: the overlay picture "ovl01" (800 x
//   600 blue, its mask 0 over the left half and 255 over the right);
// - effect.arc: the effect animation "spark" (a blue and a yellow 12 x 12
//   frame, 3000 ms each, endless) and the fairy dust's picture;
// - bgm.arc: "theme" with its companion (440 Hz); se.arc: "beep.ogg" (880
//   Hz); voice.arc: "talk.ogg" (660 Hz), a voice of no listed speaker; 30 s
//   each;
// - "bg.mpg": a 800 x 600 silent movie of 300 frames at 25 per second.
// The start script is start_script; scripts names each other script.
std::string make_effect_scene_game(const std::string &name, const std::string &start_script,
                                   const std::map<std::string, std::string> &scripts = {});

// Script lines that start every effect of the scene at once: the sprite
// with its animation and zoom, the top image and inset moving, the tint pulse,
// a screen effect, rain, fog, fairy dust, screen frame 1, the crosshair, the
// chapter title, the clock, the ticker, the effect animation and the movie.
#define EFFECT_SCENE_EVERY_EFFECT \
    "    sprite 0 0 0 0 0 0 \"chr01\"\n" \
    "    layer_anim 2 100 50 0 \"achr\"\n" \
    "    track_start 2 0 0\n" \
    "    sprite_zoom 0 150 150 0\n" \
    "    top_image 0 600 500 \"top1\"\n" \
    "    top_move 100 80 5000\n" \
    "    inset 100 100 0 0 \"inset1\"\n" \
    "    inset_rect 0 0 200 150\n" \
    "    tint_pulse 10 200 0 0x000000FF\n" \
    "    screen_effect 6 -1 0 0 0 0 0\n" \
    "    weather 2 1 1\n" \
    "    fog 255 0 0 128 128 0 0 0 0 0\n" \
    "    fairy 2 1000 250\n" \
    "    var 1 991 0 1\n" \
    "    crosshair 0 200 150\n" \
    "    chapter_title \"Chapter\"\n" \
    "    chapter_show\n" \
    "    clock 13 5\n" \
    "    ticker 0 560 12 24 15 2 0 800 \"TICKER\"\n" \
    "    mat_load 0 \"spark\"\n" \
    "    mat_start 0 0 600 400 0 0\n" \
    "    movie 2 \"bg.mpg\"\n"

// The frequencies of the music, the sound effect and the voice.
enum { EFFECT_SCENE_MUSIC_HZ = 440, EFFECT_SCENE_SE_HZ = 880, EFFECT_SCENE_VOICE_HZ = 660 };

// What a test that played the scene leaves for the next one in its process:
// a running game is stopped, the records of the play-through go back to their
// first values, and the settings keys' files and the save files are removed
// (the next game starts on the installer's settings alone).
void forget_effect_scene_game();
