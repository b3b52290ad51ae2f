// A player's actions on the fuzz targets' started game, read from arbitrary
// bytes: keys the game reads pressed, held and let go, the pointer moved over
// the 800 x 600 window, clicks, the wheel, the window losing and regaining
// focus, minimised, moved, resized or closed, and waits, each action followed
// by passes of the frame loop. A cap on passes keeps an input short.
//
// Each action is one byte, its low nibble the kind, then its arguments:
//   0 tap KEY          1 press KEY          2 release KEY
//   3 move X Y         4 click BUTTON X Y   5 BUTTON_EDGE (bit 0 down, bits 1-3 button - 1)
//   6 wheel NOTCHES    7 wait PASSES        8 window WHAT [X Y]
//   9 resize W H
// Others wait one pass. KEY indexes the game's keys (fuzz/seeds/player_actions.sh
// names them), X and Y are a 256th of the window's width and height, NOTCHES
// a signed byte; a window moved goes to 4 X, 4 Y on the desktop, a resize
// makes the window 1 + 4 W by 1 + 4 H.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlayerActions {
    const uint8_t *data;
    size_t size, at;
    int passes, max_passes;
    int over;  // the cap was reached, or the game ended
    int ended; // the game ended (the quit question answered yes, the script's end)
};

PlayerActions begin_player_actions(const uint8_t *data, size_t size, int max_passes);

// Plays every action of the input, up to the cap on passes or until the game
// ended (run_fuzz_player_frames).
void play_player_actions(PlayerActions *play);

// Runs up to n passes with the player within the cap (over once it is
// reached, or the game ended).
void run_player_passes(PlayerActions *play, int n);
