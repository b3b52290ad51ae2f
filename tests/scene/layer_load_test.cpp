// Layer loads from archives: what is kept, what is reloaded, what is refused,
// the swap and the restore after a slot file.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/message_box.h"
#include "scene/layer.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/scene/scene_fixture.h"

class LayerLoads : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        memset(layers, 0, sizeof layers);
        memset(sprite_colour_filters, 0, sizeof sprite_colour_filters);
        make_scene_game("game");
    }
    void TearDown() override
    {
        for (int L = 0; L < LAYER_COUNT; L++)
            release_layer(L);
        release_device();
    }
    uint32_t base_pixel(int layer, int x, int y)
    {
        return read_surface_pixel(plane_surface(layer_base_plane(layer)), x, y);
    }
};

TEST_F(LayerLoads, BackgroundKeepsTheSameImageAndPlacesItsWindow)
{
    ASSERT_EQ(load_background_image("bg01", 100, 0, 0), LAYER_LOAD_OK);
    EXPECT_EQ(layers[0].src.left, 100);
    EXPECT_EQ(layers[0].src.right, 900);
    EXPECT_EQ(layers[0].changed, 1);
    EXPECT_EQ(base_pixel(0, 600, 0), colour_to_pixel(0x004080C0));  // 0x00BBGGRR of FIXTURE_RIGHT
    EXPECT_STREQ(plane_source_table[layer_base_plane(0)].name, "bg01.gux");
    // Loaded again with the name in other letters: kept (the plane is not rewritten).
    layers[0].changed = 0;
    fill_plane(layer_base_plane(0), 0);
    layers[0].zoom_x = 2.0;
    layers[0].transformed = 1;
    ASSERT_EQ(load_background_image("BG01", 0, 0, 0), LAYER_LOAD_OK);
    EXPECT_EQ(layers[0].changed, 0);
    EXPECT_EQ(base_pixel(0, 600, 0), 0u);
    EXPECT_EQ(layers[0].zoom_x, 1.0);
    EXPECT_EQ(layers[0].transformed, 0);
    // Missing images and names that do not fit the record fail.
    EXPECT_EQ(load_background_image("bg99", 0, 0, 0), LAYER_LOAD_IMAGE_FAILED);
    EXPECT_EQ(load_background_image("a_name_far_too_long", 0, 0, 0), LAYER_LOAD_IMAGE_FAILED);
}

TEST_F(LayerLoads, SpriteFilterChoiceDecidesWhatIsReloaded)
{
    sprite_colour_filters[0] = 14;  // black
    ASSERT_EQ(load_sprite_image(0, "chr01", 10, 20, 0, 1), LAYER_LOAD_OK);
    EXPECT_EQ(layers[1].colour_filter, 0);  // unfiltered
    EXPECT_EQ(layers[1].dst.right, 110);
    EXPECT_EQ(layers[1].dst.bottom, 220);
    EXPECT_EQ(layers[1].mask.width, 100);
    EXPECT_EQ(layers[1].mask.bytes[0], 255);
    EXPECT_EQ(layers[1].mask.bytes[60], 0);
    EXPECT_NE(plane_surface(LAYER_WORK_PLANE + 1), nullptr);
    uint8_t *mask = layers[1].mask.bytes;
    // Same name in other letters, same filter: planes and mask kept, position new.
    ASSERT_EQ(load_sprite_image(0, "CHR01", 50, 60, 0, 1), LAYER_LOAD_OK);
    EXPECT_EQ(layers[1].mask.bytes, mask);
    EXPECT_EQ(layers[1].dst.left, 50);
    // The same name with the sprite's filter 14 reloads (and comes out black).
    ASSERT_EQ(load_sprite_image(0, "chr01", 50, 60, 0, 0), LAYER_LOAD_OK);
    EXPECT_EQ(layers[1].colour_filter, 14);
    EXPECT_EQ(base_pixel(1, 5, 5), 0u);
    // A mask whose size differs from its image, a missing mask, a bad sprite number.
    EXPECT_EQ(load_sprite_image(1, "chrbad", 0, 0, 0, 0), LAYER_LOAD_MASK_FAILED);
    EXPECT_EQ(load_sprite_image(1, "bg01", 0, 0, 0, 0), LAYER_LOAD_IMAGE_FAILED);
    EXPECT_EQ(load_sprite_image(6, "chr01", 0, 0, 0, 0), LAYER_LOAD_IMAGE_FAILED);
}

TEST_F(LayerLoads, SwapExchangesEverythingAndRestoreFiltersOnce)
{
    ASSERT_EQ(load_sprite_image(0, "chr01", 10, 20, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(load_sprite_image(1, "chr02", 300, 40, 0, 0), LAYER_LOAD_OK);
    show_sprite_layer(1, 0);
    swap_sprite_layers(0, 1);
    EXPECT_STREQ(layers[1].name, "chr02");
    EXPECT_EQ(layers[1].dst.left, 300);
    EXPECT_EQ(layers[1].visible, 0);
    EXPECT_EQ(layers[2].visible, 1);
    EXPECT_EQ(layers[1].mask.width, 60);
    EXPECT_EQ(base_pixel(1, 0, 0), colour_to_pixel(0x00F04080));
    EXPECT_EQ(base_pixel(2, 0, 0), colour_to_pixel(0x0070E010));
    swap_sprite_layers(0, 9);  // ignored
    EXPECT_STREQ(layers[1].name, "chr02");

    // A layer read back from a slot record comes back filtered exactly once,
    // with the summed strength: as a fresh load blurred by 3 (sprite 2). The
    // mask's edge shows it: one 9 x 9 box is not a 5 x 5 box and a 7 x 7 one.
    ASSERT_EQ(apply_layer_filter(2, LAYER_FILTER_BLUR, 1, 0), 1);
    ASSERT_EQ(apply_layer_filter(2, LAYER_FILTER_BLUR, 2, 0), 1);
    uint8_t twice = layers[2].mask.bytes[50];
    ASSERT_EQ(load_sprite_image(2, "chr01", 0, 0, 0, 0), LAYER_LOAD_OK);
    ASSERT_EQ(apply_layer_filter(3, LAYER_FILTER_BLUR, 3, 0), 1);
    EXPECT_NE(layers[3].mask.bytes[50], twice);
    uint8_t record[LAYER_RECORD_SIZE];
    write_layer_record(&layers[2], record);
    release_layer(2);
    fill_plane(layer_base_plane(2), 0);
    ASSERT_EQ(read_layer_record(record, &layers[2]), 1);
    ASSERT_EQ(restore_layer(2), 1);
    EXPECT_EQ(layers[2].filter_strength, 3);
    EXPECT_EQ(layers[2].mask.width, 100);
    int differing = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 100; x++)
            differing += base_pixel(2, x, y) != base_pixel(3, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(memcmp(layers[2].mask.bytes, layers[3].mask.bytes, 100 * 200), 0);
    // A record whose image is gone fails the restore.
    release_layer(3);
    strcpy(layers[3].name, "gone");
    EXPECT_EQ(restore_layer(3), 0);
}

TEST_F(LayerLoads, TheHighlightMaskLightensTheBackgroundWhenAskedFor)
{
    reset_transition_state();
    for (int p : {9, 10})
        ASSERT_EQ(create_plane(p, 800, 600), 1);
    ASSERT_EQ(load_background_image("bg01", 0, 0, 0), LAYER_LOAD_OK);
    Surface *back = plane_surface(transition_state.back_plane);
    compose_scene(0);
    EXPECT_EQ(read_surface_pixel(back, 10, 10), colour_to_pixel(0x00604020));
    compose_scene(1);
    EXPECT_EQ(read_surface_pixel(back, 10, 10), colour_to_pixel(0x00FFFFFF));
    EXPECT_EQ(read_surface_pixel(back, 10, 300), colour_to_pixel(0x00604020));
    EXPECT_EQ(plane_surface(PLANE_MOS_WHITE), nullptr);
}
