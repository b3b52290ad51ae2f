// The mouse glue: auto-hide, warps and the mode switch.
#include <gtest/gtest.h>

#include "common/config_record.h"
#include "shell/cursor.h"
#include "shell/game_window.h"

class Cursor : public testing::Test {
  protected:
    void SetUp() override
    {
        cursor_state = CursorState{};
        cursor_state.visible = 1;
        cursor_state.client_x = cursor_state.previous_client_x = 100;
        cursor_state.client_y = cursor_state.previous_client_y = 100;
        client_width = 800;
        client_height = 600;
        config_values.values[CONFIG_CURSOR_HIDE] = 1;
        config_values.values[CONFIG_DISABLE_CURSOR] = 0;
        config_values.values[CONFIG_DIALOG] = 1;
    }
};

TEST_F(Cursor, HidesAfterTenIdleSecondsAndComesBackWithMovement)
{
    for (int i = 0; i < 666; i++)
        update_cursor_autohide(15, 0);  // 9990 ms
    EXPECT_EQ(cursor_state.visible, 1);
    update_cursor_autohide(15, 0);  // 10005 ms: more than 10000
    EXPECT_EQ(cursor_state.visible, 0);
    cursor_state.client_x = 101;
    update_cursor_autohide(15, 0);
    EXPECT_EQ(cursor_state.visible, 1);
    EXPECT_EQ(cursor_state.idle, 0u);
    // Activity (a held button) also counts as movement.
    for (int i = 0; i < 1000; i++)
        update_cursor_autohide(15, i % 100 == 0);
    EXPECT_EQ(cursor_state.visible, 1);
    // Without CursorHide it never hides.
    config_values.values[CONFIG_CURSOR_HIDE] = 0;
    for (int i = 0; i < 2000; i++)
        update_cursor_autohide(15, 0);
    EXPECT_EQ(cursor_state.visible, 1);
}

TEST_F(Cursor, WarpsGlideOver250MsAndAKeyStopsThem)
{
    start_cursor_warp(300, 200);  // no scaler: the point itself
    ASSERT_EQ(cursor_state.warping, 1);
    uint32_t t0 = cursor_state.warp_start_time;
    step_cursor_warp(t0 + 125, nullptr);
    EXPECT_EQ(cursor_state.client_x, 200);
    EXPECT_EQ(cursor_state.client_y, 150);
    step_cursor_warp(t0 + 250, nullptr);
    EXPECT_EQ(cursor_state.client_x, 300);
    EXPECT_EQ(cursor_state.warping, 0);
    // Back to where the last warp started.
    start_cursor_warp_back();
    EXPECT_EQ(cursor_state.warp_target_x, 100);
    // A key press in keyboard mode stops it where it is.
    step_cursor_warp(cursor_state.warp_start_time + 50, nullptr);
    int x = cursor_state.client_x;
    ButtonInput key = {}, pad = {};
    key.pressed = key.bits = KEY_RETURN;
    int skip = 0;
    EXPECT_EQ(handle_mouse_input(&key, &pad, cursor_state.warp_start_time + 100, &skip), 0);
    EXPECT_EQ(cursor_state.warping, 0);
    EXPECT_EQ(input_mode, 0);
    EXPECT_EQ(cursor_state.client_x, x);
    // Ctrl held is the skip key.
    key.bits = KEY_LEFT_CTRL;
    handle_mouse_input(&key, &pad, 0, &skip);
    EXPECT_EQ(skip, 1);
}

TEST_F(Cursor, NoWarpWithDisableCursorOrWithoutDialog)
{
    config_values.values[CONFIG_DISABLE_CURSOR] = 1;
    start_cursor_warp(300, 200);
    EXPECT_EQ(cursor_state.warping, 0);
    config_values.values[CONFIG_DISABLE_CURSOR] = 0;
    config_values.values[CONFIG_DIALOG] = 0;
    start_cursor_warp(300, 200);
    start_cursor_warp_back();
    EXPECT_EQ(cursor_state.warping, 0);
}
