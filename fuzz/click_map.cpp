// Fuzzes the click maps with definition files (".tbl") the script loads: the
// input is written as a loose file whose region picture is one of the demo's
// masks (loose copies beside the install folder's archives). A map that loads
// is worked as the player works it, points under the mouse and the keyboard's
// moves over its grid, which stay inside the grid and name regions of the
// map; saved into a slot record it must load again.
#include "common/script_vars.h"
#include "fuzz/support/fuzz_game.h"
#include "screens/button_grid.h"
#include "screens/click_map.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string map_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open_fuzz_install_folder();
    map_path = fuzz_install_folder() + "/A.tbl";
    return 0;
}

static void check_move(int id)
{
    const ClickMap &m = click_map;
    if (id < 0 || id > CLICK_MAP_REGION_COUNT || m.cursor_column < 0 || m.cursor_column >= GRID_COLUMNS ||
        m.cursor_row < 0 || m.cursor_row >= GRID_ROWS)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_fuzz_file(map_path, data, size);
    // Two regions in three are live: their gating variables are set.
    for (int i = 0; i < SCRIPT_VAR_COUNT; i++)
        script_vars[i] = (int16_t)(i % 3 != 0);
    if (load_click_map("A.tbl", "")) {
        for (int y = -8; y < click_map.height + 8; y += 7)
            for (int x = -8; x < click_map.width + 8; x += 7)
                if (click_map_region_at(x, y) < 0 || click_map_region_at(x, y) > CLICK_MAP_REGION_COUNT)
                    __builtin_trap();
        check_move(click_map_first());
        int (*const moves[])() = {click_map_right, click_map_down, click_map_left, click_map_up};
        for (int (*move)() : moves)
            for (int step = 0; step < GRID_ROWS + 1; step++)
                check_move(move());
        uint8_t record[CLICK_MAP_RECORD_BYTES];
        write_click_map(&click_map, record);
        ClickMap saved = {};
        if (!read_click_map(record, &saved))
            __builtin_trap();
    }
    free_click_map();
    memset(script_vars, 0, sizeof script_vars);
    return 0;
}
