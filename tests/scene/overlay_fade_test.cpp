// The overlay picture among the sprites, the sprites' move fade and the
// grouped fade of the compositor, and the parts images over their sprites.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "scene/sprite_draw.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/scene/animation_fixture.h"
#include "tests/scene/scene_fixture.h"

class SceneDraw : public testing::Test {
  protected:
    void SetUp() override
    {
        open_scene_test(1000);
        make_animation_game("game");
    }
    void TearDown() override { close_scene_test(); }
    // The scene as the compositor draws it (the background hidden: black).
    uint32_t scene_pixel(int x, int y)
    {
        compose_scene(0);
        return read_surface_pixel(plane_surface(transition_state.back_plane), x, y);
    }
    static int blue(uint32_t pixel) { return (int)(pixel & 0xFF); }
};

TEST_F(SceneDraw, OverlayLiesAfterItsSpriteOrRightAfterTheBackground)
{
    ASSERT_EQ(load_sprite_image(0, "chr02", 0, 0, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(load_sprite_image(1, "chr02", 0, 50, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(load_overlay_picture("aover", OVERLAY_BOUND_BACKGROUND), 1);
    EXPECT_EQ(scene_pixel(10, 10), screen_pixel(FIXTURE_SPRITE2));  // under all sprites
    EXPECT_EQ(scene_pixel(200, 10), screen_pixel(OVERLAY_COLOUR));
    EXPECT_EQ(scene_pixel(200, 150), 0u);                           // masked out
    EXPECT_EQ(overlay_picture.bound, OVERLAY_BELOW_SPRITES);
    // Bound to sprite 1: above it, below sprite 0.
    ASSERT_EQ(load_overlay_picture("aover", 1), 1);
    EXPECT_EQ(scene_pixel(10, 10), screen_pixel(FIXTURE_SPRITE2));   // sprite 0
    EXPECT_EQ(scene_pixel(10, 90), screen_pixel(OVERLAY_COLOUR));    // over sprite 1
    // A sprite whose transform is off the screen draws nothing; its overlay is still drawn.
    layers[2].transformed = 1;
    layers[2].transform_valid = 0;
    EXPECT_EQ(scene_pixel(10, 90), screen_pixel(OVERLAY_COLOUR));
    layers[2].visible = 0;
    EXPECT_EQ(scene_pixel(10, 90), screen_pixel(OVERLAY_COLOUR));
    // A picture smaller than the screen is refused and nothing stays shown.
    EXPECT_EQ(load_overlay_picture("abad", 0), 0);
    EXPECT_EQ(overlay_picture.shown, 0);
    EXPECT_EQ(plane_surface(PLANE_OVERLAY), nullptr);
    EXPECT_EQ(load_overlay_picture("../aover", 0), 0);
}

TEST_F(SceneDraw, OverlayRecord)
{
    OverlayPicture o = {};
    o.shown = 1;
    o.bound = 3;
    strcpy(o.name, "aover");
    uint8_t bytes[OVERLAY_RECORD_SIZE];
    write_overlay_record(&o, bytes);
    EXPECT_EQ(read_u32_le(bytes + 4), 3u);
    EXPECT_EQ(read_u32_le(bytes + 8), 0u);  // the mask's pointer slots
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 16), "aover");
    OverlayPicture back;
    ASSERT_EQ(read_overlay_record(bytes, &back), 1);
    EXPECT_EQ(back.bound, 3);
    EXPECT_EQ(back.mask.bytes, nullptr);
    memset(bytes + 16, 'a', OVERLAY_NAME_BYTES);
    EXPECT_EQ(read_overlay_record(bytes, &back), 0);
}

TEST_F(SceneDraw, MoveFadeScalesTheMaskForOneDraw)
{
    ASSERT_EQ(load_sprite_image(0, "chr02", 0, 0, 0, 0), LAYER_LOAD_OK);
    uint32_t start = get_clock_ms();
    set_layer_move(1, 0, 0, 1000, 1, 1000, 200);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    // Before the layer's delay has passed the fade does not apply yet.
    advance_virtual_clock(100);
    EXPECT_EQ(scene_pixel(10, 10), screen_pixel(FIXTURE_SPRITE2));
    advance_virtual_clock(600);  // half of the fade
    int b = blue(scene_pixel(10, 10));
    EXPECT_GT(b, 0x60);
    EXPECT_LT(b, 0x90);
    EXPECT_EQ(layers[1].mask.bytes[0], 255);  // put back after the draw
    // A fade-out runs the other way.
    layers[1].move_fade = FADE_OUT_BLACK;
    advance_virtual_clock(200);  // 70 %: 30 % left
    b = blue(scene_pixel(10, 10));
    EXPECT_GT(b, 0x38);
    EXPECT_LT(b, 0x58);
}

TEST_F(SceneDraw, FadingSpritesAreClassifiedForTheGroupFade)
{
    static const int order[SPRITE_COUNT] = {5, 4, 3, 2, 1, 0};
    int codes[SPRITE_COUNT];
    for (int L = 1; L < LAYER_COUNT; L++)
        layers[L].visible = 1;
    uint32_t start = get_clock_ms();
    set_layer_move(4, 0, 0, 1000, 1, 1000, 0);
    set_layer_move(5, 0, 0, 1000, -1, 1000, 0);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    EXPECT_EQ(classify_sprite_fades(start + 10, order, codes), 1);
    const int expected[SPRITE_COUNT] = {0, -1, 1, 0, 0, 0};
    for (int i = 0; i < SPRITE_COUNT; i++)
        EXPECT_EQ(codes[i], expected[i]) << i;
    // Not yet begun, a sprite that also moves, a hidden one.
    EXPECT_EQ(classify_sprite_fades(start, order, codes), 0);
    layers[4].move_dx = 5;
    EXPECT_EQ(classify_sprite_fades(start + 10, order, codes), 0);
    EXPECT_EQ(codes[2], 2);
    layers[4].move_dx = 0;
    layers[4].visible = layers[5].visible = 0;
    EXPECT_EQ(classify_sprite_fades(start + 10, order, codes), 0);
}

TEST_F(SceneDraw, GroupFadeCrossFadesByTheFadeInsTime)
{
    // Sprite 3 fades in over 1000 ms, sprite 4 out over 4000 ms.
    ASSERT_EQ(load_sprite_image(3, "chr02", 0, 0, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(load_sprite_image(4, "chr02", 100, 0, 0, 0), LAYER_LOAD_OK);
    uint32_t start = get_clock_ms();
    set_layer_move(4, 0, 0, 1000, 1, 1000, 0);
    set_layer_move(5, 0, 0, 4000, -1, 4000, 0);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    advance_virtual_clock(500);
    // Sprite 4 only in the old picture: at half of sprite 3's time it is half
    // gone (on its own it would still show 7/8).
    int in = blue(scene_pixel(10, 10)), out = blue(scene_pixel(110, 10));
    EXPECT_GT(in, 0x60);
    EXPECT_LT(in, 0x90);
    EXPECT_GT(out, 0x60);
    EXPECT_LT(out, 0x90);
    EXPECT_EQ(plane_surface(PLANE_SCRATCH_2039), nullptr);
}

TEST_F(SceneDraw, PartsImageLiesOverItsVisibleSprite)
{
    ASSERT_EQ(load_sprite_image(0, "chr02", 100, 100, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(load_parts_image(0, 5, 6, "apart"), LAYER_LOAD_OK);
    EXPECT_EQ(parts_images[0].width, 20);
    EXPECT_EQ(parts_images[0].shown, 1);
    EXPECT_EQ(scene_pixel(105, 106), screen_pixel(PARTS_COLOUR));
    EXPECT_EQ(scene_pixel(104, 106), screen_pixel(FIXTURE_SPRITE2));
    show_parts_image(0, 0);
    EXPECT_EQ(scene_pixel(105, 106), screen_pixel(FIXTURE_SPRITE2));
    show_parts_image(0, 1);
    layers[1].visible = 0;
    EXPECT_EQ(scene_pixel(105, 106), 0u);
    // Only six records exist; a missing mask is the mask's failure.
    EXPECT_EQ(load_parts_image(6, 0, 0, "apart"), LAYER_LOAD_IMAGE_FAILED);
    EXPECT_EQ(load_parts_image(1, 0, 0, "top2"), LAYER_LOAD_MASK_FAILED);
}
