// Which messages and choice items the player has seen, across play-throughs:
// read_flags (1000 blocks of 1000 bytes, ids 0..7999 per block, bit id % 8 of
// byte id / 8, least significant first) with the per-block counters
// read_message_counts and read_choice_counts. Kept in the system save file.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    READ_BLOCK_COUNT = 1000,
    READ_BLOCK_BYTES = 1000,
    READ_IDS_PER_BLOCK = READ_BLOCK_BYTES * 8,
    // The bitmap, then both counter arrays, as the system save file holds them.
    READ_FLAGS_SAVE_BYTES = READ_BLOCK_COUNT * READ_BLOCK_BYTES + 2 * READ_BLOCK_COUNT * 4,
};

extern uint8_t read_flags[READ_BLOCK_COUNT * READ_BLOCK_BYTES];
extern uint32_t read_message_counts[READ_BLOCK_COUNT];
extern uint32_t read_choice_counts[READ_BLOCK_COUNT];

// Sets the bit of id in block message_state.read_block, counting it in the
// block's choice or message counter when it was not set. Blocks outside
// 0..999 and ids of 8000 and more are ignored.
void mark_message_read(int message_id, int is_choice);

// 1 when the bit of id is set in block message_state.read_block. With
// for_display 0 (the read-skip test) it is 0 while script variable 995 is set.
int is_message_read(int message_id, int for_display);

// Zeroes the bitmap and the counters (a new system save).
void clear_read_flags();

// The bitmap and counters in save order (READ_FLAGS_SAVE_BYTES bytes).
void write_read_flags(uint8_t *out);

// Takes them back from a save; 0 (nothing changed) when size is short.
int read_read_flags(const uint8_t *bytes, size_t size);
