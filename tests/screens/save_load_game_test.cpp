// End to end: a story message waits; the save screen opened with F2 saves
// into a slot by a click, the load screen opened with F3 loads it back after
// its question, F8 writes a quick slot, and /l starts the game from a slot.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sys/stat.h>

#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/yesno_dialog.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

static const char *story = "    var 1 5 0 3\n"
                           "    message 1 0 15 \"hello\"\n"
                           "idle:\n"
                           "    yield\n"
                           "    jump idle\n";

static void install_save_game(const char *name)
{
    std::string dir = make_test_game(name, story);
    auto files = save_load_files();
    for (auto &f : yesno_files())
        files.push_back(f);
    pack_chip_archive(dir, files);
    install_test_game(dir);
    enable_dialog_without_fades();
}

static void tap_key(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
    run_game_frames(2);
}

static void click_at(int button, int x, int y)
{
    move_mouse(x, y);
    run_game_frames(2);
    press_mouse_button(button, x, y);
    run_game_frames(1);
    release_mouse_button(button, x, y);
    run_game_frames(2);
}

TEST(SaveLoadGame, SaveByClickThenLoadItBack)
{
    install_save_game("save-load-game");
    ASSERT_TRUE(start_game());
    run_game_frames(5);
    ASSERT_TRUE(message_state.waiting);
    EXPECT_EQ(script_vars[5], 3);

    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    int x, y;
    slot_item_point(0, &x, &y);
    move_mouse(x, y);
    run_game_frames(2);
    EXPECT_EQ(save_load_screen.hovered_id, 1);
    EXPECT_EQ(presented_pixel(x, y), xrgb(SL_SHEET_HOVERED));
    click_at(1, x, y);
    ASSERT_TRUE(slot_file_exists(1, 0));
    std::string bytes = read_test_file(slot_file_path(1, 0));
    EXPECT_EQ(bytes.substr(0, 4), "GUXF"); // with the scene's thumbnail
    // Back to the story with a right click.
    click_at(3, 400, 300);
    EXPECT_FALSE(save_load_screen.open);
    run_game_frames(2);

    script_vars[5] = 9;
    tap_key(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    click_at(1, x, y);
    ASSERT_TRUE(yesno_dialog.open);
    run_game_frames(20); // the cursor's move to the dialog ends first
    click_at(1, 300, 370); // yes
    run_game_frames(3);
    EXPECT_FALSE(load_screen_open);
    EXPECT_EQ(script_vars[5], 3);
    EXPECT_TRUE(message_state.waiting);

    // F8: a quick save into slot 101.
    tap_key(SDL_SCANCODE_F8);
    EXPECT_TRUE(slot_file_exists(101, 0));
    EXPECT_EQ(save_load_screen.quick_saved, 1);
    EXPECT_EQ(stop_game(), 0);

    // The saved slot starts a new run with /l; the system file kept it all.
    script_vars[5] = 0;
    ASSERT_TRUE(start_game({"/lsave001.sorvaneSave-Varnholt"}));
    EXPECT_EQ(script_vars[5], 3);
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(save_load_screen.page, 9); // the quick slot is the newest
    EXPECT_EQ(stop_game(), 0);
}

// The running game under a refused load: a background, a message and a
// script that loads its quick slot when variable 7 is set.
static const char *scene_story = "    bg 0 0 0 0 \"bga\"\n"
                                 "    transition 0 0 0\n"
                                 "    var 1 5 0 3\n"
                                 "    message 1 0 15 \"hello%K\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    if 3 7 1 idle\n"
                                 "    var 1 7 0 0\n"
                                 "    quick_load\n"
                                 "    jump idle\n";

// The click-wait icon turns with the clock: frames are compared at one of
// its frames.
static void run_to_icon_frame()
{
    for (int i = 0; i < 200 && click_wait_frame != 40; i++)
        run_game_frames(1);
}

static std::vector<uint32_t> presented_frame()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(read_game_frame(&pixels, &w, &h));
    return pixels;
}

// "same", or how many pixels differ and where the first one lies.
static std::string frame_difference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    if (a.size() != b.size())
        return "another size";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    if (count == 0)
        return "same";
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % 800) + ", " +
           std::to_string(first / 800) + ")";
}

// The boxes shown since the last call, as their texts.
static std::vector<std::string> box_texts()
{
    std::vector<std::string> texts;
    for (const CapturedMessageBox &b : take_captured_message_boxes())
        texts.push_back(b.text);
    return texts;
}

// A copy of slot 1's file as slot n with bytes at offset replaced.
static void write_damaged_slot(int n, size_t offset, const std::string &bytes)
{
    std::string file = read_test_file(slot_file_path(1, 0));
    file.replace(offset, bytes.size(), bytes);
    write_test_file(slot_file_path(n, 0), file);
}

// A slot whose script, program counter or background is missing or damaged
// is refused before anything of the running game changes: from the load
// screen (which stays open and still loads a good slot), from the quick load
// and from the script's load instruction, each with the box that names the
// file; at start-up with /l the game does not start.
TEST(SaveLoadGame, ARefusedLoadLeavesTheRunningGameAndNamesTheFile)
{
    std::string dir = make_test_game("refused-load", scene_story);
    auto files = save_load_files();
    for (auto &f : yesno_files())
        files.push_back(f);
    files.push_back({"bga.gux", make_container(24, {colour_image(800, 600, 0, 0, 0x00305070)})});
    pack_chip_archive(dir, files);
    install_test_game(dir);
    enable_dialog_without_fades();
    begin_message_box_capture();
    ASSERT_TRUE(start_game());
    run_game_frames(5);
    for (int i = 0; i < 200 && !message_state.complete; i++)
        run_game_frames(1);
    run_game_frames(10); // the last glyphs' fade-in
    ASSERT_TRUE(message_state.waiting);
    ASSERT_EQ(presented_pixel(20, 20), xrgb(0x00305070));
    ASSERT_TRUE(save_game(1, 0)); // without a thumbnail: the records start the file
    // Offsets in the records: the script name, the program counter, the
    // background layer's image name.
    enum { AT_NAME = 4, AT_PC = 21, AT_BACKGROUND_NAME = 21205 + 64 };
    char pc_past_end[4];
    write_u32_le(reinterpret_cast<uint8_t *>(pc_past_end), (uint32_t)script_file.body_size + 1);
    write_damaged_slot(2, AT_NAME, std::string("GONE\0", 5));
    write_damaged_slot(3, AT_PC, std::string(pc_past_end, 4));
    write_damaged_slot(4, AT_BACKGROUND_NAME, std::string("nobg\0", 5));
    write_test_file(slot_file_path(5, 0), read_test_file(slot_file_path(1, 0)).substr(0, 1000));
    struct Case {
        int slot;
        const char *file;
    } cases[] = {{2, "GONE.ryk"}, {3, "START.ryk"}, {4, "nobg.gux"}, {5, "save005.sorvaneSave-Varnholt"}};
    auto box_for = [](const char *file) { return "File[" + std::string(file) + "] could not be opened\r\n"; };
    run_to_icon_frame();
    const std::vector<uint32_t> story = presented_frame();
    const uint32_t pc = script_file.pc;

    // From the load screen.
    tap_key(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    run_game_frames(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        int x, y;
        slot_item_point(c.slot - 1, &x, &y);
        move_mouse(x, y);
        run_game_frames(3);
        const std::vector<uint32_t> screen = presented_frame();
        box_texts();
        click_at(1, x, y);
        ASSERT_TRUE(yesno_dialog.open);
        run_game_frames(20);
        click_at(1, 300, 370); // yes
        run_game_frames(3);
        EXPECT_EQ(box_texts(), std::vector<std::string>{box_for(c.file)});
        EXPECT_TRUE(load_screen_open);
        EXPECT_STREQ(script_file.name, "START");
        EXPECT_EQ(script_file.pc, pc);
        move_mouse(x, y);
        run_game_frames(3);
        EXPECT_EQ(frame_difference(presented_frame(), screen), "same") << "the load screen as it was";
    }
    // Back to the story: the frame it left.
    click_at(3, 400, 300);
    run_game_frames(5);
    EXPECT_FALSE(load_screen_open);
    run_to_icon_frame();
    EXPECT_EQ(frame_difference(presented_frame(), story), "same");

    // The quick load (F9, then yes by key) of a damaged quick slot.
    write_damaged_slot(101, AT_BACKGROUND_NAME, std::string("nobg\0", 5));
    save_load_screen.quick_saved = 1;
    tap_key(SDL_SCANCODE_F9);
    ASSERT_TRUE(yesno_dialog.open);
    tap_key(SDL_SCANCODE_RETURN);
    run_game_frames(5);
    EXPECT_EQ(box_texts(), std::vector<std::string>{box_for("nobg.gux")});
    EXPECT_FALSE(yesno_dialog.open);
    run_to_icon_frame();
    EXPECT_EQ(frame_difference(presented_frame(), story), "same");

    // The good slot still loads from the load screen.
    tap_key(SDL_SCANCODE_F3);
    int x, y;
    slot_item_point(0, &x, &y);
    click_at(1, x, y);
    run_game_frames(20);
    click_at(1, 300, 370);
    run_game_frames(40);
    EXPECT_FALSE(load_screen_open);
    EXPECT_TRUE(box_texts().empty());
    run_to_icon_frame();
    EXPECT_EQ(frame_difference(presented_frame(), story), "same");

    // The script's load instruction, once the message has been read: the
    // box, and the script goes on after it.
    script_vars[7] = 1;
    tap_key(SDL_SCANCODE_RETURN);
    const std::vector<uint32_t> read = presented_frame();
    EXPECT_FALSE(message_state.waiting);
    run_game_frames(3);
    EXPECT_EQ(script_vars[7], 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>{box_for("nobg.gux")});
    EXPECT_EQ(frame_difference(presented_frame(), read), "same");
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(stop_game(), 0);

    // At start-up the damaged slot ends the program with string 10 alone.
    box_texts();
    EXPECT_FALSE(start_game({"/lsave004.sorvaneSave-Varnholt"}));
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Application formatting error\r\n"});
}
