// The transition driver on the virtual clock: steps and ends by type, the
// skip rules, the time limit, the rule masks and the rule alpha (its vector
// path against the plain one), the step counts, the sprites redrawn over a
// script transition, and the saved records.
#include <gtest/gtest.h>

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/planes.h"
#include "graphics/transition_routines.h"
#include "platform/clock.h"
#include "scene/layer.h"
#include "screens/save_files.h"
#include "screens/screen_helpers.h"
#include "script/transition.h"
#include "script/vm.h"
#include "tests/graphics/graphics_fixture.h"
#include "text/message_state.h"

namespace {

enum { ONE = 1, FRONT = 9, BACK = 10 };

class TransitionDriver : public testing::Test {
protected:
    void SetUp() override
    {
        enable_virtual_clock(1, 5000);
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        for (int p : {ONE, FRONT, BACK})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        fill_random_pixels(plane_surface(FRONT), 1);
        fill_random_pixels(plane_surface(BACK), 2);
        reset_transition_state();
        message_state = MessageState{};
        memset(script_vars, 0, sizeof script_vars);
        memset(parts_image_flags, 0, sizeof parts_image_flags);
        memset(layers, 0, sizeof layers);
        input_locked = 0;
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        ASSERT_EQ(create_rule_alpha_buffer(), 1);
    }
    void TearDown() override
    {
        free_transition_buffers();
        for (int L = 0; L < LAYER_COUNT; L++)
            release_layer(L);
        release_device();
        enable_virtual_clock(0, 0);
    }
    uint32_t at(int plane, int x, int y) { return read_surface_pixel(plane_surface(plane), x, y); }
    // Passes every 15 ms until the transition ends; returns the passes run.
    int run_to_end(int cap = 2000)
    {
        int passes = 0;
        while (transition_state.active && passes < cap) {
            transition_step();
            passes++;
            if (transition_state.active)
                advance_virtual_clock(15);
        }
        return passes;
    }
    // The picture of a whole-screen mix as plane 2001.
    void expect_mix(int a, int b, int alpha, int x, int y)
    {
        ASSERT_EQ(create_plane(2001, 800, 600), 1);
        mix_planes(2001, a, b, alpha);
        EXPECT_EQ(at(ONE, x, y), at(2001, x, y)) << "alpha " << alpha;
    }
    void make_rule_mask(MaskBuffer *mask, uint32_t seed)
    {
        ASSERT_EQ(create_mask_buffer(mask, 800, 600), 1);
        for (int i = 0; i < 800 * 600; i++) {
            seed = seed * 1103515245u + 12345u;
            mask->bytes[i] = (uint8_t)(seed >> 16);
        }
    }
};

TEST_F(TransitionDriver, ProgressScalesTheElapsedTime)
{
    transition_start(25, 1000, 0);
    EXPECT_EQ(transition_progress(255), 0);  // no millisecond yet
    advance_virtual_clock(500);
    EXPECT_EQ(transition_progress(255), 127);
    EXPECT_EQ(transition_progress(0), 0);
    advance_virtual_clock(500);
    EXPECT_EQ(transition_progress(255), 255);
    // A result past the 32-bit range counts as max + 1.
    transition_state.duration_ms = 1;
    EXPECT_EQ(transition_progress(1 << 30), (1 << 30) + 1);
    transition_state.duration_ms = 0;
    EXPECT_EQ(transition_progress(255), 0);
}

TEST_F(TransitionDriver, BlindsStepOncePerHundredMillisecondsAndSwapAtTheEnd)
{
    transition_start(1, 1600, 0);
    std::vector<int> steps;
    while (transition_state.active) {
        transition_step();
        if (transition_state.active)
            steps.push_back(transition_state.step);
        advance_virtual_clock(100);
    }
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 15);
    EXPECT_EQ(steps.size(), 16u);
    // The planes changed roles and plane 1 shows the new picture.
    EXPECT_EQ(transition_state.front_plane, BACK);
    EXPECT_EQ(transition_state.back_plane, FRONT);
    EXPECT_EQ(at(ONE, 400, 300), at(BACK, 400, 300));
}

TEST_F(TransitionDriver, CrossFadeMixesByTheProgress)
{
    transition_start(25, 1000, 0);
    advance_virtual_clock(250);
    transition_step();
    EXPECT_EQ(transition_state.step, 63);
    expect_mix(FRONT, BACK, 63, 123, 321);
    EXPECT_EQ(run_to_end(), 52);
    EXPECT_EQ(at(ONE, 123, 321), at(BACK, 123, 321));
}

TEST_F(TransitionDriver, SkipRulesOnThePassesBeforeTheFirstStep)
{
    // Skip mode: over on the first pass, the new picture in plane 1.
    message_state.skip_mode = 1;
    transition_start(25, 1000, 0);
    transition_step();
    EXPECT_EQ(transition_state.active, 0);
    EXPECT_EQ(at(ONE, 7, 7), at(BACK, 7, 7));
    message_state.skip_mode = 0;
    // EffectSkip 1 without the script's lock halves the duration.
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    transition_start(25, 1000, 0);
    transition_step();
    EXPECT_EQ(transition_state.duration_ms, 500u);
    advance_virtual_clock(15);
    transition_step();  // still before the first step: halved again
    EXPECT_EQ(transition_state.duration_ms, 250u);
    run_to_end();
    // With the script's lock, EffectSkip leaves it alone.
    input_locked = 1;
    transition_start(25, 1000, 0);
    transition_step();
    EXPECT_EQ(transition_state.duration_ms, 1000u);
    transition_state.active = 0;
    input_locked = 0;
    // EffectSkip 2, or variable 996, switch at once.
    for (int variant = 0; variant < 2; variant++) {
        config_values.values[CONFIG_EFFECT_SKIP] = variant == 0 ? 2 : 1;
        script_vars[VAR_KEEP_WINDOW] = variant == 1;
        transition_start(25, 1000, 0);
        transition_step();
        EXPECT_EQ(transition_state.active, 0) << variant;
    }
}

TEST_F(TransitionDriver, TimeLimitEndsWithThePartlyMixedPicture)
{
    transition_start(25, 1000, 200);
    int passes = 0;
    while (transition_state.active) {
        advance_virtual_clock(15);
        transition_step();
        passes++;
    }
    EXPECT_EQ(passes, 14);  // 210 ms
    EXPECT_EQ(transition_state.front_plane, BACK);
    expect_mix(FRONT, BACK, transition_state.step, 40, 40);
}

TEST_F(TransitionDriver, InstantCasesEndOnTheirFirstPass)
{
    // A drawing type without a duration, type 0, a number without an entry,
    // and the shatter without its renderer.
    for (int type : {5, 0, 99, 47}) {
        transition_start(type, type == 5 ? 0 : 400, 0);
        transition_step();
        EXPECT_EQ(transition_state.active, 0) << type;
        EXPECT_EQ(at(ONE, 3, 3), at(transition_state.front_plane, 3, 3)) << type;
    }
}

TEST_F(TransitionDriver, RuleAlphaFromTheMasks)
{
    make_rule_mask(&builtin_rule_mask, 4);
    // Without a script mask selector 0 writes nothing.
    memset(rule_alpha_buffer.bytes, 77, 800 * 600);
    EXPECT_EQ(build_rule_mask(0, 300, 0), 0);
    EXPECT_EQ(rule_alpha_buffer.bytes[1234], 77);
    // Plain and inverted orders, on the vector and the plain path.
    for (int inverted : {0, 1})
        for (int level : {0, 1, 100, 254, 255, 256, 511, 767}) {
            std::vector<uint8_t> plain;
            for (int v : {0, 1}) {
                set_vector_level(v);
                ASSERT_EQ(build_rule_mask(1, level, inverted), 1);
                std::vector<uint8_t> got(rule_alpha_buffer.bytes, rule_alpha_buffer.bytes + 800 * 600);
                if (v == 0)
                    plain = got;
                else
                    ASSERT_EQ(got, plain) << level << " " << inverted;
            }
            for (int i : {0, 799, 4321, 479999}) {
                int m = builtin_rule_mask.bytes[i];
                int e = inverted ? level + m + 1 : level - m;
                EXPECT_EQ(plain[i], e < 0 ? 0 : e > 255 ? 255 : e);
            }
        }
    set_vector_level(1);
}

TEST_F(TransitionDriver, MenuTypeUsesTheBuiltInMaskEvenWithAScriptMask)
{
    make_rule_mask(&builtin_rule_mask, 4);
    make_rule_mask(&script_rule_mask.mask, 9);
    script_rule_mask.active = 1;
    transition_start(TRANSITION_MENU, 511, 0);
    advance_virtual_clock(300);
    transition_step();
    ASSERT_EQ(transition_state.step, 300);
    // Each pixel's alpha is clamp(300 - m) of "SaveEf.msk", blended as a mask.
    MaskBuffer alpha{};
    ASSERT_EQ(create_mask_buffer(&alpha, 800, 600), 1);
    for (int i = 0; i < 800 * 600; i++) {
        int v = 300 - builtin_rule_mask.bytes[i];
        alpha.bytes[i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    ASSERT_EQ(create_plane(2001, 800, 600), 1);
    blend_planes(2001, FRONT, BACK, {0, 0}, {0, 0}, {0, 0}, {800, 600}, 0, &alpha, BLEND_MASK);
    free_mask_buffer(&alpha);
    for (int i : {0, 10000, 333333, 479999})
        EXPECT_EQ(at(ONE, i % 800, i / 800), at(2001, i % 800, i / 800)) << i;
    // Types 23 and 24 need the script's mask; without it they draw nothing.
    run_to_end();
    free_script_rule_mask();
    fill_plane(ONE, 0);
    transition_start(23, 1000, 0);
    advance_virtual_clock(100);
    transition_step();
    EXPECT_EQ(at(ONE, 9, 9), 0u);
}

TEST_F(TransitionDriver, EveryTableTypeRunsToItsEnd)
{
    make_rule_mask(&builtin_rule_mask, 4);
    make_rule_mask(&script_rule_mask.mask, 9);
    script_rule_mask.active = 1;
    ASSERT_EQ(create_plane(PLANE_FRAME_TEXTURE, 800, 600), 1);
    for (int type = 1; type <= 46; type++) {
        int front = transition_state.front_plane;
        transition_start(type, 300, 0);
        int passes = run_to_end();
        EXPECT_GE(passes, 2) << type;
        EXPECT_EQ(transition_state.active, 0) << type;
        EXPECT_EQ(transition_state.back_plane, front) << type;
        EXPECT_EQ(at(ONE, 5, 5), at(transition_state.front_plane, 5, 5)) << type;
    }
    // The spins leave 2040 behind; the others release their scratch planes.
    EXPECT_EQ(plane_surface(PLANE_SCRATCH_2039), nullptr);
}

TEST_F(TransitionDriver, StepCounts)
{
    EXPECT_EQ(transition_step_count(0), 1);
    EXPECT_EQ(transition_step_count(7), 300);
    EXPECT_EQ(transition_step_count(46), 10800);
    EXPECT_EQ(transition_step_count(145), 767);
    EXPECT_EQ(transition_step_count(142), 511);
    EXPECT_EQ(transition_step_count(47), 0);
    EXPECT_EQ(transition_step_count(-3), 0);
    for (int t = 1; t < TRANSITION_ROUTINE_COUNT; t++)
        EXPECT_EQ(transition_step_count(t), transition_step_limits[t]) << t;
}

TEST_F(TransitionDriver, AnimatedSpritesAreRedrawnOverAScriptTransition)
{
    // Sprite layer 2: a 20 x 10 block through a mask of full ink.
    int base = layer_base_plane(2);
    ASSERT_EQ(create_plane(base, 20, 10), 1);
    fill_plane(base, 0x00FFFFFF);
    ASSERT_EQ(create_mask_buffer(&layers[2].mask, 20, 10), 1);
    memset(layers[2].mask.bytes, 255, 200);
    layers[2].visible = 1;
    layers[2].src = {0, 0, 20, 10};
    layers[2].dst = {100, 50, 120, 60};
    layers[2].animated = 1;
    // A script transition ends: the animated layer is marked.
    parts_image_flags[0] = 1;
    transition_start(25, 300, 0);
    run_to_end();
    EXPECT_EQ(parts_image_flags[0], 0);
    EXPECT_EQ(parts_image_flags[2], 1);
    EXPECT_EQ(parts_image_flags[1], 0);
    // The next script transition draws it over every pass.
    parts_image_flags[0] = 1;
    transition_start(25, 300, 0);
    advance_virtual_clock(100);
    transition_step();
    EXPECT_EQ(at(ONE, 105, 55), at(base, 5, 5));
    EXPECT_NE(at(ONE, 125, 55), at(base, 5, 5));
    run_to_end();
    // After a new still image it is not drawn any more.
    layers[2].animated = 0;
    parts_image_flags[0] = 1;
    parts_image_flags[2] = 0;
    transition_start(25, 300, 0);
    advance_virtual_clock(100);
    transition_step();
    EXPECT_NE(at(ONE, 105, 55), at(base, 5, 5));
}

TEST_F(TransitionDriver, SavedRecordsKeepTheirLayout)
{
    int32_t flags[PARTS_IMAGE_FLAG_COUNT] = {1, 0, 1, 0, 0, 0, -2};
    uint8_t bytes[PARTS_IMAGE_FLAGS_BYTES];
    write_parts_image_flags(flags, bytes);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[24], 0xFE);
    int32_t back[PARTS_IMAGE_FLAG_COUNT];
    read_parts_image_flags(bytes, back);
    EXPECT_EQ(memcmp(flags, back, sizeof flags), 0);

}

}  // namespace
