// End to end: a script loads a background and a sprite and shows them with a
// screen transition, and the presented frame shows them at their places. The
// real program runs headless on the virtual clock; the images are made with
// gux and arc, the script with ryk.
#include <gtest/gtest.h>

#include <vector>

#include "scene/layer.h"
#include "script/transition.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

TEST(PictureEndToEnd, ABackgroundAndASpriteShowAtTheirPlaces)
{
    ASSERT_TRUE(start_scene_script("    bg 100 0 0 0 \"bg01\"\n"
                                   "    sprite 0 300 200 0 0 0 \"chr01\"\n"
                                   "    transition 25 300 0\n"
                                   "idle:\n"
                                   "    yield\n"
                                   "    jump idle\n"));
    ASSERT_EQ(run_game_frames(2), 2);
    ASSERT_EQ(layers[0].visible, 1);
    ASSERT_EQ(layers[1].visible, 1);
    // The cross-fade runs its 300 ms and puts the new picture on screen.
    ASSERT_EQ(transition_state.active, 1);
    int frames = 0;
    while (transition_state.active && frames < 40)
        frames += run_game_frames(1);
    EXPECT_GE(frames, 19);
    ASSERT_EQ(transition_state.active, 0);

    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_EQ(read_game_frame(&frame, &w, &h), 1);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    auto at = [&](int x, int y) { return frame[(size_t)y * 800 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 10), FIXTURE_LEFT);     // background column 110
    EXPECT_EQ(at(399, 100), FIXTURE_LEFT);   // column 499
    EXPECT_EQ(at(400, 100), FIXTURE_RIGHT);  // column 500
    EXPECT_EQ(at(300, 200), FIXTURE_SPRITE); // the sprite's top-left
    EXPECT_EQ(at(349, 399), FIXTURE_SPRITE); // the last masked-in pixel
    EXPECT_EQ(at(350, 300), FIXTURE_LEFT);   // masked out: the background shows
    EXPECT_EQ(at(299, 300), FIXTURE_LEFT);
    EXPECT_EQ(at(320, 400), FIXTURE_LEFT);   // below the sprite
    stop_game();
}

// Colour filter 20 puts the chat frame (plane 1984 through "chatwnd.msk", both
// loaded at start-up) below the sprite, 28 pixels left and 40 above it; the
// test games' chat frame is 4 x 4 of grey 0x60. The filter also recolours
// the sprite.
TEST(PictureEndToEnd, TheChatLookDrawsTheChatFrameBelowTheSprite)
{
    ASSERT_TRUE(start_scene_script("    bg 100 0 0 0 \"bg01\"\n"
                                   "    sprite_filter 0 20\n"
                                   "    sprite 0 300 200 0 0 0 \"chr01\"\n"
                                   "    transition 25 300 0\n"
                                   "idle:\n"
                                   "    yield\n"
                                   "    jump idle\n"));
    run_game_frames(2);
    for (int frames = 0; transition_state.active && frames < 40;)
        frames += run_game_frames(1);
    ASSERT_EQ(transition_state.active, 0);
    EXPECT_EQ(layers[1].colour_filter, 20);
    EXPECT_EQ(presented_pixel(272, 160), 0x606060u) << "the chat frame's corner";
    EXPECT_EQ(presented_pixel(275, 163), 0x606060u);
    EXPECT_EQ(presented_pixel(276, 160), FIXTURE_LEFT) << "past the chat frame";
    EXPECT_NE(presented_pixel(300, 200), FIXTURE_LEFT) << "the sprite (in the filter's colours) over it";
    stop_game();
}
