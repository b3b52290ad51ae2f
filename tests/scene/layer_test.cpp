// Layer records: the saved layout, its checks, and the operations on them.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "scene/layer.h"

// Fills layers in memory, writes them out as fixed-size little-endian records and reads them back,
// then tries the operations that act on the global layers array. The record tests work on plain
// bytes, while the LayerOps tests need a device first, because placing and filtering depend on a
// layer's base plane. Layer 0 is the background and sprite n is layer n + 1, so sprite calls and
// the layers checked after them differ by one.
TEST(LayerRecord, FieldsSitAtTheirOffsetsAndComeBack)
{
    Layer l = {};
    l.changed = 1;
    l.visible = 1;
    l.diff_mask = 0x80000001u;
    l.src = {1, 2, 801, 602};
    l.dst = {-5, 6, 7, 8};
    l.backdrop = 0x00FFFFFF;
    strcpy(l.name, "bg01");
    l.colour_filter = 19;
    l.filter_kind = LAYER_FILTER_BLUR;
    l.filter_strength = 3;
    l.move_dx = -12;
    l.move_dy = 34;
    l.move_delay = 500;
    l.zoom_x = 1.5;
    l.t_dst = {10, 20, 30, 40};
    l.zoom_on = 1;
    l.zoom_x_from = 0.25;
    l.centre_from[1] = 300;
    l.angle_amount = -90.0;
    uint8_t mask_bytes[4];
    l.mask.raw = l.mask.bytes = mask_bytes;  // pointers are never written
    uint8_t out[LAYER_RECORD_SIZE];
    write_layer_record(&l, out);
    EXPECT_EQ(read_u32_le(out + 0), 1u);
    EXPECT_EQ(read_u32_le(out + 16), 0x80000001u);
    EXPECT_EQ((int32_t)read_u32_le(out + 36), -5);
    // Both pointer slots hold 0 although l.mask pointed at mask_bytes: an address would mean
    // nothing to a later run.
    EXPECT_EQ(read_u32_le(out + 52), 0u);
    EXPECT_EQ(read_u32_le(out + 56), 0u);
    EXPECT_EQ(read_u32_le(out + 60), 0x00FFFFFFu);
    EXPECT_EQ(memcmp(out + 64, "bg01\0", 5), 0);
    EXPECT_EQ(read_u32_le(out + 80), 19u);
    EXPECT_EQ((int16_t)read_u16_le(out + 108), -12);
    EXPECT_EQ(read_u16_le(out + 110), 34u);
    EXPECT_EQ(read_u32_le(out + 136), 500u);
    double zoom;
    // The double is stored as two words, low one first. For 1.5 they are 0 and 0x3FF80000.
    uint64_t bits = read_u32_le(out + 144) | ((uint64_t)read_u32_le(out + 148) << 32);
    memcpy(&zoom, &bits, 8);
    EXPECT_EQ(zoom, 1.5);
    EXPECT_EQ(read_u32_le(out + 200), 10u);
    EXPECT_EQ(read_u32_le(out + 256), 1u);
    EXPECT_EQ(read_u32_le(out + 300), 300u);
    Layer back;
    ASSERT_EQ(read_layer_record(out, &back), 1);
    EXPECT_EQ(back.mask.bytes, nullptr);
    EXPECT_EQ(back.t_mask.raw, nullptr);
    EXPECT_STREQ(back.name, "bg01");
    EXPECT_EQ(back.move_dx, -12);
    EXPECT_EQ(back.angle_amount, -90.0);
    EXPECT_EQ(back.zoom_x_from, 0.25);
    // Writing the layer again must give the same bytes, which also covers fields set above but not
    // checked singly, such as src and the filter's kind and strength.
    uint8_t again[LAYER_RECORD_SIZE];
    write_layer_record(&back, again);
    EXPECT_EQ(memcmp(out, again, LAYER_RECORD_SIZE), 0);
}

// Each case spoils one field of a plain record, so a refusal points to that field's check.
TEST(LayerRecord, ReaderRefusesWhatNoLayerCouldHold)
{
    Layer l = {};
    strcpy(l.name, "a");
    uint8_t good[LAYER_RECORD_SIZE];
    write_layer_record(&l, good);
    struct Case {
        const char *what;
        int offset;
        uint32_t value;
        int byte_run;  // >0: fill that many name bytes instead
    } cases[] = {
        {"name without terminator", 64, 0, 16},
        {"unknown filter kind", 84, 7, 0},
        {"negative strength", 88, 0xFFFFFFFFu, 0},
        {"source left far outside", 20, 0x80000000u, 0},
        {"transform right far outside", 208, 0x7FFFFFFFu, 0},
        {"zoom that is no number", 148, 0x7FF80000u, 0},  // high word of a NaN
    };
    for (const Case &c : cases) {
        uint8_t bad[LAYER_RECORD_SIZE];
        memcpy(bad, good, sizeof bad);
        // The name fills bytes 64 to 79, so a run of 16 leaves no terminator and stops just short
        // of the colour filter at 80.
        if (c.byte_run)
            memset(bad + c.offset, 'x', c.byte_run);
        else
            write_u32_le(bad + c.offset, c.value);
        // The unknown kind gets a positive strength, so the record describes a filter in use.
        if (c.offset == 84)
            write_u32_le(bad + 88, 2);
        Layer out = {};
        // The marker shows that a refused record leaves the caller's layer untouched.
        out.visible = 7;
        EXPECT_EQ(read_layer_record(bad, &out), 0) << c.what;
        EXPECT_EQ(out.visible, 7) << c.what;
    }
}

class LayerOps : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        // This only forgets pointers and frees nothing, so it relies on TearDown having released
        // the previous test's layers.
        memset(layers, 0, sizeof layers);
    }
    void TearDown() override
    {
        for (int i = 0; i < LAYER_COUNT; i++)
            release_layer(i);
        release_device();
    }
};

TEST_F(LayerOps, ShowPlaceAndIndicesOutsideAreIgnored)
{
    ASSERT_EQ(create_plane(layer_base_plane(3), 120, 200), 1);
    // The size comes from the plane: -10 + 120 gives right 110, and 40 + 200 gives bottom 240.
    place_sprite(2, -10, 40);
    EXPECT_EQ(layers[3].dst.left, -10);
    EXPECT_EQ(layers[3].dst.right, 110);
    EXPECT_EQ(layers[3].dst.bottom, 240);
    show_sprite_layer(2, 5);
    EXPECT_EQ(layers[3].visible, 1);
    set_sprite_additive(2, 1);
    EXPECT_EQ(layers[3].additive, 1);
    Layer before[LAYER_COUNT];
    memcpy(before, layers, sizeof layers);
    show_sprite_layer(6, 1);
    // Sprite -1 would land on layer 0, the background, so the sprite number itself has to be
    // checked.
    show_sprite_layer(-1, 1);
    set_sprite_additive(200, 1);
    place_sprite(6, 1, 1);
    set_sprite_colour_filter(-3, 5);
    EXPECT_EQ(memcmp(before, layers, sizeof layers), 0);
    // The low byte 0xFE is kept and read as -2.
    set_sprite_colour_filter(5, 0x1FE);  // a signed byte
    EXPECT_EQ(sprite_colour_filters[5], -2);
    layers[0].backdrop = 0x00FFFFFF;
    show_background_layer(0);
    EXPECT_EQ(layers[0].visible, 0);
    EXPECT_EQ(layers[0].backdrop, 0u);
    // Moving the window of a transformed background has to mark the transform for recomputing.
    layers[0].transformed = 1;
    place_background(100, 50);
    EXPECT_EQ(layers[0].src.right, 900);
    EXPECT_EQ(layers[0].transform_dirty, 1);
}

// The first filter accepted fixes the layer's kind; later ones must match it and add to the
// strength.
TEST_F(LayerOps, FilterKindsDoNotMixAndStrengthsAddUp)
{
    ASSERT_EQ(create_plane(layer_base_plane(0), 16, 16), 1);
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_SHARPEN, 1, 0), 1);
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_BLUR, 1, 0), 0);
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_SHARPEN, 2, 0), 1);
    // 1 + 2: the refused blur in between added nothing.
    EXPECT_EQ(layers[0].filter_strength, 3);
    EXPECT_EQ(layers[0].filter_kind, LAYER_FILTER_SHARPEN);
    // Restoring runs the filter once with the sum and leaves the record alone.
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_SHARPEN, 3, 1), 1);
    EXPECT_EQ(layers[0].filter_strength, 3);
    // Unknown kinds, strengths of 0 or less, bad layers and missing planes are refused.
    EXPECT_EQ(apply_layer_filter(0, 2, 1, 0), 0);
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_SHARPEN, 0, 0), 0);
    EXPECT_EQ(apply_layer_filter(0, LAYER_FILTER_SHARPEN, -4, 0), 0);
    EXPECT_EQ(apply_layer_filter(7, LAYER_FILTER_SHARPEN, 1, 0), 0);
    // Layer 4 is a valid index but has no plane here. Its strength must stay 0, or a later restore
    // would run a filter that was never applied.
    EXPECT_EQ(apply_layer_filter(4, LAYER_FILTER_BLUR, 1, 0), 0);
    EXPECT_EQ(layers[4].filter_strength, 0);
}
