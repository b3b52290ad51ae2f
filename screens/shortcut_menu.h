// The shortcut menu: eight entries leading to the config pages, the save and
// load screens, back to the game, the title and quit. Owns `shortcut_menu`,
// `shortcut_menu_open` and `shortcut_action`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "screens/button_grid.h"

enum {
    SHORTCUT_IMAGE_COUNT = 19,
    SHORTCUT_ROWS = 9,        // items 1..9 (9 is drawn only)
    SHORTCUT_BACK_ITEM = 6,
    SHORTCUT_TITLE_ITEM = 7,
    SHORTCUT_QUIT_ITEM = 8,
    SHORTCUT_BACK_DISABLED_IMAGE = 18,
};

struct ShortcutMenu {
    int32_t hovered_item; // 0 none, 1..9
    int32_t cursor_row;
    int32_t cursor_column;
    MaskBuffer hit_map;
    ImageEntry placements[SHORTCUT_IMAGE_COUNT];
    int32_t image_count;
};

extern ShortcutMenu shortcut_menu;
extern int32_t shortcut_menu_open;
extern int32_t shortcut_action; // what close_shortcut_menu carries out; 0 back to the game

extern const ButtonGrid shortcut_grid;

// 1, or 0 with nothing shown.
int open_shortcut_menu();

// Closes the menu; unless no_action, plays its sound and carries out
// shortcut_action (cancelled: the right click or cancel key).
void close_shortcut_menu(int32_t no_action, int32_t cancelled);

// Paints into the transition's back plane.
void draw_shortcut_menu();

// The item under a point: 0 for none or unavailable, -1 outside 800 x 600.
int shortcut_item_at(int32_t x, int32_t y);
int shortcut_item_enabled(int32_t item);

int shortcut_nav_first();
int shortcut_nav_up();
int shortcut_nav_left();
int shortcut_nav_down();
int shortcut_nav_right();

// The menu's share of the input dispatch: the hover, the keyboard moves with
// their sound, choosing an item (by a key or by a click) and the cancel.
void hover_shortcut_menu(int32_t x, int32_t y);
void move_shortcut_cursor(int direction); // a GridDirection
void choose_shortcut_item(int32_t item, int32_t by_key);
void cancel_shortcut_menu();
