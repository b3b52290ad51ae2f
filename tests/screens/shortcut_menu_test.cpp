// The shortcut menu: items unavailable under the save/load lock and in title
// context, item 6's disabled look, the items that open the next screen with
// the clock kept paused, and title in title context leaving like back.
#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/screens/screen_fixture.h"

class Shortcut : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto files = shortcut_files();
        for (auto &f : config_files())
            files.push_back(f);
        install_game_files("shortcut", files);
        save_load_locked = 0;
        write_script_var(VAR_MENUS_RESTRICTED, 0);
        config_screen = ConfigScreen{};
    }
    void TearDown() override
    {
        close_shortcut_menu(1, 0);
        close_config_screen(0);
        write_script_var(VAR_MENUS_RESTRICTED, 0);
        ScreenTest::TearDown();
    }
    static int item_at_row(int r) { return shortcut_item_at(350, 80 + 50 * r); }
};

TEST_F(Shortcut, AvailabilityFollowsTheLockAndTheTitleContext)
{
    ASSERT_TRUE(open_shortcut_menu());
    EXPECT_TRUE(shortcut_menu_open);
    EXPECT_TRUE(clock_pause.paused);
    EXPECT_EQ(shortcut_item_at(-1, 5), -1);
    EXPECT_EQ(shortcut_item_at(10, 10), 0);
    for (int r = 0; r < 8; r++)
        EXPECT_EQ(item_at_row(r), r + 1);
    save_load_locked = 1;
    EXPECT_EQ(item_at_row(3), 0);
    EXPECT_EQ(item_at_row(4), 0);
    EXPECT_EQ(item_at_row(5), 6);
    save_load_locked = 0;
    write_script_var(VAR_MENUS_RESTRICTED, 1);
    EXPECT_EQ(item_at_row(3), 0);
    EXPECT_EQ(item_at_row(4), 5);
    EXPECT_EQ(item_at_row(5), 0);
    // Item 6 is drawn with image 18.
    draw_shortcut_menu();
    EXPECT_EQ(pixel(transition_state.back_plane, 350, 80 + 50 * 5), colour_to_pixel(0x00100000 + 18));
    // The keyboard passes what is unavailable.
    shortcut_menu.hovered_item = 3;
    shortcut_menu.cursor_column = 2;
    shortcut_menu.cursor_row = 0;
    EXPECT_EQ(shortcut_nav_right(), 5);
}

TEST_F(Shortcut, ItemsOpenTheNextScreenAndTitleInTitleContextLeaves)
{
    ASSERT_TRUE(open_shortcut_menu());
    choose_shortcut_item(2, 0);
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_TRUE(config_screen.open);
    EXPECT_EQ(config_screen.page, 1);
    EXPECT_TRUE(clock_pause.paused); // kept for the next screen
    close_config_screen(0);
    EXPECT_FALSE(clock_pause.paused);

    write_script_var(VAR_MENUS_RESTRICTED, 1);
    ASSERT_TRUE(open_shortcut_menu());
    choose_shortcut_item(7, 1);
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_TRUE(menu_closing);
    // The frame after the cross-fade finishes the way back and gives the
    // clock back.
    end_transition();
    compose_frame(15, 0, 0);
    EXPECT_FALSE(menu_closing);
    EXPECT_FALSE(clock_pause.paused);
}

TEST_F(Shortcut, AMissingImageLeavesNothingBehind)
{
    install_game_files("shortcut-missing", {});
    EXPECT_FALSE(open_shortcut_menu());
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_FALSE(plane_surface(2040));
}
