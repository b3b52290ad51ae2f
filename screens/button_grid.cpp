// The movement family over button grids: the first-cell search and the four
// moves, each a scan along the cursor's own row or column and then, row by
// row, across whole rows. The screens supply their rules and enabled tests.
#include "screens/button_grid.h"

const GridRules menu_grid_rules = {{1, 0, 0, 1}, 0};
const GridRules click_map_grid_rules = {{0, 0, 1, 1}, 0};
const GridRules config_grid_rules = {{0, 0, 0, 1}, 1};

int grid_cell(const ButtonGrid *grid, int row, int column)
{
    if (row < 0 || row >= GRID_ROWS || column < 0 || column >= GRID_COLUMNS)
        return 0;
    return grid->cells[row][column];
}

// An enabled cell at (row, column): the cursor moves there and its id is returned.
static int try_cell(const ButtonGrid *grid, GridEnabledTest enabled, int row, int column, GridCursor *cursor)
{
    int id = grid->cells[row][column];
    if (id == 0 || !enabled(id))
        return 0;
    cursor->row = row;
    cursor->column = column;
    return id;
}

int grid_nav_first(const ButtonGrid *grid, GridEnabledTest enabled, GridCursor *cursor)
{
    for (int r = 0; r < GRID_ROWS; r++)
        for (int c = 0; c < GRID_COLUMNS; c++)
            if (int id = try_cell(grid, enabled, r, c, cursor))
                return id;
    cursor->row = 0;
    cursor->column = 0;
    return 0;
}

// One whole row, read in the given column order.
static int scan_row(const ButtonGrid *grid, GridEnabledTest enabled, int row, int reverse, GridCursor *cursor)
{
    for (int i = 0; i < GRID_COLUMNS; i++) {
        int c = reverse ? GRID_COLUMNS - 1 - i : i;
        if (int id = try_cell(grid, enabled, row, c, cursor))
            return id;
    }
    return 0;
}

// The rows after the cursor's (step +1) or before it (step -1), whole rows.
static int scan_rows(const ButtonGrid *grid, GridEnabledTest enabled, int from_row, int step, int reverse,
                     GridCursor *cursor)
{
    for (int r = from_row + step; r >= 0 && r < GRID_ROWS; r += step)
        if (int id = scan_row(grid, enabled, r, reverse, cursor))
            return id;
    return 0;
}

// The config screen's up and down: each row once, nearest first, its cell in
// the cursor's column before the row from column 0 on.
static int scan_rows_column_first(const ButtonGrid *grid, GridEnabledTest enabled, int from_row, int column,
                                  int step, GridCursor *cursor)
{
    for (int r = from_row + step; r >= 0 && r < GRID_ROWS; r += step) {
        if (int id = try_cell(grid, enabled, r, column, cursor))
            return id;
        if (int id = scan_row(grid, enabled, r, 0, cursor))
            return id;
    }
    return 0;
}

int grid_nav_move(const ButtonGrid *grid, const GridRules *rules, GridEnabledTest enabled,
                  GridEnabledTest first_enabled, int selected, GridDirection direction, GridCursor *cursor)
{
    if (selected == 0)
        return grid_nav_first(grid, first_enabled, cursor);
    if (cursor->row < 0 || cursor->row >= GRID_ROWS || cursor->column < 0 || cursor->column >= GRID_COLUMNS)
        *cursor = GridCursor{0, 0};
    const int row = cursor->row, column = cursor->column;
    const int reverse = rules->reverse_columns[direction];
    const int vertical = direction == GRID_UP || direction == GRID_DOWN;
    const int step = direction == GRID_UP || direction == GRID_LEFT ? -1 : 1;
    int id = 0;
    if (vertical && rules->merged_vertical) {
        id = scan_rows_column_first(grid, enabled, row, column, step, cursor);
    } else {
        // (a) along the cursor's column (up, down) or row (left, right).
        if (vertical) {
            for (int r = row + step; !id && r >= 0 && r < GRID_ROWS; r += step)
                id = try_cell(grid, enabled, r, column, cursor);
        } else {
            for (int c = column + step; !id && c >= 0 && c < GRID_COLUMNS; c += step)
                id = try_cell(grid, enabled, row, c, cursor);
        }
        // (b) the rows before (up, left) or after (down, right) the cursor's.
        if (!id)
            id = scan_rows(grid, enabled, row, step, reverse, cursor);
    }
    return id ? id : grid->cells[cursor->row][cursor->column];
}
