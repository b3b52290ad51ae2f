// Frames of the presentation against full redraws: a pass copies and uploads
// only what changed since the last one; the same session played again with
// every pass told that all had changed must show the same frame on every pass.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// Runs up to n frame passes, hashing each presented frame; returns how many ran.
using PassRunner = std::function<int(int n)>;

// Tells the next pass that plane 1, the front plane, plane 0, the back
// buffer and the message window's planes changed all over, so that it
// clears, copies, stretches and uploads all of the frame and the window.
void forget_kept_frame();

// A hash of the last presented frame's pixels (0 when none was presented).
uint64_t presented_frame_hash();

// Plays session twice, each from a fresh engine (the session installs and
// starts its game and stops it): as the program runs, then forgetting the
// kept frame before every pass. Fails at the first pass whose frames differ,
// or whose frame shown 1:1 from plane 1 differs from it.
testing::AssertionResult passes_match_full_redraws(const std::function<void(const PassRunner &)> &session);
