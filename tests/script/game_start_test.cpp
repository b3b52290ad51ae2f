// The start-up's pure parts: the save file named by /l and the save screen's
// first page for the newest slot.
#include <gtest/gtest.h>

#include "script/game_start.h"

TEST(GameStart, LoadLabelNamesASlot)
{
    struct Case {
        const char *label;
        int ok;
        int slot, is_auto;
    };
    const Case cases[] = {
        {"save012.sorvaneSave-Varnholt", 1, 12, 0},
        {"ASAVE3", 1, 3, 1},
        {"Save105.sorvaneSave-Varnholt", 1, 105, 0},
        {"save1", 1, 1, 0},
        {"C:\\games\\sorvane\\save090.sorvaneSave-Varnholt", 1, 90, 0},
        {"/home/player/.local/share/Varnholt/sorvane/asave5.sorvaneSave-Varnholt", 1, 5, 1},
        {"dir/sub\\save007.x.y", 1, 7, 0},
        // A name without a number, another name, trailing characters.
        {"save", 0, 0, 0},
        {"save.sorvaneSave-Varnholt", 0, 0, 0},
        {"asave", 0, 0, 0},
        {"load001", 0, 0, 0},
        {"save12x", 0, 0, 0},
        {"save-1", 0, 0, 0},
        {"", 0, 0, 0},
        {"save003\\", 0, 0, 0},
        // Slots outside their ranges: normal 1..90, quick 101..105, auto 1..5.
        {"save000", 0, 0, 0},
        {"save091", 0, 0, 0},
        {"save100", 0, 0, 0},
        {"save106", 0, 0, 0},
        {"save4294967297", 0, 0, 0},
        {"asave0", 0, 0, 0},
        {"asave6", 0, 0, 0},
        // The Big5 character B3 5C ends in a backslash byte that is no separator.
        {"\xB3\x5Csave003", 0, 0, 0},
        {"\xB3\x5C\\save003", 1, 3, 0},
    };
    for (const Case &c : cases) {
        int32_t slot = -1, is_auto = -1;
        EXPECT_EQ(parse_load_label(c.label, &slot, &is_auto), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(slot, c.slot) << c.label;
            EXPECT_EQ(is_auto, c.is_auto) << c.label;
        }
    }
}

TEST(GameStart, NewestSlotPicksTheSavePage)
{
    const int pages[][2] = {{1, 0}, {10, 0}, {11, 1}, {90, 8}, {95, 9}, {100, 9}, {101, 9}, {103, 9}, {106, 9}};
    for (const auto &p : pages)
        EXPECT_EQ(save_page_of_slot(p[0]), p[1]) << p[0];
}
