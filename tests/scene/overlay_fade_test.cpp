// The overlay picture among the sprites, the sprites' move fade and the
// grouped fade of the compositor, the parts images over their sprites and the
// chat frame and noise looks of the sprites' colour filters.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/image_loader.h"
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

// Filters 19 and 20 draw the chat frame under the sprite, 28 pixels left of
// and 40 above its corner, through the frame's mask; 19 also mixes a 220 x 220
// square of the noise picture at alpha 64 over the sprite's corner, inside
// and outside the sprite's mask. Here the frame covers 72..343 x 60..347 (its
// mask keeps columns 72..207), the sprite 100..159 x 100..179, the noise
// 100..319 x 100..319.
TEST_F(SceneDraw, ChatFrameLiesUnderTheSpriteAndFilter19MixesNoiseOverBoth)
{
    ASSERT_EQ(load_image_to_plane("chatns.gux", PLANE_NOISE, 1, "CHIP.ARC", 0), 1);
    ASSERT_EQ(load_image_to_plane("chatwnd.gux", PLANE_CHAT_FRAME, 1, "CHIP.ARC", 0), 1);
    ASSERT_EQ(load_chat_frame_mask(), 1);
    EXPECT_EQ(chat_frame_mask.width, 272);
    EXPECT_EQ(chat_frame_mask.height, 288);
    // One noise mix of every channel of a 32-bit pixel: (c x 192 + 255 x 64) / 256.
    auto noisy = [](uint32_t pixel) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((pixel >> shift) & 0xFF) * 192 + 0xFF * 64) >> 8) << shift;
        return out;
    };
    const uint32_t frame = screen_pixel(CHAT_FRAME_COLOUR);
    for (int filter : {0, 19, 20}) {
        set_sprite_colour_filter(0, filter);
        ASSERT_EQ(load_sprite_image(0, "chr02", 100, 100, 0, 0), LAYER_LOAD_OK) << filter;
        // The sprite's own colour after the filter's tint.
        uint32_t sprite = read_surface_pixel(plane_surface(layer_base_plane(1)), 10, 10);
        struct Case {
            int x, y;
            uint32_t pixel;
        } cases[] = {
            {72, 60, filter ? frame : 0},                                  // the frame's corner
            {71, 60, 0},
            {72, 59, 0},
            {110, 110, filter == 19 ? noisy(sprite) : sprite},             // the sprite over the frame
            {200, 200, filter == 19 ? noisy(frame) : filter ? frame : 0}, // the frame beside the sprite
            {207, 330, filter ? frame : 0},                                // below the noise
            {208, 330, 0},                                                 // the frame's mask is 0 there
            {300, 200, filter == 19 ? noisy(0) : 0},                       // also under the noise
            {330, 330, 0},                                                 // past the noise and the frame
        };
        for (const Case &c : cases)
            EXPECT_EQ(scene_pixel(c.x, c.y) & 0xFFFFFF, c.pixel & 0xFFFFFF)
                << "filter " << filter << " at " << c.x << ", " << c.y;
    }
    set_sprite_colour_filter(0, 0);
}
