// Fuzz target: arbitrary bytes read as a player's actions (the reader of
// fuzz/support/player_actions.h) on a new game of the demo, started at its
// title with its first settings as a player's start has it. A cap on passes
// keeps an input short; a game the player ends (the quit question answered
// yes) ends the input.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_game.h"
#include "fuzz/support/player_actions.h"

enum { MAX_PASSES = 1500 }; // 22.5 s of the game per input

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game_with_first_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (restart_fuzz_game("START")) {
        PlayerActions play = begin_player_actions(data, size, MAX_PASSES);
        play_player_actions(&play);
    }
    end_fuzz_game();
    return 0;
}
