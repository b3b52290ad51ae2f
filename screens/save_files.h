// Save data: the system file "save000" (play time, persistent variables,
// read flags, glossary states) and the slot files (an optional thumbnail,
// then 41 records in a fixed order), their names, the newest-slot rules, the
// save, the load with its restore sequence and the auto save. Owns the
// records below that no other code owns: `scene_thumbnail`,
// `save_load_locked`, `auto_save_requested`, `auto_save_deferred`,
// `chapter_title`, `scene_movie_name`, `script_rule_mask`, `parts_images`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"

enum {
    SYSTEM_SAVE_BYTES = 1012261,
    THUMBNAIL_WIDTH = 88,
    THUMBNAIL_HEIGHT = 66,
    THUMBNAIL_BYTES = THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT * 3,
    THUMBNAIL_HEADER_BYTES = 32,    // the container header with its one entry
    SLOT_RECORD_COUNT = 41,
    SLOT_RECORDS_BYTES = 2034745,   // the records after the thumbnail
    // The largest slot file: the thumbnail at its longest packed form, then
    // the records (equal to 32 + 19,605 + 2,034,745).
    SLOT_FILE_MAX_BYTES = 2054382,
    SLOT_SCRIPT_NAME_BYTES = 17,
    CHAPTER_TITLE_BYTES = 120,      // the last bytes of every slot file
    SCENE_MOVIE_NAME_BYTES = 13,
    RULE_MASK_RECORD_BYTES = 28,
    PARTS_IMAGE_COUNT = 6,
    PARTS_IMAGE_RECORD_BYTES = 44,
    PARTS_IMAGE_NAME_BYTES = 16,
    PLANE_PARTS_IMAGE = 2021,       // + sprite 0..5
    NORMAL_SLOT_LAST = 90,
    QUICK_SLOT_FIRST = 101,
    QUICK_SLOT_LAST = 105,
    AUTO_SLOT_COUNT = 5,
};

// The 88 x 66 planar picture (blue, green, red planes) the next save writes.
struct SceneThumbnail {
    uint8_t *pixels;
    int32_t ready;
};

// The 8-bit mask of the script's rule transitions (800 x 600).
struct ScriptRuleMask {
    int32_t active;
    MaskBuffer mask;  // saved as two pointer slots of 0
    char name[16];
};

// The parts image of a sprite: drawn through its mask at the sprite's place
// plus (x, y) (frame composition).
struct PartsImage {
    int32_t shown;
    int32_t width, height, x, y;
    MaskBuffer mask;  // saved as two pointer slots of 0
    char name[PARTS_IMAGE_NAME_BYTES];
};

extern SceneThumbnail scene_thumbnail;
extern int32_t save_load_locked;    // no saving or loading through menus, keys or the script's quick save
extern int32_t auto_save_requested;
extern int32_t auto_save_deferred;
extern char chapter_title[CHAPTER_TITLE_BYTES + 1]; // the last byte stays 0
extern char scene_movie_name[SCENE_MOVIE_NAME_BYTES];
extern ScriptRuleMask script_rule_mask;
extern PartsImage parts_images[PARTS_IMAGE_COUNT];

// The file of a slot: "%s\save%03d.%s" (normal 1..90 and quick 101..105) or
// "%s\asave%1d.%s" (auto 1..5) in save_folder with save_file_extension, as
// an engine path. 0 when the number does not fit the name.
int make_slot_path(int32_t slot, int32_t is_auto, char *out, size_t size);

// Writes "save000" whole (atomically). 1, or 0 when it cannot be written
// (the old file stays).
int write_system_save();

// Reads "save000" back into its records. 1, or 0 when it cannot be read or
// is not exactly its size (the records are untouched then).
int read_system_save();

// Writes the system file, then the slot file (atomically); updates the
// save/load screen's caption, newest slot and quick-saved flags. 1, or 0
// when the slot file cannot be written (the old one stays).
int save_game(int32_t slot, int32_t is_auto);

// Replaces the running game by the saved one and starts transition 43:
// prepare_game_load, then load_prepared_game.
int load_game(int32_t slot, int32_t is_auto);

// Reads the slot and checks everything its load needs: its records, its
// script at its program counter, the callers of its call stack, and every
// picture, mask, animation, movie and map its records name. The running
// game is untouched. 1 with the slot kept for load_prepared_game; 0 with the
// name of the failing file (the slot's own, a script, a picture...) in
// load_failed_file (empty for a slot number that names no file).
int prepare_game_load(int32_t slot, int32_t is_auto);

// Replaces the running game by the prepared slot. 0 without one, or when a
// step of the restore fails all the same (out of memory: the game is then
// partly replaced).
int load_prepared_game();

// The file a failed load named, and its box (string 15) when there is one.
extern char load_failed_file[];
void report_failed_load();

// The save stamp of a slot; 0 with stamp 0 when the file cannot be read.
int read_slot_stamp(int32_t slot, uint32_t *stamp, int32_t is_auto);

// The script name (17 bytes) and program counter of an auto slot. 0 when
// the file cannot be read (outputs unchanged).
int read_auto_slot_header(int32_t slot, char *script_name, int32_t *pc);

// The newest existing slot of a range (normal 1..106, quick 101..106, auto
// 1..5) by last write time, ties by save stamp, then the lower number; -1
// when none exists.
int find_newest_slot(int32_t quick_only, int32_t is_auto);
int newest_quick_slot();
int next_quick_slot();

// Once per frame-loop pass after the frame was presented: an auto save the
// script asked for, once nothing is being revealed, fading in or changing.
void run_auto_save();

// The thumbnail capture of a save made outside the save screen: the scene
// with its windows into scene_thumbnail (ready when it worked).
void capture_scene_thumbnail();
void drop_scene_thumbnail();

// The quick save (the message window's button and key, the script): the
// scene's thumbnail, then save_game into the next quick slot. 1 when saved.
int quick_save();

// Game start-up, once the save folder is set up: the temporaries of save
// files whose writing was cut short (the program killed) are removed. Returns
// how many.
int remove_save_temporaries();

// Game start-up, after read_system_save: the save/load screen's page of the
// newest normal slot and the quick-saved flag.
void scan_save_slots();

// 1 when a whole slot file passes every check the load makes before it
// touches the running game (sizes, the thumbnail's place, every record).
int check_slot_file(const uint8_t *file, size_t size);

// Offset of the records in a slot file of size bytes: after the thumbnail
// when it starts with one. 0 when the file cannot hold the records there.
// Only the file's first THUMBNAIL_HEADER_BYTES (all of a shorter one) are
// read, so a reader of the header alone may pass the file's size.
int slot_records_offset(const uint8_t *file, size_t size, size_t *offset);

// The thumbnail of a slot file into plane (created at 88 x 66). 1, or 0
// when the file cannot be read, has no thumbnail or it does not decode.
int load_slot_thumbnail(int32_t slot, int32_t is_auto, int plane);
