// Button grids: the fixed 25 x 16 tables of button ids that the keyboard
// cursor of every system screen walks, and the one family of movement rules
// they share (first, up, left, down, right), parameterised by each screen's
// scan directions and its enabled test. Owns no state: the screens keep
// their cursors.
#pragma once
#include <cstdint>

enum { GRID_ROWS = 25, GRID_COLUMNS = 16, BUTTON_GRID_BYTES = GRID_ROWS * GRID_COLUMNS };

// Row r, column c at cells[r][c]; 0 is an empty cell; one id may fill several cells.
struct ButtonGrid {
    uint8_t cells[GRID_ROWS][GRID_COLUMNS];
};
static_assert(sizeof(ButtonGrid) == BUTTON_GRID_BYTES);

// The keyboard cursor: a cell of the grid.
struct GridCursor {
    int32_t column;
    int32_t row;
};

enum GridDirection { GRID_UP, GRID_LEFT, GRID_DOWN, GRID_RIGHT };

// How a screen's grid is walked: per direction, whether the rows of the
// second scan are read from column 15 down to 0 (1) or from 0 up (0); and
// whether up and down visit the rows one by one, the cursor's column first
// (the config screen's variant).
struct GridRules {
    uint8_t reverse_columns[4]; // by GridDirection
    uint8_t merged_vertical;
};

// The screens' rules.
extern const GridRules menu_grid_rules;      // save/load screen, shortcut menu, glossary windows
extern const GridRules click_map_grid_rules;
extern const GridRules config_grid_rules;

// An id's test: 1 when the cursor may stop on it (0 is never passed).
typedef int (*GridEnabledTest)(int id);

// The first enabled cell in reading order becomes the cursor and its id is
// returned; with none the cursor becomes (0, 0) and 0 is returned.
int grid_nav_first(const ButtonGrid *grid, GridEnabledTest enabled, GridCursor *cursor);

// One move from the cursor. With nothing selected (selected 0) it is the
// first-cell search (first_enabled). The first enabled cell found becomes the
// cursor and its id is returned; when none is found the cursor stays and the
// id at its cell is returned. A cursor outside the grid counts as (0, 0).
int grid_nav_move(const ButtonGrid *grid, const GridRules *rules, GridEnabledTest enabled,
                  GridEnabledTest first_enabled, int selected, GridDirection direction, GridCursor *cursor);

// The id in a cell, 0 outside the grid.
int grid_cell(const ButtonGrid *grid, int row, int column);
