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
//   loops them by 250 ms);
// - effect.arc: the effect animation "spark" (a blue and a yellow 12 x 12
//   frame, 3000 ms each, endless) and the fairy dust's picture;
// - bgm.arc: "theme" with its companion (440 Hz); se.arc: "beep.ogg" (880
//   Hz), 30 s each;
// - "bg.mpg": a 800 x 600 silent movie of 300 frames at 25 per second.
// The start script is start_script; scripts names each other script.
std::string make_effect_scene_game(const std::string &name, const std::string &start_script,
                                   const std::map<std::string, std::string> &scripts = {});

// The frequencies of the music and the sound effect.
enum { EFFECT_SCENE_MUSIC_HZ = 440, EFFECT_SCENE_SE_HZ = 880 };

// What a test that played the scene leaves for the next one in its process:
// a running game is stopped, the records of the play-through go back to their
// first values, and the settings keys' files and the save files are removed
// (the next game starts on the installer's settings alone).
void forget_effect_scene_game();
