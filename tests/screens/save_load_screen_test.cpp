// The save/load screen: the page-9 slot table, captions in lines, painting
// of frames, tabs and buttons with their hovered looks, the hit test with
// the current tab and the title context, saving into an empty and an
// occupied slot, the load question, and the keyboard cursor on the tabs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fcntl.h>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "screens/clock_pause.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

// Fixture for the save/load screen tests. Each test starts with an empty save folder, a small
// loaded script, a clock that stands at a known time and cleared globals, so slot contents and
// stamps depend on that test alone.
class SaveLoad : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The virtual clock starts at 5000, and the save test relies on it: after an advance of
        // 100 it expects the slot stamp 5100.
        enable_virtual_clock(1, 5000);
        auto files = save_load_files();
        for (auto &f : yesno_files())
            files.push_back(f);
        dir = install_game_files("save-load", files);
        ASSERT_TRUE(setup_save_folder());
        std::string native = slot_file_path(1, 0);
        // Slot files outlive a test on disk. One left behind would count as an occupied slot, or
        // as the newest one, so the folder that holds slot 1's file is emptied.
        system(("rm -f '" + native.substr(0, native.rfind('/')) + "'/*").c_str());
        write_script_file(dir, "START", "    yield\n    yield\n    end\n");
        ASSERT_TRUE(load_script("START"));
        memset(script_vars, 0, sizeof script_vars);
        // The screen's state and the two locks are globals shared by the tests, so a page, cursor
        // or lock set by one test must be cleared for the next.
        save_load_screen = SaveLoadScreen{};
        save_load_switch_locked = 0;
        save_load_locked = 0;
        config_values.values[CONFIG_EFFECT_SKIP] = 1;
        // A thumbnail kept from an earlier test would make the check of scene_thumbnail.ready pass
        // even if opening the screen took none.
        drop_scene_thumbnail();
    }
    // Runs after a failed ASSERT too, so a test that stops halfway still has its screen closed and
    // the real clock restored before the next one.
    void TearDown() override
    {
        close_save_load_screen(0);
        unload_script();
        enable_virtual_clock(0, 0);
        ScreenTest::TearDown();
    }
    // The pixel of the picture on screen (the front plane).
    static uint32_t shown(int x, int y) { return pixel(transition_state.front_plane, x, y); }
    // Plane pixels are compared in the screen's own format, so expected colours go through the
    // same conversion first.
    static uint32_t colour(uint32_t c) { return colour_to_pixel(c); }
    // Puts the pointer on an item and presents the result, so that shown() reads the hovered look.
    // It also leaves hovered_id set, which activate_save_load_button acts on.
    static void hover(int id)
    {
        int x, y;
        // Ids 1 to 10 are the slot items, whose points are indexed from 0: id 3 asks for
        // slot_item_point(2). Higher ids are tabs and buttons, looked up by the id itself.
        if (id <= 10)
            slot_item_point(id - 1, &x, &y);
        else
            save_load_button_point(id, &x, &y);
        hover_save_load_screen(x, y);
        draw_save_load_screen();
        swap_screen_buffers();
    }
    std::string dir;
};

// Page 9 lists five automatic slots, then quick slots 101 to 105, each group from the newest
// downwards and wrapping round. With 103 newest the order is 103, 102, 101, 105, 104. A group
// without any save is filled with 0 or 999.
TEST_F(SaveLoad, PageNineSlotTable)
{
    struct {
        int newest_auto, newest_quick;
        int slots[10];
    } cases[] = {
        {-1, -1, {0, 0, 0, 0, 0, 999, 999, 999, 999, 999}},
        {2, 103, {2, 1, 5, 4, 3, 103, 102, 101, 105, 104}},
        {5, 105, {5, 4, 3, 2, 1, 105, 104, 103, 102, 101}},
    };
    for (const auto &c : cases) {
        // Each case needs an empty folder, or the saves of the case before would still compete for
        // newest.
        std::string native = slot_file_path(1, 0);
        system(("rm -f '" + native.substr(0, native.rfind('/')) + "'/*").c_str());
        if (c.newest_auto > 0) {
            ASSERT_TRUE(save_game(c.newest_auto, 1));
        }
        if (c.newest_quick > 0) {
            ASSERT_TRUE(save_game(c.newest_quick, 0));
        }
        save_load_screen.page = 9;
        ASSERT_TRUE(open_save_load_screen(LOAD_MODE, 1));
        for (int j = 0; j < 10; j++)
            EXPECT_EQ(save_load_screen.page9_slots[j], c.slots[j]) << j;
        // Automatic slot 1 and ordinary slot 1 share a number, so the flag has to tell them apart.
        // It is set even when the entry is 0.
        int32_t is_auto;
        EXPECT_EQ(save_load_item_slot(1, &is_auto), c.slots[0]);
        EXPECT_EQ(is_auto, 1);
        EXPECT_EQ(save_load_item_slot(6, &is_auto), c.slots[5]);
        EXPECT_EQ(is_auto, 0);
        close_save_load_screen(0);
    }
}

// Lines are byte ranges into the caption. In "ab\ncd" the marker takes bytes 2 and 3, so the
// second line starts at 4. Markers at the start give empty lines, but an empty caption gives none.
TEST_F(SaveLoad, CaptionsBreakAtTheMarkerAndAfterFortyBytes)
{
    struct {
        std::string caption;
        std::vector<std::pair<int, int>> lines; // start, length
    } cases[] = {
        {std::string(50, 'a'), {{0, 40}, {40, 10}}},
        {"ab\\ncd", {{0, 2}, {4, 2}}},
        {"\\n\\nx", {{0, 0}, {2, 0}, {4, 1}}},
        // A double-byte character across byte 40 goes on the next line.
        {std::string(39, 'a') + "\xA4\xA4" + "b", {{0, 39}, {39, 3}}},
        // B3 5C is one character, not a backslash marker.
        {"\xB3\x5Cn", {{0, 3}}},
        // A 40-byte line followed by the marker skips it.
        {std::string(40, 'a') + "\\nb", {{0, 40}, {42, 1}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        CaptionLine lines[64];
        int n = split_caption_lines(c.caption.c_str(), lines, 64);
        // Must stop the test on a mismatch, since the loop below indexes the expected lines by n.
        ASSERT_EQ(n, (int)c.lines.size()) << c.caption;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(lines[i].start, c.lines[i].first) << c.caption << " line " << i;
            EXPECT_EQ(lines[i].length, c.lines[i].second) << c.caption << " line " << i;
        }
    }
}

TEST_F(SaveLoad, PaintsFramesTabsAndButtonsWithTheirHoveredLooks)
{
    fill(1, 0x00FFFFFF);
    ASSERT_TRUE(open_save_load_screen(SAVE_MODE, 1));
    // Ends the opening transition so that the front plane holds the finished picture before pixels
    // are read.
    end_transition();
    EXPECT_TRUE(save_screen_open);
    EXPECT_TRUE(clock_pause.paused);
    int x, y;
    slot_item_point(0, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_SHEET));
    EXPECT_EQ(shown(5, 5), colour(SL_BASE));
    save_load_button_point(11, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_TAB_CURRENT)); // page 0's tab
    save_load_button_point(12, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_TAB));
    save_load_button_point(28, &x, &y);
    // The test images carry the button id in their colour: 0x00700000 + id for the normal look,
    // 0x00800000 + id for the hovered one.
    EXPECT_EQ(shown(x, y), colour(0x00700000 + 28));

    hover(3);
    EXPECT_EQ(save_load_screen.hovered_id, 3);
    slot_item_point(2, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_SHEET_HOVERED));
    hover(28);
    save_load_button_point(28, &x, &y);
    EXPECT_EQ(shown(x, y), colour(0x00800000 + 28));
    hover(12);
    save_load_button_point(12, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_TAB_HOVERED));

    // The current page's tab cannot be hovered.
    save_load_button_point(11, &x, &y);
    EXPECT_EQ(save_load_button_at(x, y), 0);
    // Page 9 in save mode: the low sheet.
    show_save_load_page(9, 0);
    end_transition();
    slot_item_point(0, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_SHEET_PAGE9_SAVE));

    close_save_load_screen(0);
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_FALSE(save_screen_open);
}

TEST_F(SaveLoad, TitleContextLocksTheSwitchAndTheBackButton)
{
    write_script_var(VAR_MENUS_RESTRICTED, 1);
    save_load_switch_locked = 1;
    ASSERT_TRUE(open_save_load_screen(LOAD_MODE, 1));
    end_transition();
    int x, y;
    save_load_button_point(24, &x, &y);
    // An id of 0 means that nothing is hit at that point.
    EXPECT_EQ(save_load_button_at(x, y), 0);
    save_load_button_point(26, &x, &y);
    EXPECT_EQ(save_load_button_at(x, y), 0);
    save_load_button_point(25, &x, &y);
    // Button 25 still answers, so the restriction applies to single buttons and not to the whole
    // row.
    EXPECT_EQ(save_load_button_at(x, y), 25);
    // The back button is drawn with image 24 in place of its own images.
    save_load_button_point(26, &x, &y);
    EXPECT_EQ(shown(x, y), colour(SL_BASE));
    write_script_var(VAR_MENUS_RESTRICTED, 0);
}

TEST_F(SaveLoad, SavingIntoAnEmptySlotAndOverAnOccupiedOne)
{
    ASSERT_TRUE(open_save_load_screen(SAVE_MODE, 1));
    ASSERT_TRUE(scene_thumbnail.ready); // taken when the screen opened
    hover(2);
    activate_save_load_button(0);
    std::string path = slot_file_path(2, 0);
    std::string first = read_test_file(path);
    ASSERT_FALSE(first.empty());
    // With a thumbnail ready, the slot file begins with that image and the records follow it.
    EXPECT_EQ(first.substr(0, 4), "GUXF");
    // Thumbnail planes are counted from the page's first item, so slot 2 on page 0 uses the plane
    // at offset 1.
    EXPECT_TRUE(plane_surface(PLANE_SLOT_THUMBNAIL + 1));
    EXPECT_EQ(save_load_screen.newest_slot, 2);
    EXPECT_FALSE(yesno_dialog.open);

    // Occupied: the overwrite question, answered yes.
    advance_virtual_clock(100);
    activate_save_load_button(0);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(system_requests.overwrite_save, 1);
    EXPECT_EQ(system_requests.warp_back, 1);
    // Asking must not touch the file; it is written only once the answer has been carried out.
    EXPECT_EQ(read_test_file(path), first);
    // The point lies on the yes button. decide_yesno takes the hovered answer, and
    // run_confirmed_actions then performs the pending request.
    hover_yesno(300, 370);
    decide_yesno();
    run_confirmed_actions(nullptr);
    EXPECT_NE(read_test_file(path), first);
    uint32_t stamp = 0;
    read_slot_stamp(2, &stamp, 0);
    // 5000 at the start plus the 100 advanced. The later stamp also guarantees that the rewritten
    // file differs from the first.
    EXPECT_EQ(stamp, 5100u);
    EXPECT_TRUE(save_load_screen.open); // the screen stays
    EXPECT_TRUE(clock_pause.paused);

    // On page 9 a save does nothing.
    show_save_load_page(9, 0);
    hover(1);
    activate_save_load_button(0);
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_FALSE(slot_file_exists(1, 1));
}

TEST_F(SaveLoad, LoadAsksAndLoadsTheChosenSlot)
{
    // The variable is saved as 70 and then zeroed, so finding 70 at the end proves that the load
    // restored it.
    script_vars[7] = 70;
    ASSERT_TRUE(save_game(4, 0));
    script_vars[7] = 0;
    ASSERT_TRUE(open_save_load_screen(LOAD_MODE, 1));
    hover(5); // empty: nothing
    activate_save_load_button(0);
    EXPECT_FALSE(yesno_dialog.open);
    hover(4);
    activate_save_load_button(1); // by key: yes already selected
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(yesno_dialog.selection, YESNO_YES);
    EXPECT_EQ(system_requests.load_slot, 4);
    // No hover is needed here, because opening the question by key has already selected yes.
    decide_yesno();
    run_confirmed_actions(nullptr);
    EXPECT_FALSE(save_load_screen.open);
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_EQ(script_vars[7], 70);
}

TEST_F(SaveLoad, KeyboardCursorSkipsTheCurrentTabAndMovesOnWithThePage)
{
    ASSERT_TRUE(open_save_load_screen(SAVE_MODE, 1));
    EXPECT_EQ(save_load_nav_first(), 21);
    EXPECT_EQ(save_load_nav_down(), 1); // tab 11 below is page 0's own: passed
    save_load_screen.hovered_id = 20;   // tab of page 9 chosen with a key
    save_load_screen.cursor = {9, 1};
    activate_save_load_button(1);
    EXPECT_EQ(save_load_screen.page, 9);
    // Page 9's tab, id 20, has become the current one and cannot hold the cursor, which wraps from
    // column 9 to the tab of page 0, id 11 in column 0.
    EXPECT_EQ(save_load_screen.hovered_id, 11);
    EXPECT_EQ(save_load_screen.cursor.column, 0);
    // Right from the last button stays.
    save_load_screen.hovered_id = 28;
    save_load_screen.cursor = {9, 7};
    EXPECT_EQ(save_load_nav_right(), 28);
}
