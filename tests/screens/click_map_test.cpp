// Click maps: a definition file with its region picture, regions gated by
// their variables under the mouse and the keys, the saved record's round
// trip, the refusals of names, variables and short files, and the script's
// instructions, end to end with a click on a region.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "common/input_records.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "screens/click_map.h"
#include "script/key_dispatch.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

static int tbl_count = 0;

// Runs the tbl tool on text as its input; the status, with standard output
// and error.
static int run_tbl(const std::string &command, const std::string &text, std::string *out, std::string *err,
                   std::string *tbl_path = nullptr)
{
    std::string dir = make_test_folder("tbl" + std::to_string(tbl_count++));
    write_test_file(dir + "/in.txt", text);
    if (tbl_path)
        *tbl_path = dir + "/out.tbl";
    if (command == "list")
        return run_command({"tbl", "list", dir + "/in.txt"}, out, err);
    return run_command({"tbl", "pack", dir + "/in.txt", dir + "/out.tbl"}, out, err);
}

// A definition file made by the tbl tool from its text.
static std::string make_tbl_file(const std::string &text)
{
    std::string out, err, path;
    EXPECT_EQ(run_tbl("pack", text, &out, &err, &path), 0) << err;
    return read_test_file(path);
}

// The map over "regions.msk": header word 7, regions 1, 2, 3 gated by
// variables 101, 102, 103, side by side in the first grid row.
static std::string region_map(const char *picture)
{
    return make_tbl_file(std::string("picture ") + picture +
                         "\nheader 7\nregion 1 101\nregion 2 102\nregion 3 103\nrow 0 1 2 3\n");
}

// The picture "regions.msk" (region 1 left, region 2 in the middle, region 3
// right, each 100 x 50) and the map "map.tbl" over it.
static std::vector<std::pair<std::string, std::string>> click_map_files()
{
    FixtureImage picture = mask_image(300, 50, 0);
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 300; x++)
            picture.planes[(size_t)y * 300 + x] = (uint8_t)(x / 100 + 1);
    return {{"regions.msk", make_container(8, {picture})}, {"map.tbl", region_map("regions")}};
}

class ClickMaps : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto files = click_map_files();
        // Region 2 gated by variable 3000, which the tool does not write.
        std::string bad_var = region_map("regions");
        write_u32_le(reinterpret_cast<uint8_t *>(&bad_var[17 + 4]), 3000);
        files.push_back({"badvar.tbl", bad_var});
        files.push_back({"short.tbl", region_map("regions").substr(0, 1436)});
        files.push_back({"nopic.tbl", region_map("missing")});
        dir = install_game_files("clickmap", files);
        memset(script_vars, 0, sizeof script_vars);
        free_click_map();
    }
    void TearDown() override
    {
        unload_script();
        free_click_map();
        // A map that failed to load closed the game: nothing of it stays.
        close_allowed = 0;
        WindowMessage message;
        while (take_window_message(&message)) {
        }
        ScreenTest::TearDown();
    }
    void run(const std::string &text)
    {
        write_script_file(dir, "START", text);
        ASSERT_TRUE(load_script("START"));
    }
    std::string dir;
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

TEST_F(ClickMaps, ScriptLoadsReadsAndFreesTheMap)
{
    run("    click_map \"map\"\n    yield\n    click_result 10 11\n    click_map_free\n    click_result 12 13\n"
        "    end\n");
    EXPECT_EQ(vm_tick(0, 0), 1);
    ASSERT_TRUE(click_map.loaded);
    EXPECT_STREQ(click_map.file_name, "map.tbl");
    EXPECT_EQ(click_map.width, 300);
    // The results go into the two variables, the input code first; the
    // instruction yields.
    click_map.input_code = CLICK_INPUT_CANCEL;
    click_map.selected_region = 3;
    script_vars[12] = script_vars[13] = 7;
    EXPECT_EQ(vm_tick(0, 0), 1);
    EXPECT_EQ(script_vars[10], -1);
    EXPECT_EQ(script_vars[11], 3);
    EXPECT_EQ(script_vars[12], 7);
    // Freed, the map reads as no input and no region.
    EXPECT_EQ(vm_tick(0, 0), 1);
    EXPECT_FALSE(click_map.loaded);
    EXPECT_EQ(click_map.picture.bytes, nullptr);
    EXPECT_EQ(script_vars[12], 0);
    EXPECT_EQ(script_vars[13], 0);
}

TEST_F(ClickMaps, AMapThatCannotBeLoadedClosesTheGame)
{
    begin_message_box_capture();
    // A missing definition file, and one whose region picture is missing.
    for (const char *name : {"gone", "nopic"}) {
        close_allowed = 0;
        WindowMessage message;
        while (take_window_message(&message)) {
        }
        run(std::string("    click_map \"") + name + "\"\n    var 1 10 0 1\n    yield\n    end\n");
        EXPECT_EQ(vm_tick(0, 0), 0) << name;
        auto shown = take_captured_message_boxes();
        ASSERT_EQ(shown.size(), 1u) << name;
        EXPECT_EQ(shown[0].text, std::string("File[") + name + ".tbl] could not be opened\r\n");
        int closes = 0;
        while (take_window_message(&message))
            closes += message.type == WINDOW_MESSAGE_CLOSE;
        EXPECT_EQ(closes, 1) << name;
        EXPECT_EQ(script_vars[10], 0) << name;
        EXPECT_FALSE(click_map.loaded) << name;
    }
}

// End to end: the script loads the map and reads it each frame until a
// decide on a live region comes; a click on a gated region does not end its
// wait, a click on a live one gives it the region.
TEST(ClickMapGame, AClickOnALiveRegionGivesItsResultToTheScript)
{
    std::string dir = make_test_game("clickmap-game", "    var 1 101 0 1\n"
                                                      "    var 1 102 0 1\n"
                                                      "    click_map \"map\"\n"
                                                      "wait:\n"
                                                      "    click_result 10 11\n"
                                                      "    if 3 10 1 wait\n"
                                                      "    if 4 11 0 wait\n"
                                                      "    var 1 12 0 1\n"
                                                      "    click_map_free\n"
                                                      "idle:\n"
                                                      "    yield\n"
                                                      "    jump idle\n");
    pack_chip_archive(dir, click_map_files());
    install_test_game(dir);
    ASSERT_TRUE(start_game());
    run_game_frames(3);
    ASSERT_TRUE(click_map.loaded);

    // The cursor moves to the point, then clicks; the region it hovered.
    auto click = [](int x, int y) {
        move_mouse(x, y);
        run_game_frames(2);
        int hovered = click_map.selected_region;
        press_mouse_button(1, x, y);
        release_mouse_button(1, x, y);
        run_game_frames(4);
        return hovered;
    };
    // Region 3 is gated off: the click is a decide on no region.
    EXPECT_EQ(click(250, 20), 0);
    EXPECT_EQ(script_vars[12], 0);
    EXPECT_TRUE(click_map.loaded);

    EXPECT_EQ(click(150, 20), 2);
    EXPECT_EQ(script_vars[12], 1);
    EXPECT_EQ(script_vars[10], CLICK_INPUT_DECIDE);
    EXPECT_EQ(script_vars[11], 2);
    EXPECT_FALSE(click_map.loaded);
    EXPECT_EQ(stop_game(), 0);
}

// The tbl tool: its text in any order, with comments, to the engine's layout
// (header, base name, region variables, grid rows), and back through the
// engine's reader to text that packs to the same bytes.
TEST(TblTool, TextRoundTripsThroughTheEngineReader)
{
    std::string bytes = make_tbl_file("# the title screen's map\n"
                                      "row 24 0 0 5   # bottom row, third column\n"
                                      "region 255 2999\n"
                                      "picture 地圖\n"
                                      "region 1 7\n"
                                      "header 4294967295\n"
                                      "row 0 1 1 2 0 0 0 0 0 0 0 0 0 0 0 0 9\n");
    ASSERT_EQ(bytes.size(), (size_t)CLICK_MAP_FILE_BYTES);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes.data());
    EXPECT_EQ(read_u32_le(p), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + 4)), "\xA6\x61\xB9\xCF"); // Big5
    EXPECT_EQ(read_u32_le(p + 17), 7u);
    EXPECT_EQ(read_u32_le(p + 17 + 4 * 254), 2999u);
    EXPECT_EQ(read_u32_le(p + 17 + 4), 0u);
    EXPECT_EQ(p[1037 + 0], 1);
    EXPECT_EQ(p[1037 + 1], 1);
    EXPECT_EQ(p[1037 + 15], 9);
    EXPECT_EQ(p[1037 + 24 * 16 + 2], 5);
    EXPECT_EQ(p[1037 + 24 * 16 + 3], 0);

    std::string out, err, path;
    ASSERT_EQ(run_tbl("list", bytes, &out, &err), 0) << err;
    EXPECT_EQ(out, "picture 地圖\nheader 4294967295\nregion 1 7\nregion 255 2999\n"
                   "row 0 1 1 2 0 0 0 0 0 0 0 0 0 0 0 0 9\nrow 24 0 0 5\n");
    EXPECT_EQ(make_tbl_file(out), bytes);
}

TEST(TblTool, RefusesWhatTheEngineCannotRead)
{
    struct Case {
        std::string text;
        std::string message; // after "tbl: IN"
    } cases[] = {
        {"header 7\n", ": the picture line is missing"},
        {"picture a/b\n", ":1: the picture is a plain file name of at most 12 bytes"},
        {"picture abcdefghijklm\n", ":1: the picture is a plain file name of at most 12 bytes"},
        {"picture a\npicture b\n", ":2: picture NAME, once"},
        {"picture a\nregion 0 1\n", ":2: R is a number 1..255"},
        {"picture a\nregion 256 1\n", ":2: R is a number 1..255"},
        {"picture a\nregion 1 3000\n", ":2: VAR is a number 0..2999"},
        {"picture a\nregion 1 -1\n", ":2: VAR is a number 0..2999"},
        {"picture a\nregion 1 1\nregion 1 2\n", ":3: region 1 is given twice"},
        {"picture a\nrow 25 1\n", ":2: R is a number 0..24"},
        {"picture a\nrow 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", ":2: a row holds 16 ids"},
        {"picture a\nrow 0 256\n", ":2: ID is a number 0..255"},
        {"picture a\nrow 3 1\nrow 3 2\n", ":3: row 3 is given twice"},
        {"picture a\nheader 4294967296\n", ":2: N is a number 0..4294967295"},
        {"picture a\nbutton 1\n", ":2: a line is picture, header, region or row"},
    };
    for (const Case &c : cases) {
        std::string out, err, path;
        EXPECT_EQ(run_tbl("pack", c.text, &out, &err, &path), 1) << c.text;
        std::string in = path.substr(0, path.size() - 7) + "in.txt";
        EXPECT_EQ(err, "tbl: " + in + c.message + "\n") << c.text;
    }
    // A file the engine refuses is refused by the listing too.
    std::string bad_var = region_map("regions");
    write_u32_le(reinterpret_cast<uint8_t *>(&bad_var[17]), 3000);
    for (const std::string &bytes : {bad_var, region_map("regions").substr(0, 1436)}) {
        std::string out, err;
        EXPECT_EQ(run_tbl("list", bytes, &out, &err), 1);
        EXPECT_NE(err.find("tbl: not a click map the engine reads: "), std::string::npos) << err;
    }
}
