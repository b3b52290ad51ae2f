// The script's click map: a ".tbl" definition file ties the regions of an
// 8-bit picture to gating script variables and a keyboard grid; the script
// reads back the selected region and the input code. Saved whole in every
// slot file (1476 bytes). Owns `click_map`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"
#include "screens/button_grid.h"

enum {
    CLICK_MAP_REGION_COUNT = 255,
    CLICK_MAP_NAME_BYTES = 18,      // the definition file's name with ".tbl", NUL included
    CLICK_MAP_BASE_NAME_BYTES = 13, // the region picture's base name in the file
    CLICK_MAP_FILE_BYTES = 1437,    // the definition file
    CLICK_MAP_RECORD_BYTES = 1476,  // the slot record
};

// Input codes.
enum {
    CLICK_INPUT_CANCEL = -1,
    CLICK_INPUT_NONE = 0,
    CLICK_INPUT_DECIDE = 1, // 2..5: four further buttons
};

struct ClickMap {
    int32_t loaded;
    char file_name[CLICK_MAP_NAME_BYTES];
    int16_t input_code;
    int16_t selected_region; // 0 none, 1..255
    uint32_t header_word;    // kept, not interpreted
    int32_t width, height;   // of the region picture
    int32_t cursor_column, cursor_row;
    uint32_t region_vars[CLICK_MAP_REGION_COUNT]; // region r is live while script_vars[region_vars[r - 1]] != 0
    MaskBuffer picture;      // saved as two pointer slots of 0
    ButtonGrid grid;
};

extern ClickMap click_map;

// The fields of a definition file.
struct ClickMapDefinition {
    uint32_t header_word;
    char base_name[CLICK_MAP_BASE_NAME_BYTES];    // the region picture's, NUL-terminated
    uint32_t region_vars[CLICK_MAP_REGION_COUNT]; // for regions 1..255
    ButtonGrid grid;
};

// Reads a definition file's bytes into *out: 1, or 0 when a gating variable
// lies outside 0..2999 or the base name is empty or not terminated.
int read_click_map_file(const uint8_t in[CLICK_MAP_FILE_BYTES], ClickMapDefinition *out);

// The bytes of a definition file.
void write_click_map_file(const ClickMapDefinition *definition, uint8_t out[CLICK_MAP_FILE_BYTES]);

// Loads a definition file (name with ".tbl") from archive, or as a loose
// file in the current folder when archive is empty, and its region picture.
// A map already loaded is freed first. 1, or 0 with the map not loaded (a
// name longer than 17 bytes or not plain, a short file, a gating variable
// outside 0..2999, a missing or non-8-bit picture).
int load_click_map(const char *file_name, const char *archive);

// What load_click_map would load, checked without touching the loaded map:
// 1, or 0 with the definition file's name in failed (CHECKED_NAME_BYTES of
// archive/image_loader.h).
int check_click_map_files(const char *file_name, const char *archive, char *failed);

// Frees the region picture and zeroes the whole record.
void free_click_map();

// The live region at a point of the screen, else 0.
int click_map_region_at(int32_t x, int32_t y);

// The keyboard moves; each returns the new selected region.
int click_map_first();
int click_map_up();
int click_map_left();
int click_map_down();
int click_map_right();

// The slot record: pointer slots written as 0.
void write_click_map(const ClickMap *map, uint8_t out[CLICK_MAP_RECORD_BYTES]);

// Reads a slot record into *out (picture empty, to be loaded again by name);
// 1, or 0 with *out untouched when a field cannot be right: the name not
// terminated or not plain, a region, input code, cursor or gating variable
// out of range.
int read_click_map(const uint8_t in[CLICK_MAP_RECORD_BYTES], ClickMap *out);
