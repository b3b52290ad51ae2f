// The save/load screen: ten slots a page on ten pages (page 9 the auto and
// quick slots) with thumbnails, dates, captions and the "new" mark, its
// buttons, hit map, keyboard grid and actions. Owns `save_load_screen`, the
// mode flags and `save_load_switch_locked`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "screens/button_grid.h"

enum {
    SAVE_MODE = 0,
    LOAD_MODE = 1,
    SAVE_LOAD_PAGE_COUNT = 10,
    SAVE_LOAD_ITEMS = 10,
    SLOT_CAPTION_BYTES = 121,
    SAVE_LOAD_IMAGE_LIMIT = 33,
    PLANE_SLOT_THUMBNAIL = 957,  // + item 0..9
    PLANE_SAVE_LOAD_TEXT = 967,
    PLANE_NEW_MARK = 2027,
    // Ids of the hit map and the grids.
    SAVE_LOAD_TAB_FIRST = 11,   // page tabs 11..20
    SAVE_LOAD_CONFIG_1 = 21,    // 21..23 the config pages
    SAVE_LOAD_SWITCH = 24,
    SAVE_LOAD_SHORTCUT = 25,
    SAVE_LOAD_BACK = 26,
    SAVE_LOAD_TITLE = 27,
    SAVE_LOAD_QUIT = 28,
    SAVE_LOAD_DRAWN_ONLY = 29,
    NO_QUICK_SLOT = 999,        // page 9's quick items without a quick slot
};

struct SaveLoadScreen {
    int32_t newest_slot;     // newest normal slot over 1..106, -1 none
    int32_t page;            // 0..9, kept between openings
    int32_t hovered_id;      // 0 none
    int32_t mode;            // SAVE_MODE, LOAD_MODE
    int32_t open;            // the resources are loaded
    int32_t quick_saved;     // a quick slot exists or was written
    int32_t quick_saved_during_text; // the last quick save was made with a message or choice shown
    MaskBuffer hit_map;      // the mode's ids, as wide as image 0
    MaskBuffer coverage;     // 800 x 600 glyph coverage of the text plane
    GridCursor cursor;
    ImageEntry placements[SAVE_LOAD_IMAGE_LIMIT];
    int32_t image_count;
    int32_t page9_slots[SAVE_LOAD_ITEMS]; // items 1..5 auto slots, 6..10 quick slots
    char captions[SAVE_LOAD_ITEMS][SLOT_CAPTION_BYTES];
};

extern SaveLoadScreen save_load_screen;
extern int32_t save_screen_open, load_screen_open; // exactly one while the screen is up
extern int32_t save_load_switch_locked;             // the mode may not be switched

extern const ButtonGrid save_load_grids[2]; // by mode

// The mask of the "new" mark in plane 2027 (loaded by the game's start-up).
extern MaskBuffer new_mark_mask;

// Opens the screen in a mode over the current picture (the clock pauses).
// reset_cursor starts without a hovered id. 1, or 0 with everything released.
int open_save_load_screen(int32_t mode, int32_t reset_cursor);

// Frees the screen, drops the scene thumbnail and the mode flags and locks;
// with keep_paused 0 the game clock resumes now.
void close_save_load_screen(int32_t keep_paused);

// Shows another page (an instant swap); with move_cursor a keyboard cursor
// on the tabs moves on to the next page's tab.
void show_save_load_page(int32_t page, int32_t move_cursor);

// Paints the screen into the transition's back plane.
void draw_save_load_screen();

// Loads the page's thumbnails again from their slot files: their planes hold
// no image by name, so a device made again brings them back black.
void reload_slot_thumbnails();

// Releases planes 923..1023 and the screen's buffers; open = 0.
void free_save_load_screen();

// 1 when the slot's file exists.
int slot_file_exists(int32_t slot, int32_t is_auto);

// The id under a point, 0 for none or a disabled id.
int save_load_button_at(int32_t x, int32_t y);

// The keyboard moves; each returns the new hovered id.
int save_load_nav_first();
int save_load_nav_up();
int save_load_nav_left();
int save_load_nav_down();
int save_load_nav_right();

// The slot of item id (1..10) on the current page, and whether it is an auto slot.
int save_load_item_slot(int32_t id, int32_t *is_auto);

// Saves into the normal slot of item id (1..10) of the current page and
// shows the slot's new state (thumbnail, texts) through a cross-fade.
void save_into_item(int32_t id);

// Reads a slot's caption (its last 120 bytes) into out (121 bytes, zeroed
// first). 1, or 0 when the file cannot be read.
int read_slot_caption(int32_t slot, int32_t is_auto, char out[SLOT_CAPTION_BYTES]);

// Lays out a caption in lines: each ends at the backslash-n marker or after
// 40 bytes without splitting a double-byte character. Returns the number of
// lines; lines[i] gets the bytes of line i (at most max_lines).
struct CaptionLine {
    int32_t start, length;
};
int split_caption_lines(const char *caption, CaptionLine *lines, int max_lines);

// The screen's share of the input dispatch: the hover, the keyboard moves
// with their sound, the page keys, the click or decide key on the hovered
// id, and the right click or cancel key.
void hover_save_load_screen(int32_t x, int32_t y);
void move_save_load_cursor(int direction);   // a GridDirection
void turn_save_load_page(int32_t step);      // -1 previous, +1 next page
void activate_save_load_button(int32_t by_key);
void cancel_save_load_screen();
