// The shortcut menu: items unavailable under the save/load lock and in title
// context, item 6's disabled look, the items that open the next screen with
// the clock kept paused, title in title context leaving like back, and the
// controller's walk past the locked save and load screens.
#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/input_records.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/save_files.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/key_dispatch.h"
#include "script/transition.h"
#include "tests/support/screen_fixture.h"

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

// Buttons 10 and 11 walk menu, load, save and config pages in a ring; under
// the script's save/load lock the walk goes from the menu straight to the
// last config page and back, and F2 and F3 open nothing.
TEST_F(Shortcut, ControllerWalkPassesTheLockedSaveAndLoadScreens)
{
    ButtonInput key = {}, pad = {};
    auto frame = [&](uint32_t key_bits, uint32_t pad_bits) {
        key.bits = key.pressed = key_bits;
        pad.bits = pad.pressed = pad_bits;
        dispatch_keys(nullptr, 1000, &key, &pad);
        end_transition();
    };
    save_load_locked = 1;
    ASSERT_TRUE(open_shortcut_menu());
    end_transition();
    frame(0, pad_button_bit(10));
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_FALSE(save_load_screen.open);
    ASSERT_TRUE(config_screen.open);
    EXPECT_EQ(config_screen.page, 2);
    for (uint32_t f : {KEY_F2, KEY_F3}) {
        frame(f, 0);
        EXPECT_TRUE(config_screen.open) << f;
        EXPECT_FALSE(save_load_screen.open) << f;
    }
    frame(0, pad_button_bit(11));
    EXPECT_FALSE(config_screen.open);
    EXPECT_FALSE(save_load_screen.open);
    EXPECT_TRUE(shortcut_menu_open);
    EXPECT_TRUE(clock_pause.paused) << "the walk stays in the menus";
}

TEST_F(Shortcut, AMissingImageLeavesNothingBehind)
{
    install_game_files("shortcut-missing", {});
    EXPECT_FALSE(open_shortcut_menu());
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_FALSE(plane_surface(2040));
}
