// The read bitmap and its counters. Owns read_flags, read_message_counts and
// read_choice_counts.
#include "text/read_flags.h"

#include <cstring>

#include "text/message_state.h"
#include "text/record_bytes.h"
#include "text/text_links.h"

// Keeps one bit per message or choice id and counts the ids marked for the first time. Marking and
// testing both find their bit through read_flag_byte, which uses message_state.read_block, so that
// block must be current before either call. Saving and loading move the three arrays in the same
// fixed order.
uint8_t read_flags[READ_BLOCK_COUNT * READ_BLOCK_BYTES];
uint32_t read_message_counts[READ_BLOCK_COUNT];
uint32_t read_choice_counts[READ_BLOCK_COUNT];

// The byte of the bitmap that holds id in the current block, or null when the
// block or the id lies outside the bitmap.
static uint8_t *read_flag_byte(int message_id)
{
    int block = message_state.read_block;
    if (block < 0 || block >= READ_BLOCK_COUNT || message_id < 0 || message_id >= READ_IDS_PER_BLOCK)
        return nullptr;
    // Block 2, id 13 gives byte 2 * 1000 + 1 = 2001; the callers then use bit 13 % 8 = 5.
    return &read_flags[block * READ_BLOCK_BYTES + message_id / 8];
}

void mark_message_read(int message_id, int is_choice)
{
    uint8_t *byte = read_flag_byte(message_id);
    if (!byte)
        return;
    uint8_t bit = (uint8_t)(1u << (message_id % 8));
    // An id already marked must not count again. A message and a choice with the same id share one
    // bit, so the first to be marked decides which counter grows.
    if (*byte & bit)
        return;
    *byte |= bit;
    uint32_t *counts = is_choice == 1 ? read_choice_counts : read_message_counts;
    counts[message_state.read_block]++;
}

int is_message_read(int message_id, int for_display)
{
    if (!for_display && script_variable(995) != 0)
        return 0;
    uint8_t *byte = read_flag_byte(message_id);
    return byte && (*byte >> (message_id % 8) & 1);
}

void clear_read_flags()
{
    memset(read_flags, 0, sizeof read_flags);
    memset(read_message_counts, 0, sizeof read_message_counts);
    memset(read_choice_counts, 0, sizeof read_choice_counts);
}

void write_read_flags(uint8_t *out)
{
    RecordWriter w = {out, 0};
    put_bytes(&w, read_flags, sizeof read_flags);
    for (uint32_t v : read_message_counts)
        put_u32(&w, v);
    for (uint32_t v : read_choice_counts)
        put_u32(&w, v);
}

int read_read_flags(const uint8_t *bytes, size_t size)
{
    // Checked before the first copy, so a short save leaves all three arrays as they were.
    if (size < READ_FLAGS_SAVE_BYTES)
        return 0;
    RecordReader r = {bytes, size, 0, 0};
    get_bytes(&r, read_flags, sizeof read_flags);
    for (uint32_t &v : read_message_counts)
        v = get_u32(&r);
    for (uint32_t &v : read_choice_counts)
        v = get_u32(&r);
    return 1;
}
