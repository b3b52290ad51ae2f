// Scene composition: background window and backdrop, sprites in their order
// through their masks, and the frame's way into plane 1.
#include <gtest/gtest.h>

#include <cstring>

#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "scene/layer.h"
#include "script/compose.h"
#include "script/transition.h"

class Compose : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        memset(layers, 0, sizeof layers);
        reset_transition_state();
        for (int p : {1, 9, 10})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        // A background of 1000 x 600 whose pixel value is its column.
        int base = layer_base_plane(0);
        ASSERT_EQ(create_plane(base, 1000, 600), 1);
        Surface *s = plane_surface(base);
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 1000; x++)
                write_surface_pixel(s, x, y, (uint32_t)x + 1);
        layers[0].visible = 1;
        place_background(0, 0);
        layers[0].dst = {0, 0, 800, 600};
    }
    void TearDown() override
    {
        for (int L = 0; L < LAYER_COUNT; L++)
            release_layer(L);
        release_device();
    }
    // Sprite n: a w x h block of one colour, its mask 255 on the left half.
    void make_sprite(int n, int x, int y, int w, int h, uint32_t colour)
    {
        int L = n + 1;
        ASSERT_EQ(create_plane(layer_base_plane(L), w, h), 1);
        fill_surface_rect(plane_surface(layer_base_plane(L)), nullptr, colour);
        ASSERT_EQ(create_plane(LAYER_WORK_PLANE + L, w, h), 1);
        ASSERT_EQ(create_mask_buffer(&layers[L].mask, w, h), 1);
        for (int r = 0; r < h; r++)
            memset(layers[L].mask.bytes + (size_t)r * w, 255, (size_t)w / 2);
        layers[L].src = {0, 0, w, h};
        place_sprite(n, x, y);
        show_sprite_layer(n, 1);
    }
    uint32_t back_pixel(int x, int y) { return read_surface_pixel(plane_surface(transition_state.back_plane), x, y); }
};

TEST_F(Compose, BackgroundWindowClipsToItsPlaneAndHiddenShowsTheBackdrop)
{
    place_background(100, 0);
    compose_scene(0);
    EXPECT_EQ(back_pixel(0, 0), 101u);
    EXPECT_EQ(back_pixel(799, 599), 900u);
    // A window reaching past the plane: the rest is black.
    place_background(300, 0);
    compose_scene(0);
    EXPECT_EQ(back_pixel(0, 10), 301u);
    EXPECT_EQ(back_pixel(699, 10), 1000u);
    EXPECT_EQ(back_pixel(700, 10), 0u);
    layers[0].move_fade = FADE_OUT_WHITE;
    compose_scene(0);
    EXPECT_EQ(back_pixel(750, 10), 0x00FFFFFFu);
    // Hidden: the backdrop colour.
    show_background_layer(0);
    layers[0].backdrop = 0x00FF0000;  // blue
    compose_scene(0);
    EXPECT_EQ(back_pixel(400, 300), 0x000000FFu);
}

TEST_F(Compose, SpritesAreMaskedAndSpriteZeroIsOnTop)
{
    make_sprite(0, 100, 100, 20, 10, 0x00FF0000);
    make_sprite(1, 105, 100, 20, 10, 0x0000FF00);
    compose_scene(0);
    EXPECT_EQ(back_pixel(100, 100), 0x00FF0000u);   // sprite 0
    EXPECT_EQ(back_pixel(109, 105), 0x00FF0000u);   // sprite 0 over sprite 1
    EXPECT_EQ(back_pixel(112, 105), 0x0000FF00u);   // sprite 0 masked out, sprite 1 shows
    EXPECT_EQ(back_pixel(120, 105), 121u);          // both masked out: background
    // Additive: the sprite's colour adds to the background.
    set_sprite_additive(1, 1);
    show_sprite_layer(0, 0);
    compose_scene(0);
    EXPECT_EQ(back_pixel(106, 100), 0x0000FF00u + 107u);
}

TEST_F(Compose, FrameCopiesTheFrontPlaneAndRecomposesOnlyWhatChanges)
{
    compose_scene(0);
    swap_screen_buffers();
    EXPECT_EQ(transition_state.front_plane, PLANE_SCREEN_B);
    compose_frame(15, 1000, 0);
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 5, 5), 6u);
    EXPECT_EQ(read_surface_pixel(plane_surface(0), 5, 5), 6u);
    // A layer change alone is not shown until the scene is recomposed.
    place_background(10, 0);
    compose_frame(15, 1015, 0);
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 5, 5), 6u);
    // A sprite with the noise look recomposes every frame.
    make_sprite(2, 0, 0, 4, 4, 0x00123456);
    layers[3].colour_filter = 18;
    int front = transition_state.front_plane;
    compose_frame(15, 1030, 0);
    EXPECT_NE(transition_state.front_plane, front);
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 5, 5), 16u);
}

TEST_F(Compose, SceneFiltersAndZoomOfTheScriptVariables)
{
    Surface *bg = plane_surface(layer_base_plane(0));
    // Red on the left half of the window, blue on the right.
    fill_surface_rect(bg, nullptr, 0x00FF0000u);
    Rect right = {400, 0, 1000, 600};
    fill_surface_rect(bg, &right, 0x000000FFu);
    struct Case {
        int filter, zoom, zoom_x;
        int x, y;
        uint32_t pixel;
    } cases[] = {
        {0, 0, 0, 100, 100, 0x00FF0000u},
        {1, 0, 0, 100, 100, 0x0000FFFFu},     // inverted (the top byte too, masked below)
        {2, 0, 0, 100, 100, 0x004C4C4Cu},     // grey of red: trunc(255 x 0.3)
        {4, 0, 0, 100, 100, 0x00DD0000u},     // darkened: 255 - 255 x 34 / 256
        {0, 2000, 100, 700, 300, 0x00FF0000u}, // the left half zoomed over the whole screen
        {0, 1000, 100, 700, 300, 0x000000FFu}, // 1000 per mille is no zoom
    };
    for (const Case &c : cases) {
        script_vars[VAR_SCENE_FILTER] = (int16_t)c.filter;
        script_vars[VAR_SCENE_ZOOM] = (int16_t)c.zoom;
        script_vars[VAR_SCENE_ZOOM + 1] = (int16_t)c.zoom_x;
        script_vars[VAR_SCENE_ZOOM + 2] = 300;
        compose_scene(0);
        EXPECT_EQ(back_pixel(c.x, c.y) & 0xFFFFFF, c.pixel) << "filter " << c.filter << " zoom " << c.zoom;
    }
    EXPECT_EQ(plane_surface(PLANE_SCENE_ZOOM), nullptr);
    // Filter 7: two bands of the noise picture at alpha 64, recomposed every frame.
    ASSERT_EQ(create_plane(1983, 800, 600), 1);
    fill_plane(1983, 0x00FFFFFF);
    fill_surface_rect(bg, nullptr, 0);
    script_vars[VAR_SCENE_ZOOM] = 0;
    script_vars[VAR_SCENE_FILTER] = 7;
    compose_scene(0);
    EXPECT_EQ(back_pixel(10, 10), 0x003F3F3Fu);
    EXPECT_EQ(back_pixel(799, 599), 0x003F3F3Fu);
    int front = transition_state.front_plane;
    compose_frame(15, 1000, 0);
    EXPECT_NE(transition_state.front_plane, front);
    script_vars[VAR_SCENE_FILTER] = 0;
}

TEST(ComposeFrames, PassCounts)
{
    EXPECT_EQ(frames_of_pass(10), 1);
    EXPECT_EQ(frames_of_pass(200), 13);
    EXPECT_EQ(capped_frames_of_pass(200), 8);
    EXPECT_EQ(frames_of_pass(0), 1);
}
