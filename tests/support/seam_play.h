// The seam plays of the end-to-end tests: a scene played twice from a new
// start on the virtual clock, once straight on and once with a step of the
// player's (a screen opened and closed, the focus lost and regained) at the
// same state, and what each shows afterwards compared at the same game time:
// the frames, the tones of the mixed sound and a slot saved at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/audio_capture.h"

enum { SEAM_PASS_MS = 15, SEAM_PASSES_WATCHED = 40 };

// What the play shows from a game time on: the frames by their game time,
// the sound mixed meanwhile and the slot saved at the end.
using SeenFrames = std::map<uint32_t, std::vector<uint32_t>>;
struct Seen {
    SeenFrames frames;
    Capture sound;
    std::string slot;
};

// Every volume full, nothing muted, the window at the bottom, the quit
// question on: the settings key a seam play starts on.
void write_seam_settings();

// Since the scene began, in ms of the game's clock.
uint32_t seam_scene_ms();

// The seam scripts' opening: the music, the background and a sprite; and
// their end, yielding frame after frame.
#define SEAM_START "    bgm 0 0 10 -1 0 \"theme\"\n    bg 0 0 0 0 \"bg01\"\n    sprite 0 300 200 0 0 0 \"chr01\"\n"
#define SEAM_IDLE "idle:\n    yield\n    jump idle\n"

// Steps of the player's into a scene: the first message read on after a
// second; text shown character by character, each fading in.
void tap_return_later();
void slow_text();

// Plays the installed game from a new start: the player's steps into the
// scene (before), passes until reached holds, then the step, which returns
// how long the game's clock stood still meanwhile (no step: the straight
// play). With wanted, the play goes on to the first game time wanted shows
// and is watched from there.
Seen play_seam(const std::string &game, void (*before)(), int (*reached)(), const std::function<uint32_t()> &step,
               const Seen *wanted = nullptr);

// The click-wait icon's cell (the window at y 400), which seam plays leave
// out of their frames: the icon turns on a clock of its own, which runs on
// under a screen and which the activation does not move.
int in_click_wait_icon(size_t pixel);

// Each frame of stepped the same as straight's at the same time, pixels where
// pixel_ignored holds left out.
void expect_same_frames(const SeenFrames &stepped, const SeenFrames &straight, int (*pixel_ignored)(size_t));

// The play with the step shows what the straight one does: each frame the
// same at the same game time (pixels where pixel_ignored holds left out), the
// slot the same but for the bytes slot_byte_ignored names, and the music,
// the sound effect and the voice at the same strength.
void expect_same_play(const Seen &stepped, const Seen &straight, int (*pixel_ignored)(size_t),
                      int (*slot_byte_ignored)(size_t));
