// Layer motion: moves, shakes and fades through slot A, zooms and turns
// through slot B, the hurry modes, the immediate zooms with their geometry,
// the saved slots and centres, the background's pan.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/random.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "script/compose.h"
#include "script/transition.h"
#include "text/message_state.h"

class LayerMotion : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        memset(layers, 0, sizeof layers);
        for (Layer &l : layers)
            l.zoom_x = l.zoom_y = 1.0;
        reset_layer_motions();
        reset_transition_state();
        message_state = MessageState{};
        memset(script_vars, 0, sizeof script_vars);
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        seed_random(1);
        // The background's picture and a 100 x 200 sprite at (300, 200).
        ASSERT_EQ(create_plane(layer_base_plane(0), 1600, 1200), 1);
        ASSERT_EQ(create_plane(layer_base_plane(1), 100, 200), 1);
        layers[0].visible = 1;
        layers[0].src = {0, 0, 800, 600};
        layers[0].dst = {0, 0, 800, 600};
        sprite(1, 300, 200);
    }
    void TearDown() override { release_device(); }
    void sprite(int L, int x, int y)
    {
        layers[L].visible = 1;
        layers[L].src = {0, 0, 100, 200};
        layers[L].dst = {x, y, x + 100, y + 200};
    }
    // Runs slot A's step at start + ms.
    void step_a(uint32_t ms) { step_layer_moves(start + ms); }
    void step_b(uint32_t ms) { step_layer_zooms(start + ms); }
    uint32_t start = 10000;
};

TEST_F(LayerMotion, MoveEasesToItsEndAfterTheDelays)
{
    set_layer_move(1, 100, -40, 1000, 0, 0, 200);
    EXPECT_EQ(layers[1].move_on, 1);
    EXPECT_EQ(layers[1].move_from.left, 300);
    start_motion_slots(MOTION_SLOT_A, 0, EASING_IN, 0, 100, start);
    EXPECT_EQ(layer_move_timer.delaying, 1);
    EXPECT_EQ(step_layer_moves(start + 50), 0);  // the common delay
    step_a(100);
    EXPECT_EQ(layer_move_timer.delaying, 0);
    EXPECT_EQ(layer_move_timer.start_ms, start + 100);
    start += 100;
    step_a(100);  // the layer's own delay
    EXPECT_EQ(layers[1].dst.left, 300);
    step_a(700);  // t = 0.5, eased in: 0.25
    EXPECT_EQ(layers[1].dst.left, 325);
    EXPECT_EQ(layers[1].dst.top, 190);
    EXPECT_EQ(layers[1].dst.right, 425);
    EXPECT_EQ(layer_move_timer.running, 1);
    step_a(1200);
    EXPECT_EQ(layers[1].dst.left, 400);
    EXPECT_EQ(layers[1].dst.top, 160);
    EXPECT_EQ(layers[1].move_on, 0);
    EXPECT_EQ(layer_move_timer.running, 0);
    // Ease-out at t = 0.5 is 0.75; unknown easings are linear.
    EXPECT_DOUBLE_EQ(ease_progress(EASING_OUT, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(ease_progress(7, 0.5), 0.5);
}

TEST_F(LayerMotion, HiddenSpriteAppearsWhenTheCommonDelayEnds)
{
    layers[1].visible = 0;
    set_layer_move(1, 10, 0, 1000, 0, 0, 500);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 300, start);
    step_a(200);
    EXPECT_EQ(layers[1].visible, 0);
    step_a(300);
    EXPECT_EQ(layers[1].visible, 1);  // not waiting for its own delay
    // A move of the background shows it, a move of length 0 prepares nothing.
    layers[0].visible = 0;
    set_layer_move(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(layers[0].visible, 1);
    EXPECT_EQ(layers[0].move_on, 0);
    set_layer_move(7, 10, 10, 100, 0, 0, 0);    // no such code
    set_layer_move(100, 10, 10, 100, 0, 0, 0);
    EXPECT_EQ(layers[0].move_on, 0);
}

TEST_F(LayerMotion, FadeOutHidesOverItsBackdrop)
{
    layers[0].name[0] = 'b';
    set_layer_move(0, 50, 0, 500, FADE_OUT_WHITE, 500, 0);
    set_layer_move(1, 0, 0, 500, FADE_OUT_BLACK, 500, 0);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    step_a(250);
    EXPECT_EQ(layers[0].src.left, 25);
    EXPECT_EQ(layers[0].visible, 1);
    step_a(500);
    EXPECT_EQ(layers[0].src.left, 50);
    EXPECT_EQ(layers[0].visible, 0);
    EXPECT_EQ(layers[0].backdrop, 0x00FFFFFFu);
    EXPECT_EQ(layers[0].name[0], 0);
    EXPECT_EQ(layers[1].visible, 0);
    EXPECT_EQ(layers[1].backdrop, 0u);
}

TEST_F(LayerMotion, ShakeStaysWithinItsAmplitude)
{
    struct Case {
        int dx, dy;
        int lo, hi;  // the x offsets seen
    } cases[] = {{0, 6, 0, 0}, {1, 0, 0, 1}, {6, 0, -3, 3}, {-1, 0, 0, 1}};
    for (const Case &c : cases) {
        sprite(1, 300, 200);
        set_layer_move(101, c.dx, c.dy, 1000, 0, 0, 0);
        start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
        int lo = 99, hi = -99;
        for (int ms = 0; ms < 1000; ms += 10) {
            step_a(ms);
            int r = layers[1].dst.left - 300;
            lo = r < lo ? r : lo;
            hi = r > hi ? r : hi;
            EXPECT_EQ(layers[1].dst.right - layers[1].dst.left, 100);
            if (c.dy == 0) {
                EXPECT_EQ(layers[1].dst.top, 200);
            }
        }
        EXPECT_EQ(lo, c.lo) << c.dx;
        EXPECT_EQ(hi, c.hi) << c.dx;
        step_a(1000);
        EXPECT_EQ(layers[1].dst.left, 300);  // back where it was
    }
}

TEST_F(LayerMotion, HurryModes)
{
    // Mode 0: delays and durations by three; a 3000 ms move after 900 ms runs 1000 ms after 300 ms.
    set_layer_move(1, 300, 0, 3000, 0, 0, 900);
    message_state.skip_mode = 1;
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    EXPECT_EQ(layers[1].move_ms, 1000u);
    EXPECT_EQ(layers[1].move_delay, 300u);
    step_a(800);
    EXPECT_EQ(layers[1].dst.left, 450);
    step_a(1300);
    EXPECT_EQ(layers[1].move_on, 0);
    // Mode 2: everything within 100 ms; a hidden layer drops out.
    sprite(1, 300, 200);
    set_layer_move(1, 300, 0, 3000, 0, 0, 900);
    sprite(2, 0, 0);
    layers[2].visible = 0;
    set_layer_move(2, 300, 0, 3000, 0, 0, 900);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 2, 500, start);
    EXPECT_EQ(layer_move_timer.delaying, 0);
    EXPECT_EQ(layers[2].move_on, 0);
    step_a(100);
    EXPECT_EQ(layers[1].dst.left, 600);
    EXPECT_EQ(layer_move_timer.running, 0);
    // Without skipping, EffectSkip hurries unless the script locks input; other modes nothing.
    message_state.skip_mode = 0;
    sprite(1, 300, 200);
    set_layer_move(1, 300, 0, 3000, 0, 0, 0);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    EXPECT_EQ(layers[1].move_ms, 3000u);
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    start_motion_slots(MOTION_SLOT_A, 0, 0, 1, 0, start);
    EXPECT_EQ(layers[1].move_ms, 3000u);
    start_motion_slots(MOTION_SLOT_A, 0, 0, 0, 0, start);
    EXPECT_EQ(layers[1].move_ms, 1000u);
}

TEST_F(LayerMotion, PlayerHurriesOnlyWhatKeepsHimWaiting)
{
    set_layer_move(1, 300, 0, 3000, 0, 0, 0);
    start_motion_slots(MOTION_SLOT_A, 1, 0, 0, 0, start);  // no wait
    message_state.shown = 1;
    EXPECT_EQ(hurry_motion_by_player(), 0);
    message_state.shown = 0;
    EXPECT_EQ(hurry_motion_by_player(), 1);
    EXPECT_EQ(layers[1].move_ms, 0u);
    step_a(1);
    EXPECT_EQ(layers[1].dst.left, 600);
    // Slot B only while it makes the script wait and is past its delay.
    layers[1].zoom_on = 1;
    layers[1].zoom_ms = 500;
    start_motion_slots(MOTION_SLOT_B, 0, 0, 0, 100, start);
    EXPECT_EQ(hurry_motion_by_player(), 0);
    layer_zoom_timer.delaying = 0;
    EXPECT_EQ(hurry_motion_by_player(), 1);
}

TEST_F(LayerMotion, BackgroundZoomRefusesShrinkingAndZoomsOneAxis)
{
    EXPECT_EQ(zoom_background(150, 100, 400, 300), 1);
    const Layer &bg = layers[0];
    EXPECT_EQ(bg.transformed, 1);
    EXPECT_EQ(bg.zoom_x, 1.5);
    EXPECT_EQ(bg.zoom_y, 1.0);
    EXPECT_EQ(bg.t_src.right - bg.t_src.left, 533);  // 800 / 1.5
    EXPECT_EQ(bg.t_src.bottom - bg.t_src.top, 600);
    EXPECT_EQ(bg.t_src.left, 134);
    EXPECT_EQ(transform_centres[2].x, 400);
    // At a corner the window stays inside the picture.
    zoom_background(200, 200, 0, 1200);
    EXPECT_EQ(bg.t_src.left, 0);
    EXPECT_EQ(bg.t_src.bottom, 1200);
    // Below 100 %: refused (the caller's box), back to 1 : 1 about the middle.
    EXPECT_EQ(zoom_background(80, 120, 10, 10), 0);
    EXPECT_EQ(bg.transformed, 0);
    EXPECT_EQ(bg.zoom_y, 1.0);
    EXPECT_EQ(transform_centres[1].x, 400);
    EXPECT_EQ(transform_centres[2].y, 300);
}

TEST_F(LayerMotion, BackgroundZoomAnimationReachesItsTarget)
{
    transform_centres[1] = {400, 300};
    set_background_zoom_target(600, 200);
    set_layer_zoom_animation(0, 200, 200, 0, 0, 1000, 0, 0, 0);
    EXPECT_EQ(layers[0].zoom_on, 1);
    start_motion_slots(MOTION_SLOT_B, 0, 0, 0, 0, start);
    step_b(500);
    EXPECT_DOUBLE_EQ(layers[0].zoom_x, 1.5);
    // The centre moves in proportion to the zoom reached: 400 + 0.5 x 200 x 2 / 1.5.
    EXPECT_EQ(transform_centres[1].x, 533);
    EXPECT_EQ(layers[0].transformed, 1);
    EXPECT_EQ(layers[0].transform_dirty, 1);
    step_b(1000);
    EXPECT_EQ(transform_centres[1].x, 600);
    EXPECT_EQ(transform_centres[1].y, 200);
    EXPECT_EQ(layers[0].zoom_x, 2.0);
    EXPECT_EQ(layer_zoom_timer.running, 0);
}

TEST_F(LayerMotion, WholeTurnAtOneToOneEndsTheTransform)
{
    ASSERT_EQ(create_plane(LAYER_TRANSFORM_PLANE + 1, 10, 10), 1);
    ASSERT_EQ(create_mask_buffer(&layers[1].t_mask, 10, 10), 1);
    set_layer_zoom_animation(1, 100, 100, 1, 3600, 1000, 0, 0, 0);
    start_motion_slots(MOTION_SLOT_B, 0, 0, 0, 0, start);
    step_b(250);
    EXPECT_DOUBLE_EQ(layers[1].angle, 90.0);
    EXPECT_EQ(layers[1].transformed, 1);
    // Turned a quarter about its middle: the 100 x 200 box becomes 200 x 100.
    EXPECT_EQ(layers[1].t_dst.right - layers[1].t_dst.left, 200);
    EXPECT_EQ(layers[1].t_dst.bottom - layers[1].t_dst.top, 100);
    step_b(1000);
    EXPECT_EQ(layers[1].angle, 360.0);
    EXPECT_EQ(layers[1].transformed, 0);
    EXPECT_EQ(plane_surface(LAYER_TRANSFORM_PLANE + 1), nullptr);
    EXPECT_EQ(layers[1].t_mask.bytes, nullptr);
    // A hidden layer drops out of slot B.
    layers[1].visible = 0;
    set_layer_zoom_animation(1, 200, 200, 0, 0, 1000, 0, 0, 0);
    start_motion_slots(MOTION_SLOT_B, 0, 0, 0, 0, start);
    step_b(10);
    EXPECT_EQ(layers[1].zoom_on, 0);
    EXPECT_EQ(layer_zoom_timer.running, 0);
}

TEST_F(LayerMotion, SpriteZoomBringsTheBackgroundIntoView)
{
    layers[0].visible = 0;
    layers[2].visible = 0;
    set_layer_zoom_animation(1, 150, 150, 0, 0, 1000, 0, 0, 0);
    EXPECT_EQ(layers[0].visible, 1);
    EXPECT_EQ(layers[1].visible, 1);
    EXPECT_EQ(layers[2].visible, 0);
    // Also with no time given, when nothing is prepared.
    layers[0].visible = 0;
    set_layer_zoom_animation(2, 150, 150, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(layers[0].visible, 1);
    EXPECT_EQ(layers[2].visible, 0);
    EXPECT_EQ(layers[2].zoom_on, 0);
}

TEST_F(LayerMotion, SpriteTransformGeometry)
{
    // About the middle of its top edge: 150 % of 100 x 200 at (300, 200).
    zoom_sprite(0, 150, 150, 0);
    const Layer &l = layers[1];
    EXPECT_EQ(l.transformed, 1);
    EXPECT_EQ(l.t_dst.left, 275);
    EXPECT_EQ(l.t_dst.top, 200);
    EXPECT_EQ(l.t_dst.right, 425);
    EXPECT_EQ(l.t_dst.bottom, 500);
    // About the sprites' centre (100, 100) in transform mode 1.
    set_transform_mode(1);
    set_transform_centre(100, 100);
    EXPECT_EQ(l.t_dst.left, 400);
    EXPECT_EQ(l.t_dst.top, 250);
    // Clipped at the bottom: the source loses the same share.
    sprite(1, 300, 500);
    set_transform_mode(0);
    zoom_sprite(0, 200, 200, 0);
    EXPECT_EQ(l.t_dst.bottom, 600);
    EXPECT_EQ(l.t_src.bottom, 50);  // 100 of 400 rows shown: 50 of 200
    // Off the screen: not valid; back at 1 : 1 the transform ends.
    sprite(1, 900, 0);
    zoom_sprite(0, 150, 150, 0);
    EXPECT_EQ(l.transformed, 0);
    zoom_sprite(0, 100, 100, 0);
    EXPECT_EQ(l.transformed, 0);
    EXPECT_EQ(l.zoom_x, 1.0);
    // scale_rect rounds each edge.
    Rect r = {1, 3, 5, 7};
    Rect s = scale_rect(1.5, 0.5, &r);
    EXPECT_EQ(s.left, 2);
    EXPECT_EQ(s.top, 2);
    EXPECT_EQ(s.right, 8);
    EXPECT_EQ(s.bottom, 4);
}

// A factor from a save may be past any screen: the sprite, 100 x 200 at
// (300, 200), zoomed about the middle of its top edge then covers the screen
// below its top with the middle of its picture, and turned as well the whole
// screen, as the largest zoom a script can give does.
TEST_F(LayerMotion, FactorsFromASaveCannotOverflow)
{
    const struct {
        double zx, zy, angle;
        Rect dst;
    } cases[] = {
        {1e300, 1e300, 0, {0, 200, 800, 600}},
        {1e300, 1e300, 45, {0, 0, 800, 600}},
        {1e12, 1e300, 1e200, {0, 0, 800, 600}},
        {327.67, 327.67, 3276.7, {0, 0, 800, 600}},
    };
    const Layer &l = layers[1];
    for (const auto &c : cases) {
        compute_sprite_transform(0, c.zx, c.zy, c.angle);
        EXPECT_EQ(l.transform_valid, 1) << c.zx << " " << c.angle;
        EXPECT_EQ(l.t_dst.left, c.dst.left) << c.zx << " " << c.angle;
        EXPECT_EQ(l.t_dst.top, c.dst.top) << c.zx << " " << c.angle;
        EXPECT_EQ(l.t_dst.right, c.dst.right) << c.zx << " " << c.angle;
        EXPECT_EQ(l.t_dst.bottom, c.dst.bottom) << c.zx << " " << c.angle;
    }
    compute_sprite_transform(0, 1e300, 1e300, 0);
    EXPECT_EQ(l.t_src.left, 49);
    EXPECT_EQ(l.t_src.top, 0);
    EXPECT_EQ(l.t_src.right, 51);
    EXPECT_EQ(l.t_src.bottom, 1);
}

TEST_F(LayerMotion, SlotsAreSavedByTheirElapsedTime)
{
    start_motion_slots(MOTION_SLOT_A | MOTION_SLOT_B, 1, EASING_OUT, 9, 250, start);
    uint8_t bytes[MOTION_TIMER_RECORD_SIZE];
    write_motion_timer(&layer_move_timer, start + 400, bytes);
    const uint32_t expected[6] = {1, 1, 1, 1, 250, 400};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(read_u32_le(bytes + 4 * i), expected[i]) << i;
    MotionTimer m;
    ASSERT_EQ(read_motion_timer(bytes, &m), 1);
    resume_motion_timer(&m, 50000);
    EXPECT_EQ(m.start_ms, 49600u);
    write_u32_le(bytes + 8, 2);
    EXPECT_EQ(read_motion_timer(bytes, &m), 0);
    // An idle slot's start is kept as it is, whatever the saving clock.
    MotionTimer idle = {};
    idle.start_ms = 77;
    write_motion_timer(&idle, start + 400, bytes);
    EXPECT_EQ(read_u32_le(bytes + 20), 77u);
    // Centres: a coordinate past any script's is refused.
    uint8_t centre[8];
    TransformCentre c = {-5, 600};
    write_transform_centre(&c, centre);
    TransformCentre back;
    ASSERT_EQ(read_transform_centre(centre, &back), 1);
    EXPECT_EQ(back.x, -5);
    write_u32_le(centre, 1u << 30);
    EXPECT_EQ(read_transform_centre(centre, &back), 0);
    // The paused interval moves both running slots.
    shift_motion_timers(100);
    EXPECT_EQ(layer_zoom_timer.start_ms, start + 100);
}

TEST_F(LayerMotion, StickAndWheelPanTheBackgroundInsideItsPicture)
{
    EXPECT_EQ(pan_background_by_stick(0, 0), 0);
    ASSERT_EQ(pan_background_by_stick(550, 1000), 1);
    EXPECT_EQ(layers[0].src.left, 5);
    EXPECT_EQ(layers[0].src.top, 10);
    pan_background_by_stick(-1000, -1000);
    EXPECT_EQ(layers[0].src.left, 0);
    EXPECT_EQ(layers[0].src.right, 800);
    EXPECT_EQ(layers[0].src.top, 0);
    layers[0].src = {795, 596, 1595, 1196};
    pan_background_by_stick(1000, 1000);
    EXPECT_EQ(layers[0].src.right, 1600);
    EXPECT_EQ(layers[0].src.left, 800);
    EXPECT_EQ(layers[0].src.bottom, 1200);
    ASSERT_EQ(pan_background_by_wheel(120), 1);
    EXPECT_EQ(layers[0].src.top, 592);
    pan_background_by_wheel(-120);
    pan_background_by_wheel(-120);
    EXPECT_EQ(layers[0].src.bottom, 1200);
}
