// Click maps: a definition file with its region picture, regions gated by
// their variables under the mouse and the keys, the saved record's round
// trip, and the refusals of names, variables and short files.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "common/input_records.h"
#include "screens/click_map.h"
#include "script/key_dispatch.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_support.h"

// A definition file: header word 7, picture base name, region r gated by
// variable 100 + r, and its grid.
static std::string definition(const char *base, const ButtonGrid &grid, uint32_t bad_var_region = 0)
{
    std::string f(CLICK_MAP_FILE_BYTES, '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(&f[0]);
    write_u32_le(p, 7);
    strncpy(reinterpret_cast<char *>(p + 4), base, 12);
    for (int r = 1; r <= CLICK_MAP_REGION_COUNT; r++)
        write_u32_le(p + 17 + 4 * (r - 1), r == (int)bad_var_region ? 3000 : 100 + r);
    memcpy(p + 1037, grid.cells, BUTTON_GRID_BYTES);
    return f;
}

class ClickMaps : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The picture: region 1 left, region 2 in the middle, region 3 right (each 100 wide).
        FixtureImage picture = mask_image(300, 50, 0);
        for (int y = 0; y < 50; y++)
            for (int x = 0; x < 300; x++)
                picture.planes[(size_t)y * 300 + x] = (uint8_t)(x / 100 + 1);
        grid = ButtonGrid{};
        grid.cells[0][0] = 1;
        grid.cells[0][1] = 2;
        grid.cells[0][2] = 3;
        install_game_files("clickmap", {{"regions.msk", make_container(8, {picture})},
                                        {"map.tbl", definition("regions", grid)},
                                        {"badvar.tbl", definition("regions", grid, 2)},
                                        {"short.tbl", definition("regions", grid).substr(0, 1436)},
                                        {"nopic.tbl", definition("missing", grid)}});
        memset(script_vars, 0, sizeof script_vars);
        free_click_map();
    }
    void TearDown() override
    {
        free_click_map();
        ScreenTest::TearDown();
    }
    ButtonGrid grid;
};

TEST_F(ClickMaps, RegionsAreLiveOnlyWhileTheirVariableIsSet)
{
    ASSERT_TRUE(load_click_map("map.tbl", "CHIP.ARC"));
    EXPECT_EQ(click_map.width, 300);
    EXPECT_EQ(click_map.header_word, 7u);
    EXPECT_EQ(click_map_region_at(150, 10), 0);
    script_vars[102] = 1;
    EXPECT_EQ(click_map_region_at(150, 10), 2);
    EXPECT_EQ(click_map_region_at(50, 10), 0);
    EXPECT_EQ(click_map_region_at(150, 50), 0);  // below the picture
    EXPECT_EQ(click_map_region_at(-1, 10), 0);

    // The keys reach only live regions.
    EXPECT_EQ(click_map_first(), 2);
    EXPECT_EQ(click_map_right(), 2); // region 3 is not live: the cursor stays
    script_vars[103] = 1;
    EXPECT_EQ(click_map_right(), 3);
    EXPECT_EQ(click_map.selected_region, 3);
    EXPECT_EQ(click_map.cursor_column, 2);
    script_vars[101] = 1;
    EXPECT_EQ(click_map_left(), 2);
}

TEST_F(ClickMaps, SavedRecordComesBackAsSaved)
{
    ASSERT_TRUE(load_click_map("map.tbl", "CHIP.ARC"));
    click_map.selected_region = 3;
    click_map.input_code = -1;
    uint8_t rec[CLICK_MAP_RECORD_BYTES];
    write_click_map(&click_map, rec);
    EXPECT_EQ(read_u32_le(rec + 1068), 0u); // the picture's pointer slots
    EXPECT_EQ(read_u32_le(rec + 1072), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rec + 4)), "map.tbl");
    ClickMap back = {};
    ASSERT_TRUE(read_click_map(rec, &back));
    EXPECT_EQ(back.loaded, 1);
    EXPECT_EQ(back.selected_region, 3);
    EXPECT_EQ(back.input_code, -1);
    EXPECT_EQ(back.region_vars[1], 102u);
    EXPECT_EQ(back.grid.cells[0][2], 3);
    EXPECT_EQ(back.picture.bytes, nullptr);

    // Fields that cannot be right refuse the record.
    struct {
        int offset;
        std::string bytes;
    } bad[] = {
        {4, std::string(18, 'x')},              // name without its end
        {4, std::string("../a.tbl\0", 9)},      // not a plain name
        {24, std::string("\x00\x01", 2)},       // region 256
        {22, std::string("\x06\x00", 2)},       // input code 6
        {48, std::string("\xB8\x0B\0\0", 4)},   // gating variable 3000
        {44, std::string("\x19\0\0\0", 4)},     // cursor row 25
    };
    for (const auto &b : bad) {
        uint8_t copy[CLICK_MAP_RECORD_BYTES];
        memcpy(copy, rec, sizeof copy);
        memcpy(copy + b.offset, b.bytes.data(), b.bytes.size());
        ClickMap out = {};
        out.loaded = 9;
        EXPECT_FALSE(read_click_map(copy, &out)) << b.offset;
        EXPECT_EQ(out.loaded, 9);
    }
}

TEST_F(ClickMaps, BadFilesAndNamesAreRefused)
{
    ASSERT_TRUE(load_click_map("map.tbl", "CHIP.ARC"));
    for (const char *name : {"badvar.tbl", "short.tbl", "nopic.tbl", "gone.tbl", "a-name-of-18-bytes"}) {
        EXPECT_FALSE(load_click_map(name, "CHIP.ARC")) << name;
        EXPECT_FALSE(click_map.loaded) << name;
        EXPECT_EQ(click_map.picture.bytes, nullptr) << name;
    }
}

TEST_F(ClickMaps, KeysMoveTheSelectionAndSetTheInputCode)
{
    ASSERT_TRUE(load_click_map("map.tbl", "CHIP.ARC"));
    script_vars[101] = script_vars[102] = 1;
    memset(key_repeat, 0, sizeof key_repeat);
    ButtonInput key = {}, pad = {};
    key.bits = key.pressed = KEY_RIGHT;
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.selected_region, 1); // nothing selected: the first live region
    EXPECT_EQ(click_map.input_code, CLICK_INPUT_NONE);
    memset(key_repeat, 0, sizeof key_repeat);
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.selected_region, 2);
    key = ButtonInput{};
    key.pressed = KEY_RETURN;
    pad.pressed = pad_button_bit(4);
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.input_code, CLICK_INPUT_DECIDE); // the later test wins
    key.pressed = KEY_SPACE;
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.input_code, CLICK_INPUT_CANCEL);
    key.pressed = 0;
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.input_code, 2);
    pad.pressed = 0;
    dispatch_keys(nullptr, 0, &key, &pad);
    EXPECT_EQ(click_map.input_code, CLICK_INPUT_NONE);
}
