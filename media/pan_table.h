// The voice pan table "pan.dat" of the install folder: for each sprite image
// a reference position, and the voice file-name prefix of the speaker drawn
// by it, so that a voice can follow its speaker's sprite across the stereo
// field. Read once at game start-up. Owns `pan_table`.
//
// File (little-endian): i32 count, then count records of 32 bytes:
// i32 x, image[13] and prefix[15], both NUL-terminated.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    PAN_RECORD_BYTES = 32,
    PAN_IMAGE_BYTES = 13,
    PAN_PREFIX_BYTES = 15,
    PAN_FILE_MAX_BYTES = 4 << 20, // 131,071 records, far more than a game's sprites
};

struct PanRecord {
    int32_t x;                     // a sprite whose left edge is here is centred
    char image[PAN_IMAGE_BYTES];   // sprite image base name
    char prefix[PAN_PREFIX_BYTES]; // voice file-name prefix
};

struct PanTable {
    int32_t count;
    PanRecord *records; // in file order
};

extern PanTable pan_table;

// Reads a whole file's bytes into *out (empty on failure). 1, or 0 when the
// file is shorter than its count says, the count is negative or a name has no
// terminator in its field. Bytes after the records are ignored.
int parse_pan_table(const uint8_t *data, size_t size, PanTable *out);

// Frees the records of *table and empties it.
void clear_pan_table(PanTable *table);

// pan_table from InstallDir's "pan.dat". A missing file gives an empty table
// (1); a damaged one (or no regular file of at most PAN_FILE_MAX_BYTES) too,
// with 0 returned.
int load_pan_table();
void free_pan_table();

// The first record whose image equals image, ASCII letters compared without
// regard to case; null when none.
const PanRecord *find_pan_record(const char *image);
