// The inset panel (its window onto a picture, the scroll, the glide with its
// end and fade, the hurry by skipping) and the top image (its glide, a
// missing mask), with their saved records.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "script/compose.h"
#include "script/transition.h"
#include "text/message_state.h"
#include "tests/scene/animation_fixture.h"

class InsetAndTop : public testing::Test {
  protected:
    void SetUp() override
    {
        open_scene_test(1000);
        message_state = MessageState{};
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        make_animation_game("game");
        ASSERT_EQ(create_plane(PLANE_COMPOSITION, 800, 600), 1);
        fill_plane(PLANE_COMPOSITION, 0);
    }
    void TearDown() override { close_scene_test(); }
    uint32_t at(int x, int y) { return read_surface_pixel(plane_surface(PLANE_COMPOSITION), x, y); }
    uint32_t drawn_panel(int x, int y, uint32_t now)
    {
        fill_plane(PLANE_COMPOSITION, 0);
        draw_inset_panel(PLANE_COMPOSITION, now);
        return at(x, y);
    }
    uint32_t now = 5000;
};

TEST_F(InsetAndTop, PanelShowsItsWindowOntoThePicture)
{
    ASSERT_EQ(load_inset_panel("inset1", 300, 200, 0), 1);
    EXPECT_EQ(inset_panel.panel_dst.right, 500);
    EXPECT_EQ(inset_panel.bounds.bottom, 150);
    EXPECT_NE(inset_panel.panel_mask.bytes, nullptr);
    EXPECT_EQ(drawn_panel(310, 210, now), screen_pixel(INSET_LEFT));
    EXPECT_EQ(drawn_panel(410, 210, now), screen_pixel(INSET_RIGHT));
    EXPECT_EQ(drawn_panel(510, 210, now), 0u);
    // The right half in a window of its size.
    ASSERT_EQ(set_inset_rect(100, 0, 100, 150), 1);
    EXPECT_EQ(inset_panel.panel_dst.right, 400);
    EXPECT_EQ(drawn_panel(310, 210, now), screen_pixel(INSET_RIGHT));
    EXPECT_EQ(drawn_panel(410, 210, now), 0u);
    // One pixel past the picture hides the panel (the caller's box says so).
    EXPECT_EQ(set_inset_rect(0, 0, 201, 150), 0);
    EXPECT_EQ(inset_panel.panel_shown, 0);
    EXPECT_EQ(drawn_panel(310, 210, now), 0u);
    // A picture without a mask is copied; a missing picture fails.
    ASSERT_EQ(load_inset_panel("inset2", 0, 0, 0), 1);
    EXPECT_EQ(inset_panel.panel_mask.bytes, nullptr);
    EXPECT_EQ(drawn_panel(199, 149, now), screen_pixel(INSET_LEFT));
    EXPECT_EQ(load_inset_panel("inset9", 0, 0, 0), 0);
}

TEST_F(InsetAndTop, ScrollAndGlideWithEndAndHurry)
{
    ASSERT_EQ(load_inset_panel("inset1", 300, 200, 0), 1);
    set_inset_rect(0, 0, 100, 150);
    scroll_inset_panel(100, 0, 1000, now);
    EXPECT_EQ(inset_panel_moving(), 1);
    step_inset_panel(now + 500);
    EXPECT_EQ(inset_panel.panel_src.left, 50);
    EXPECT_EQ(inset_panel.panel_src.right, 150);
    step_inset_panel(now + 1000);
    EXPECT_EQ(inset_panel.panel_src.left, 100);
    EXPECT_EQ(inset_panel.scroll_on, 0);

    // A glide that hides the panel exactly when it arrives.
    glide_inset_panel(100, -50, 1000, EASING_LINEAR, 0, INSET_HIDE_AT_END, 0, now);
    step_inset_panel(now + 500);
    EXPECT_EQ(inset_panel.panel_dst.left, 350);
    EXPECT_EQ(inset_panel.panel_dst.top, 175);
    EXPECT_EQ(inset_panel.panel_shown, 1);
    step_inset_panel(now + 999);
    EXPECT_EQ(inset_panel.panel_shown, 1);
    step_inset_panel(now + 1000);
    EXPECT_EQ(inset_panel.panel_dst.left, 400);
    EXPECT_EQ(inset_panel.panel_shown, 0);
    EXPECT_EQ(inset_panel_moving(), 0);

    // Skipping: EffectSkip with hurry mode 0 three times faster, mode 2 at once.
    struct Case {
        int skip, effect_skip, mode;
        uint32_t ms;
    } cases[] = {{0, 1, 0, 333}, {1, 0, 0, 999}, {1, 0, 2, 0}, {0, 0, 2, 999}};
    for (const Case &c : cases) {
        message_state.skip_mode = c.skip;
        config_values.values[CONFIG_EFFECT_SKIP] = c.effect_skip;
        glide_inset_panel(10, 0, 999, 0, c.mode, 0, 0, now);
        EXPECT_EQ(inset_panel.glide_ms, c.ms) << c.skip << c.effect_skip << c.mode;
    }
    // A click ends a glide of a shown panel.
    inset_panel.panel_shown = 1;
    glide_inset_panel(10, 0, 999, 0, 0, 0, 0, now);
    EXPECT_EQ(end_inset_glide(), 1);
    step_inset_panel(now);
    EXPECT_EQ(inset_panel.glide_on, 0);
    // The paused interval moves the glide's start.
    glide_inset_panel(10, 0, 999, 0, 0, 0, 0, now);
    shift_inset_timers(100);
    EXPECT_EQ(inset_panel.glide_start, now + 100);
}

TEST_F(InsetAndTop, GlideFadeScalesThePanelsMask)
{
    ASSERT_EQ(load_inset_panel("inset1", 0, 0, 0), 1);
    glide_inset_panel(0, 0, 2000, 0, 0, 1, 1000, now);  // fading in over 1000 ms
    uint32_t half = drawn_panel(10, 10, now + 500);
    EXPECT_NE(half, screen_pixel(INSET_LEFT));
    EXPECT_GT(half & 0xFF, 0x30u);
    EXPECT_LT(half & 0xFF, 0x50u);
    EXPECT_EQ(inset_panel.panel_mask.bytes[0], 255);  // put back
    EXPECT_EQ(drawn_panel(10, 10, now + 1000), screen_pixel(INSET_LEFT));
    EXPECT_EQ(inset_panel.glide_end, 0);
    // A fade-out with end -1 hides the panel when its time has passed.
    glide_inset_panel(0, 0, 2000, 0, 0, INSET_HIDE_AT_END, 1000, now);
    EXPECT_EQ(drawn_panel(10, 10, now + 1000), 0u);
    EXPECT_EQ(inset_panel.panel_shown, 0);
    EXPECT_EQ(inset_panel.glide_on, 0);
}

TEST_F(InsetAndTop, TopImageGlidesOverThePicture)
{
    ASSERT_EQ(show_top_image(10, 20, "top1"), 1);
    top_image.top_shown = 1;  // as the instruction does
    EXPECT_EQ(top_image.top_width, 50);
    draw_top_image(now);
    EXPECT_EQ(at(10, 20), screen_pixel(TOP_COLOUR));
    EXPECT_EQ(at(60, 20), 0u);
    // A glide of 0 ms is at its target on the next frame.
    move_top_image(100, 50, 0, now);
    draw_top_image(now);
    EXPECT_EQ(top_image.top_x, 100);
    EXPECT_EQ(top_image.top_moving, 0);
    move_top_image(200, 150, 1000, now);
    draw_top_image(now + 500);
    EXPECT_EQ(top_image.top_x, 150);
    EXPECT_EQ(top_image.top_y, 100);
    draw_top_image(now + 1000);
    EXPECT_EQ(top_image.top_x, 200);
    // A picture without its mask is not shown and its plane released.
    EXPECT_EQ(show_top_image(0, 0, "top2"), 0);
    EXPECT_EQ(top_image.top_shown, 0);
    EXPECT_EQ(plane_surface(PLANE_TOP_IMAGE), nullptr);
}

TEST_F(InsetAndTop, RecordsKeepTheirLayout)
{
    ASSERT_EQ(load_inset_panel("inset1", 300, 200, 0), 1);
    inset_panel.panel_diff_mask = 5;
    glide_inset_panel(-7, 8, 900, EASING_OUT, 0, -1, 300, 1234);
    uint8_t bytes[INSET_RECORD_SIZE], again[INSET_RECORD_SIZE];
    write_inset_record(&inset_panel, bytes);
    EXPECT_EQ(read_u32_le(bytes + 4), 5u);                   // diff mask
    EXPECT_EQ(read_u32_le(bytes + 40), 300u);                // window left
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 56), "inset1");
    EXPECT_EQ(read_u32_le(bytes + 72), 200u);                // the picture's width
    EXPECT_EQ(read_u32_le(bytes + 96), 0u);                  // the mask's pointer slots
    EXPECT_EQ(read_u32_le(bytes + 144), (uint32_t)-7);       // glide dx
    EXPECT_EQ(read_u32_le(bytes + 156), 1234u);              // its start
    EXPECT_EQ(read_u32_le(bytes + 164), (uint32_t)-1);       // its end
    EXPECT_EQ(read_u32_le(bytes + 168), 300u);               // its fade
    InsetPanel p;
    ASSERT_EQ(read_inset_record(bytes, &p), 1);
    EXPECT_EQ(p.panel_mask.bytes, nullptr);
    write_inset_record(&p, again);
    EXPECT_EQ(memcmp(bytes, again, sizeof bytes), 0);
    write_u32_le(bytes + 44, 1u << 28);  // a window far past any screen
    EXPECT_EQ(read_inset_record(bytes, &p), 0);

    ASSERT_EQ(show_top_image(10, 20, "top1"), 1);
    top_image.top_shown = 1;
    move_top_image(30, 40, 500, 777);
    uint8_t top[TOP_IMAGE_RECORD_SIZE], top_again[TOP_IMAGE_RECORD_SIZE];
    write_top_image_record(&top_image, top);
    EXPECT_STREQ(reinterpret_cast<const char *>(top + 4), "top1");
    EXPECT_EQ(read_u32_le(top + 28), 50u);
    EXPECT_EQ(read_u32_le(top + 48), 1u);
    EXPECT_EQ(read_u32_le(top + 64), 40u);
    EXPECT_EQ(read_u32_le(top + 72), 777u);
    TopImage t;
    ASSERT_EQ(read_top_image_record(top, &t), 1);
    write_top_image_record(&t, top_again);
    EXPECT_EQ(memcmp(top, top_again, sizeof top), 0);
    memcpy(top + 4, "a/b", 4);
    EXPECT_EQ(read_top_image_record(top, &t), 0);
    // After a slot load the shown top image comes back at its place.
    t = top_image;
    hide_top_image();
    top_image = t;
    top_image.top_mask = MaskBuffer{};
    ASSERT_EQ(restore_top_image(), 1);
    EXPECT_NE(top_image.top_mask.bytes, nullptr);
    EXPECT_EQ(top_image.top_x, 10);
}
