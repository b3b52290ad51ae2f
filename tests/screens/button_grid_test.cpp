// Button grids: the first-cell search, the four moves with each screen's
// scan directions, wide buttons, the end of the grid, and the config
// screen's merged vertical moves.
#include <gtest/gtest.h>

#include "screens/button_grid.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"

static int selected = 0;
static int all_but_selected(int id) { return id != selected; }
static int all(int) { return 1; }
static int odd_only(int id) { return id % 2 == 1; }

struct MoveCase {
    int row, column;     // the cursor before
    GridDirection direction;
    int id;              // the id returned
    int to_row, to_column;
};

// Walks a table of moves on grid with the screen's rules; the selected id is
// the one under the cursor before each move.
static void walk(const ButtonGrid &grid, const GridRules &rules, const std::vector<MoveCase> &cases)
{
    for (const MoveCase &c : cases) {
        GridCursor cursor = {c.column, c.row};
        selected = grid_cell(&grid, c.row, c.column);
        int id = grid_nav_move(&grid, &rules, all_but_selected, all, selected, c.direction, &cursor);
        EXPECT_EQ(id, c.id) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(cursor.row, c.to_row) << c.row << "," << c.column << " dir " << c.direction;
        EXPECT_EQ(cursor.column, c.to_column) << c.row << "," << c.column << " dir " << c.direction;
    }
}

TEST(ButtonGrid, SaveLoadGridMovesOverWideButtonsAndStopsAtTheEnds)
{
    const ButtonGrid &g = save_load_grids[SAVE_MODE];
    walk(g, menu_grid_rules,
         {
             // A wide button is left in one step: slot 1 fills columns 0..4.
             {2, 0, GRID_RIGHT, 6, 2, 5},
             {2, 5, GRID_LEFT, 1, 2, 4},
             // Right from the last cell of the last row stays.
             {7, 9, GRID_RIGHT, 28, 7, 9},
             {7, 7, GRID_DOWN, 26, 7, 7},
             // Up from the tabs: the same column finds the config buttons.
             {1, 0, GRID_UP, 21, 0, 0},
             // The gap in row 0 (column 6) is passed along the row.
             {0, 5, GRID_RIGHT, 24, 0, 7},
             // Down from slot 5 in column 5 (row 6): nothing below in the
             // column, so the next row from column 0.
             {6, 5, GRID_DOWN, 26, 7, 7},
             // Up from the back button: same column first.
             {7, 7, GRID_UP, 10, 6, 7},
         });
    // With nothing selected every move is the first-cell search.
    GridCursor cursor = {9, 9};
    EXPECT_EQ(grid_nav_move(&g, &menu_grid_rules, all, all, 0, GRID_DOWN, &cursor), 21);
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.column, 0);
    // With no enabled cell the first search gives 0 at (0, 0).
    ButtonGrid empty = {};
    cursor = {3, 3};
    EXPECT_EQ(grid_nav_first(&empty, all, &cursor), 0);
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.column, 0);
}

TEST(ButtonGrid, SecondScanDirectionsDifferByScreen)
{
    // A grid whose row 1 holds two ids: which one a move from row 0 or row 2
    // finds tells the column order of the second scan.
    ButtonGrid g = {};
    g.cells[0][8] = 1;
    g.cells[1][2] = 3;
    g.cells[1][12] = 5;
    g.cells[2][9] = 7;
    struct {
        const GridRules *rules;
        GridDirection direction;
        int from_row, id;
    } cases[] = {
        {&menu_grid_rules, GRID_DOWN, 0, 3},       {&menu_grid_rules, GRID_UP, 2, 5},
        {&menu_grid_rules, GRID_RIGHT, 0, 5},      {&menu_grid_rules, GRID_LEFT, 2, 3},
        {&click_map_grid_rules, GRID_DOWN, 0, 5},  {&click_map_grid_rules, GRID_UP, 2, 3},
        {&click_map_grid_rules, GRID_RIGHT, 0, 5}, {&click_map_grid_rules, GRID_LEFT, 2, 3},
    };
    for (const auto &c : cases) {
        int column = c.from_row == 0 ? 8 : 9;
        GridCursor cursor = {column, c.from_row};
        selected = grid_cell(&g, c.from_row, column);
        EXPECT_EQ(grid_nav_move(&g, c.rules, all_but_selected, all, selected, c.direction, &cursor), c.id);
        EXPECT_EQ(cursor.row, 1);
    }
}

TEST(ButtonGrid, ConfigMovesVisitRowsOneByOneCursorColumnFirst)
{
    const ButtonGrid &p3 = config_grids[2];
    walk(p3, config_grid_rules,
         {
             // Down from 55 (row 9, column 1): row 10's column 1 is 66.
             {9, 1, GRID_DOWN, 66, 10, 1},
             // Down from 25 (row 9, column 0): row 10 column 0 is empty, then the row from 0: 66.
             {9, 0, GRID_DOWN, 66, 10, 1},
             // Up from 53 (row 8, column 1): row 7 holds only 23, in column 0.
             {8, 1, GRID_UP, 23, 7, 0},
             // Left and right stay in their row first.
             {8, 0, GRID_RIGHT, 53, 8, 1},
             {11, 4, GRID_RIGHT, 110, 11, 4},
         });
    // The disabled cells are passed: only odd ids here.
    GridCursor cursor = {0, 1}; // on id 1 of page 3
    EXPECT_EQ(grid_nav_move(&p3, &config_grid_rules, odd_only, odd_only, 1, GRID_RIGHT, &cursor), 3);
}

TEST(ButtonGrid, ShortcutGridKeepsTheHoveredItemEnabled)
{
    GridCursor cursor = {4, 0};
    // Down from item 5 finds item 6 below it.
    EXPECT_EQ(grid_nav_move(&shortcut_grid, &menu_grid_rules, all, all, 5, GRID_DOWN, &cursor), 6);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, 4);
    // Nothing below: the cursor stays and its own id comes back.
    EXPECT_EQ(grid_nav_move(&shortcut_grid, &menu_grid_rules, all, all, 6, GRID_DOWN, &cursor), 6);
}
