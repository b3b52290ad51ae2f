// The config screen: three pages of settings of config_values (display and
// behaviour, text and sound, voices per character), each choice in force at
// once, with its hit maps, keyboard grids, painting and the defaults.
// Owns `config_screen`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "screens/button_grid.h"

enum {
    CONFIG_PAGE_COUNT = 3,
    CONFIG_IMAGE_LIMIT = 52,
    CONFIG_CHARACTER_COUNT = 15, // ids 20..34 select characters 0..14
    PLANE_CONFIG_OVERLAY = 992,  // "cfgalpha.GUX"
    PLANE_CONFIG_FONT_NAME = 993,
    // Ids on every page.
    CONFIG_PAGE_1 = 101,         // 101..103
    CONFIG_SAVE = 104,
    CONFIG_LOAD = 105,
    CONFIG_SHORTCUT = 106,
    CONFIG_DEFAULTS = 107,
    CONFIG_BACK = 108,
    CONFIG_TITLE = 109,
    CONFIG_QUIT = 110,
};

struct ConfigScreen {
    int32_t page;        // 0..2
    int32_t hovered_id;  // 0 none
    int32_t open;
    int32_t restricted;  // title context: back (108) is unavailable
    int32_t dirty;       // the next frame repaints
    GridCursor cursor;
    ImageEntry placements[CONFIG_IMAGE_LIMIT];
    int32_t image_count;
    MaskBuffer hit_map;       // the page's, 800 x 600
    MaskBuffer overlay_mask;  // "cfgalpha.MSK"
    MaskBuffer font_coverage; // 224 x 27
    int32_t selected_character; // 0..14
    int32_t painted_hovered_id;
};

extern ConfigScreen config_screen;
extern const ButtonGrid config_grids[CONFIG_PAGE_COUNT];

// Opens on page 1..3 (others mean 1) over the current picture; the clock
// pauses. 1, or 0 with everything released.
int open_config_screen(int32_t page, int32_t restricted);

// Releases the screen; unless keep_paused the game clock resumes.
void close_config_screen(int32_t keep_paused);

// Another page 1..3 (others mean 3); 0 when its hit map cannot be loaded
// (the screen is closed then).
int switch_config_page(int32_t page);

// Paints into the transition's back plane when forced or dirty. 1 when painted.
int draw_config_screen(int32_t forced);

// The id under a point: 0 for none or disabled, -1 outside 800 x 600.
int config_button_at(int32_t x, int32_t y);

// 1 when the id may be hovered and chosen on the current page.
int config_button_enabled(int32_t id);

int config_nav_first();
int config_nav_up();
int config_nav_left();
int config_nav_down();
int config_nav_right();

// Acts on the hovered id: a click sets the clicked value, the decide key
// (by_key) steps its group on.
void activate_config_button(int32_t by_key);

// The screen's share of the input dispatch: the hover (with the cursor
// sound outside one control), the keyboard moves with their sound, and the
// right click or cancel key.
void hover_config_screen(int32_t x, int32_t y);
void move_config_cursor(int direction); // a GridDirection
void cancel_config_screen();

// 1 when two ids lie in one control (a slider, or a character's select id
// and its voice switch): moving between them plays no cursor sound.
int config_same_control(int32_t page, int32_t a, int32_t b);
