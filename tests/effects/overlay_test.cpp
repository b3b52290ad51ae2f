// Fairy dust, fog, screen frame and crosshairs: their timing rules, their
// pixels on plane 1 and their slot-file records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "archive/little_endian.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/crosshair.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/screen_frame.h"
#include "tests/effects/effects_fixture.h"

// ---- Fairy dust ----

TEST(FairyPath, LagrangeCurvePassesItsFourPointsAtTheirTimes)
{
    // The curve's knots are unevenly spaced at times 0, 0.25, 0.7 and 1, and each given value must
    // come back exactly at its own time, however far the neighbours swing.
    const double v[4] = {10, -20, 300, 45};
    EXPECT_NEAR(lagrange_4(v, 0.0), 10, 1e-9);
    EXPECT_NEAR(lagrange_4(v, 0.25), -20, 1e-9);
    EXPECT_NEAR(lagrange_4(v, 0.7), 300, 1e-9);
    EXPECT_NEAR(lagrange_4(v, 1.0), 45, 1e-9);
    const double line[4] = {0, 25, 70, 100};  // on a line the cubic is the line
    EXPECT_NEAR(lagrange_4(line, 0.5), 50, 1e-9);
}

// Gives each fairy test a loaded effect with artwork simple enough to predict single pixels; the
// tests then drive time themselves through the milliseconds passed to each draw.
class Fairy : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The picture is a strip of four 8-pixel cells. Only column 0 is green, so a spark drawn
        // from the wrong column shows up by its colour, while the mask covers everything.
        std::vector<FixturePicture> picture = {{32, 8, [](int x, int) { return x < 8 ? 0x00FF00u : 0xFF00FFu; }}};
        std::vector<FixturePicture> mask = {{32, 8, [](int, int) { return 255u; }}};
        make_effects_game("game", {{"effect.arc",
                                    {{"fairy.gux", make_container(picture, 0)},
                                     {"fairy.msk", make_container(mask, 1)}}}});
        // Creation returns 1 even when a resource is missing, as the FairyMissing test shows, so
        // the error field has to be checked separately.
        ASSERT_EQ(create_fairy_effect(), 1);
        ASSERT_EQ(fairy_effect->error, 0);
    }
    void TearDown() override
    {
        destroy_fairy_effect();
        EffectsTest::TearDown();
    }
};

TEST_F(Fairy, BurstLaysOneSparkPerIntervalAndEachLivesTwoSeconds)
{
    // Four x, y pairs along a level line at y 100. A spark's y may therefore differ from 100 only
    // by the random scatter, which the checks below bound to 75..124.
    const int32_t path[8] = {100, 100, 200, 100, 300, 100, 400, 100};
    ASSERT_EQ(start_fairy_effect(0, 1000, 100, path, 0), 1);
    // The count is the total time divided by the interval: 1000 / 100 = 10 sparks, with spark k
    // waiting 100 x k ms. Only spark 0, with no delay, is started at once.
    ASSERT_EQ(fairy_effect->count, 10);
    for (int k = 0; k < 10; k++) {
        FairyParticle *s = fairy_effect->particles[k];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->life.start_delay, (uint32_t)(100 * k));
        EXPECT_EQ(s->life.started, k == 0);
        EXPECT_GE(s->y, 75);
        EXPECT_LT(s->y, 125);
    }
    Point at;
    int alpha;
    // At 1000 ms the first spark is half way: 50 left, 150 down, alpha 127.
    for (int t = 0; t < 1000; t += 100)
        draw_fairy_effect(100);
    FairyParticle *first = fairy_effect->particles[0];
    ASSERT_EQ(fairy_particle_state(first, &at, &alpha), 1);
    EXPECT_EQ(at.x, first->x - 50);
    EXPECT_EQ(at.y, first->y + 150);
    EXPECT_EQ(alpha, 127);
    // Its delay is 900 ms, so after the ten draws of 100 ms it has lived 100 of its 2000 ms and
    // must already count as visible.
    EXPECT_EQ(fairy_particle_state(fairy_effect->particles[9], &at, &alpha), 1) << "started at 900 ms";
    // The last ends 2900 ms after the start; the burst stays on until stopped.
    for (int t = 1000; t < 2900; t += 100)
        draw_fairy_effect(100);
    // Its life is over at 900 + 2000 = 2900 ms, exactly the time the draws have now added up to,
    // so the end itself already counts as finished.
    EXPECT_EQ(fairy_particle_state(fairy_effect->particles[9], &at, &alpha), 0);
    EXPECT_EQ(fairy_effect->running, 1);
    stop_fairy_effect();
    EXPECT_EQ(fairy_effect->running, 0);
    EXPECT_EQ(fairy_effect->count, 0);
}

TEST_F(Fairy, IntervalZeroCountsAsFifteenAndASmallTotalMakesNoSpark)
{
    const int32_t path[8] = {};
    ASSERT_EQ(start_fairy_effect(0, 150, 0, path, 0), 1);
    // With 15 in place of the zero interval, 150 / 15 = 10 sparks, and spark 3 waits 3 x 15 = 45
    // ms.
    EXPECT_EQ(fairy_effect->count, 10);
    EXPECT_EQ(fairy_effect->particles[3]->life.start_delay, 45u);
    // Starting again without a stop replaces the previous burst. The division 99 / 100 gives no
    // spark, yet the effect still counts as running, so running does not imply that particles
    // exist.
    ASSERT_EQ(start_fairy_effect(0, 99, 100, path, 0), 1);
    EXPECT_EQ(fairy_effect->count, 0);
    EXPECT_EQ(fairy_effect->running, 1);
    // A script cannot ask for billions of sparks.
    ASSERT_EQ(start_fairy_effect(0, 0xFFFFFFFFu, 1, path, 0), 1);
    EXPECT_EQ(fairy_effect->count, FAIRY_MAX_SPARKS);
}

TEST_F(Fairy, SparksDrawTheirCellAndItsMirrorThroughTheMask)
{
    // Four equal points make the curve constant, so the path itself adds no movement to where the
    // spark appears.
    const int32_t path[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    ASSERT_EQ(start_fairy_effect(1, 15, 15, path, 1), 1);  // one spark, column 1
    FairyParticle *s = fairy_effect->particles[0];
    fill_plane_rgb(1, 0x000000);
    // A draw of 0 ms leaves the spark at its starting place and full alpha, which lets the checks
    // use s->x and s->y directly.
    draw_fairy_effect(0);
    EXPECT_EQ(frame_pixel(s->x, s->y), 0xFE00FEu) << "the cell of column 1, its mask scaled by 255";
    // The mirrored cell has its left edge at 800 - x on the same row; adding 7 both ways tests its
    // last column and bottom row.
    EXPECT_EQ(frame_pixel(800 - s->x + 7, s->y + 7), 0xFE00FEu) << "its mirror";
    EXPECT_EQ(frame_pixel(s->x + 8, s->y), 0x000000u);
    // Byte 8 is the first mask byte of column 1. Drawing scales the shared mask in place, so
    // without restoring it each later draw would start from already weakened coverage.
    EXPECT_EQ(fairy_effect->mask.bytes[8], 255) << "the mask is put back";
}

class FairyMissing : public EffectsTest {};

TEST_F(FairyMissing, MissingPictureOrMaskLeavesItBroken)
{
    make_effects_game("game", {{"effect.arc", {{"fairy.gux", make_container({{8, 8, [](int, int) { return 1u; }}}, 0)}}}});
    ASSERT_EQ(create_fairy_effect(), 1);
    // The error tells which resource failed: -2 when the picture is there but the mask is not, -1
    // when the picture itself is absent. Either way start and draw must refuse with 0.
    EXPECT_EQ(fairy_effect->error, -2);
    const int32_t path[8] = {};
    EXPECT_EQ(start_fairy_effect(0, 100, 10, path, 0), 0);
    EXPECT_EQ(draw_fairy_effect(15), 0);
    destroy_fairy_effect();
    make_effects_game("empty", {{"effect.arc", {{"other.gux", make_container({{8, 8, [](int, int) { return 1u; }}}, 0)}}}});
    ASSERT_EQ(create_fairy_effect(), 1);
    EXPECT_EQ(fairy_effect->error, -1);
    destroy_fairy_effect();
}

// ---- Fog ----

class Fog : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The mask: 255 in columns 0..399, 0 in 400..799.
        std::vector<FixturePicture> mask = {{800, 600, [](int x, int) { return x < 400 ? 255u : 0u; }}};
        make_effects_game("game", {{"chip.arc", {{"fog.msk", make_container(mask, 1)}}}});
        ASSERT_EQ(create_fog_effect(), 1);
        ASSERT_NE(fog_effect->mask.bytes, nullptr);
    }
    void TearDown() override
    {
        destroy_fog_effect();
        EffectsTest::TearDown();
    }
};

TEST_F(Fog, DriftGoesOutToItsAmplitudeAndBackOverItsPeriod)
{
    // The arguments run: red, green, blue, low and high strength, strength period, then amplitude
    // and period for x and the same for y. A period of 0 leaves that motion still.
    start_fog_effect(255, 0, 0, 10, 10, 0, 200, 4000, 0, 0);
    // The drift is a triangle wave. At 1 s the phase is 1000 / 4000 = 0.25, giving 2 x 0.25 x 200
    // = 100; at 3 s it is on the way back at 100, and at 4 s the period wraps to 0.
    int expected[] = {0, 100, 200, 100, 0};
    for (int s = 0; s <= 4; s++) {
        int ox, oy;
        fog_offsets(&ox, &oy);
        EXPECT_EQ(ox, expected[s]) << s << " s";
        EXPECT_EQ(oy, 0);
        advance_fog_timers(1000);
    }
    // A negative amplitude wraps into the screen.
    start_fog_effect(255, 0, 0, 10, 10, 0, 0, 0, -100, 2000);
    advance_fog_timers(500);
    int ox, oy;
    fog_offsets(&ox, &oy);
    EXPECT_EQ(oy, 600 - 50) << "trunc(2 x 0.25 x -100) + 600";
}

TEST_F(Fog, StrengthPulsesBetweenItsLimits)
{
    start_fog_effect(0, 0, 0, 20, 220, 1000, 0, 0, 0, 0);
    EXPECT_EQ(fog_strength(), 20);
    // A quarter of the period covers half the way up: 20 + 2 x 0.25 x (220 - 20) = 120. The peak
    // comes at half the period, and the same value returns at three quarters.
    advance_fog_timers(250);
    EXPECT_EQ(fog_strength(), 120);
    advance_fog_timers(250);
    EXPECT_EQ(fog_strength(), 220);
    advance_fog_timers(250);
    EXPECT_EQ(fog_strength(), 120);
    // Without periods: the low strength, no motion.
    start_fog_effect(0, 0, 0, 77, 200, 0, 50, 0, 50, 0);
    advance_fog_timers(12345);
    EXPECT_EQ(fog_strength(), 77);
    int ox, oy;
    fog_offsets(&ox, &oy);
    EXPECT_EQ(ox + oy, 0);
}

TEST_F(Fog, DrawTilesTheMaskFromTheOffsetWithItsColour)
{
    // Strength 255 and x offset 100: screen columns 0..299 see mask columns
    // 100..399 (fog), 300..699 see 400..799 (clear), 700..799 see 0..99.
    start_fog_effect(255, 0, 0, 255, 255, 0, 200, 4000, 0, 0);
    advance_fog_timers(1000);
    fill_plane_rgb(9, 0x0000FF);
    draw_fog_effect(9);
    auto at = [](int x, int y) { return read_surface_pixel(plane_surface(9), x, y) & 0xFFFFFF; };
    // The mask scaled by 255 holds 254: 254 + 1 of 256 parts of red.
    EXPECT_EQ(at(0, 0), 0xFE0000u);
    // Columns 299, 300, 699 and 700 are the pixels on both sides of each mask edge, so an offset
    // wrong by one pixel, or a missing wrap at column 800, fails here.
    EXPECT_EQ(at(299, 599), 0xFE0000u);
    EXPECT_EQ(at(300, 300), 0x0000FFu);
    EXPECT_EQ(at(699, 10), 0x0000FFu);
    EXPECT_EQ(at(700, 10), 0xFE0000u);
    // The strength is applied to the mask bytes themselves for the draw. If they were not
    // restored, the fog would grow fainter with every frame.
    EXPECT_EQ(fog_effect->mask.bytes[100], 255) << "the mask is put back";
    stop_fog_effect();
    fill_plane_rgb(9, 0x0000FF);
    draw_fog_effect(9);
    EXPECT_EQ(at(0, 0), 0x0000FFu) << "stopped";
}

TEST_F(Fog, RecordRoundTripsAndRestartsTheDriftsWithTheirPeriods)
{
    // Nearly all the values differ from one another, so two fields swapped in the record cannot
    // pass unnoticed; the negative amplitude also checks that the sign survives.
    start_fog_effect(1, 2, 3, 40, 50, 600, -7, 700, 8, 900);
    advance_fog_timers(333);
    uint8_t out[FOG_RECORD_BYTES];
    save_fog_effect(out);
    EXPECT_EQ(read_u32_le(out + 0), 1u);
    EXPECT_EQ(read_u32_le(out + 4), 40u);
    EXPECT_EQ(out[12], 3);  // blue first
    EXPECT_EQ(out[14], 1);
    EXPECT_EQ((int32_t)read_u32_le(out + 16), -7);
    EXPECT_EQ(read_u32_le(out + 24), 700u);
    EXPECT_EQ(read_u32_le(out + 32), 600u);
    stop_fog_effect();
    FogRecord r;
    ASSERT_EQ(read_fog_record(out, sizeof out, &r), 1);
    load_fog_effect(&r);
    EXPECT_EQ(fog_effect->running, 1);
    EXPECT_EQ(fog_effect->refill, 1);
    EXPECT_EQ(fog_effect->x_counter.period, 700u);
    EXPECT_EQ(fog_effect->y_counter.period, 900u);
    EXPECT_EQ(fog_effect->alpha_counter.period, 600u);
    // The 333 ms that had run before saving are not kept: loading sets the periods again and
    // starts each drift from 0.
    EXPECT_EQ(fog_effect->x_counter.value, 0u);
    // Each patch spoils one field of an otherwise valid record, so a rejection can only come from
    // that field. The 16-bit limits are signed: 40000 exceeds 32767, and 0xFFFF0000 is -65536,
    // below -32768.
    struct Patch {
        const char *what;
        size_t offset;
        uint32_t value;
    } patches[] = {{"running 2", 0, 2}, {"strength 256", 8, 256}, {"strength -1", 4, 0xFFFFFFFFu},
                   {"period beyond 16 bits", 24, 40000}, {"amplitude beyond 16 bits", 20, 0xFFFF0000u}};
    for (const Patch &p : patches) {
        uint8_t bad[FOG_RECORD_BYTES];
        memcpy(bad, out, sizeof bad);
        write_u32_le(bad + p.offset, p.value);
        EXPECT_EQ(read_fog_record(bad, sizeof bad, &r), 0) << p.what;
    }
}

TEST_F(Fog, AMaskOfTheWrongSizeLeavesTheFogUndrawn)
{
    destroy_fog_effect();
    std::vector<FixturePicture> mask = {{640, 600, [](int, int) { return 255u; }}};
    make_effects_game("narrow", {{"chip.arc", {{"fog.msk", make_container(mask, 1)}}}});
    ASSERT_EQ(create_fog_effect(), 1);
    // Creation still succeeds but keeps no mask, and a null mask makes the draw leave the plane
    // alone, even at strength 255.
    EXPECT_EQ(fog_effect->mask.bytes, nullptr);
    start_fog_effect(255, 0, 0, 255, 255, 0, 0, 0, 0, 0);
    fill_plane_rgb(9, 0x0000FF);
    draw_fog_effect(9);
    EXPECT_EQ(read_surface_pixel(plane_surface(9), 0, 0) & 0xFFFFFF, 0x0000FFu);
}

// ---- Screen frame ----

class Frame : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The frame state is a global that outlives each test, so it is reset here; otherwise a
        // previous test's frame or fade would carry over.
        screen_frame = ScreenFrame{};
        std::vector<FixturePicture> picture = {{800, 600, [](int, int) { return 0xFFFFFFu; }}};
        std::vector<FixturePicture> mask = {{800, 600, [](int, int) { return 255u; }}};
        // This mask covers only a quarter of the screen. It is paired with a full-size picture so
        // that frame 3 fails on its mask alone.
        std::vector<FixturePicture> small = {{400, 300, [](int, int) { return 255u; }}};
        make_effects_game("game", {{"CHIP.ARC",
                                    {{"sepfrm.gux", make_container(picture, 0)},
                                     {"sepfrm.msk", make_container(mask, 1)},
                                     {"tvfrm.gux", make_container(picture, 0)},
                                     {"tvfrm.msk", make_container(small, 1)}}}});
    }
    void TearDown() override
    {
        free_screen_frame();
        EffectsTest::TearDown();
    }
};

TEST_F(Frame, BarsFadeInWithTheNextTransitionByElapsedModulo120)
{
    ASSERT_EQ(select_screen_frame(1), 1);
    EXPECT_EQ(screen_frame.fading, 1);
    EXPECT_EQ(screen_frame.fade.active, 0) << "pending until a transition starts";
    start_screen_frame_fade(1000);
    fill_plane_rgb(1, 0xFFFFFF);
    EXPECT_EQ(draw_screen_frame(250), 1);
    // Elapsed time enters the fade modulo 120, so a draw of 250 ms advances it by only 250 - 2 x
    // 120 = 10.
    EXPECT_EQ(screen_frame.fade.value, 10u);
    uint32_t v = frame_pixel(0, 0) & 0xFF;
    EXPECT_LT(v, 255u) << "alpha trunc(10 / 1000 x 255) = 2 of black";
    EXPECT_GE(v, 252u);
    EXPECT_EQ(frame_pixel(0, 300), 0xFFFFFFu) << "between the bars";
    // Steps of 10 ms stay below 120 and count in full: 10 + 98 x 10 = 990, one step short of the
    // 1000 ms duration.
    for (int i = 0; i < 98; i++)
        draw_screen_frame(10);
    EXPECT_EQ(screen_frame.fading, 1);
    EXPECT_EQ(draw_screen_frame(10), 1) << "the frame the fade ends";
    EXPECT_EQ(screen_frame.fading, 0);
    fill_plane_rgb(1, 0xFFFFFF);
    // The draw returns 1 only while a fade is in progress. A fully shown frame returns 0 and is
    // still painted, with bars over rows 0..86 and 513..599, 87 rows each.
    EXPECT_EQ(draw_screen_frame(15), 0);
    EXPECT_EQ(frame_pixel(5, 86), 0x000000u);
    EXPECT_EQ(frame_pixel(5, 87), 0xFFFFFFu);
    EXPECT_EQ(frame_pixel(5, 513), 0x000000u);
}

TEST_F(Frame, SelectingTheShownFrameCancelsItsFade)
{
    ASSERT_EQ(select_screen_frame(2), 1);
    start_screen_frame_fade(1000);
    draw_screen_frame(100);
    // Only 100 of 1000 ms have passed, so selecting the same frame again must finish the fade at
    // once rather than restart it.
    ASSERT_EQ(select_screen_frame(2), 1);
    EXPECT_EQ(screen_frame.fading, 0);
    EXPECT_EQ(screen_frame.fade.active, 0);
    fill_plane_rgb(1, 0x000000);
    EXPECT_EQ(draw_screen_frame(15), 0);
    EXPECT_EQ(frame_pixel(400, 300), 0xFFFFFFu) << "the sepia frame fully shown";
}

TEST_F(Frame, APictureFrameFadesOutThroughItsMaskOverAnEmptyPlane)
{
    ASSERT_EQ(select_screen_frame(2), 1);
    start_screen_frame_fade(0);  // shown at once: a transition without duration
    ASSERT_EQ(select_screen_frame(0), 1);
    EXPECT_EQ(screen_frame.previous, 2);
    EXPECT_EQ(screen_frame.direction, -1);
    start_screen_frame_fade(100);
    fill_plane_rgb(1, 0xFFFFFF);
    EXPECT_EQ(draw_screen_frame(50), 1);
    // Half way out: the empty (black) plane at alpha 255 - 127 through the mask.
    uint32_t v = frame_pixel(400, 300) & 0xFF;
    EXPECT_GT(v, 100u);
    EXPECT_LT(v, 160u);
    // Fading out scales the mask in place as well, and it must be whole again for the next frame
    // of the fade.
    EXPECT_EQ(screen_frame.mask.bytes[0], 255);
    draw_screen_frame(50);
    fill_plane_rgb(1, 0xFFFFFF);
    EXPECT_EQ(draw_screen_frame(15), 0);
    EXPECT_EQ(frame_pixel(400, 300), 0xFFFFFFu) << "gone";
}

TEST_F(Frame, FramesThatCannotLoadShowNone)
{
    // A frame that fails to load returns 0, while a number outside the table is accepted as a
    // request for none and returns 1. Both end with frame 0.
    EXPECT_EQ(select_screen_frame(3), 0) << "its mask does not cover the screen";
    EXPECT_EQ(screen_frame.frame, 0);
    EXPECT_EQ(select_screen_frame(7), 1) << "numbers outside the table show none";
    EXPECT_EQ(screen_frame.frame, 0);
    EXPECT_EQ(draw_screen_frame(15), 0);
}

// ---- Crosshairs ----

class Crosshairs : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        init_crosshairs();
        fill_plane_rgb(1, 0x000000);
    }
    static int green(int x, int y) { return frame_pixel(x, y) == 0x00E100u; }
};

TEST_F(Crosshairs, FirstValuesAndShowDrawTwoPixelLinesAcrossTheScreen)
{
    for (const Crosshair &c : crosshairs) {
        EXPECT_EQ(c.x, 400);
        EXPECT_EQ(c.y, 300);
        EXPECT_EQ(c.shown, 0);
    }
    EXPECT_EQ(draw_crosshair(0), 0) << "not shown";
    show_crosshair(0, 250, 150);
    EXPECT_EQ(draw_crosshair(0), 1);
    // Each line is two pixels thick and covers the coordinate and the one before it: y 150 paints
    // rows 149 and 150, x 250 paints columns 249 and 250.
    EXPECT_TRUE(green(0, 149) && green(0, 150) && green(799, 150));
    EXPECT_FALSE(green(0, 148) || green(0, 151));
    EXPECT_TRUE(green(249, 0) && green(250, 599));
    EXPECT_FALSE(green(248, 10) || green(251, 10));
    EXPECT_EQ(draw_crosshair(6), 0);
}

// The runs of green pixels right of the centre on row y: their first x.
static std::vector<int> green_runs(int y)
{
    std::vector<int> runs;
    // Starting at 402 skips the vertical line, which covers columns 399 and 400 once locked at x
    // 400. The row passed in must also avoid the horizontal line, which would join everything into
    // one run.
    for (int x = 402, in = 0; x < 800; x++) {
        int g = frame_pixel(x, y) == 0x00E100u;
        if (g && !in)
            runs.push_back(x);
        in = g;
    }
    return runs;
}

TEST_F(Crosshairs, LockGlidesTheLinesAndShrinksTheCircleThenAddsRingAndTicks)
{
    show_crosshair(1, 100, 100);
    lock_crosshair(1, 400, 300);
    Crosshair &c = crosshairs[1];
    EXPECT_EQ(c.circle, 1);
    advance_counter(&c.move, 100);  // half way
    draw_crosshair(1);
    EXPECT_TRUE(green(10, 200));     // the horizontal line at y 200
    EXPECT_TRUE(green(250, 10));     // the vertical at x 250
    // Radius 220 - 55 = 165 around the target, no ring yet: on row 300 one
    // run at x = 399.5 + 164.5 - 1.
    std::vector<int> runs = green_runs(300);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], 563);
    advance_counter(&c.move, 100);
    EXPECT_EQ(c.move.active, 0);
    // The first draw left its half-way lines and larger circle on the plane; without clearing,
    // they would add false runs.
    fill_plane_rgb(1, 0x000000);
    draw_crosshair(1);
    // Row 360 meets the circle of 110 near x 491 and the ring of 117 near 499.
    runs = green_runs(360);
    // Row 360 lies 60 below the centre, so the circle is met at sqrt(110² - 60²), about 92 to the
    // right, and the ring at sqrt(117² - 60²), about 100. The runs must stay separate.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0], 490, 1);
    EXPECT_NEAR(runs[1], 498, 1);
    // The tick at 45 degrees runs from 0.85 R to 1.15 R along the diagonal.
    double s = std::sin(M_PI / 4);
    // With R 110 the tick spans distances 93.5 to 126.5. The point at distance 100 lies inside
    // both circle and ring, so only the tick can paint it; at 60 nothing is drawn.
    EXPECT_TRUE(green(400 + (int)(100 * s), 300 + (int)(100 * s)));
    EXPECT_FALSE(green(400 + (int)(60 * s), 300 + (int)(60 * s)));
    clear_crosshair(1);
    EXPECT_EQ(c.shown + c.circle + c.move.active, 0);
}

TEST_F(Crosshairs, RecordKeepsPointsAndFlagsWithoutTheGlide)
{
    show_crosshair(2, -5, 700);
    lock_crosshair(2, 10, 20);
    uint8_t out[CROSSHAIR_RECORD_BYTES];
    write_crosshair_records(out);
    // Each crosshair takes 16 bytes: shown, circle, x, y. Number 2 therefore starts at byte 32,
    // and its x is the lock target 10, not the -5 it was shown at.
    EXPECT_EQ(read_u32_le(out + 32), 1u);
    EXPECT_EQ(read_u32_le(out + 36), 1u);
    EXPECT_EQ(read_u32_le(out + 40), 10u);
    EXPECT_EQ(read_u32_le(out + 0 + 8), 400u);
    Crosshair back[CROSSHAIR_COUNT];
    ASSERT_EQ(read_crosshair_records(out, sizeof out, back), 1);
    EXPECT_EQ(back[2].y, 20);
    EXPECT_EQ(back[2].move.active, 0);
    write_u32_le(out + 16, 3);
    EXPECT_EQ(read_crosshair_records(out, sizeof out, back), 0);
    // The bad flag is replaced by a legal one first, so the next rejection can only come from the
    // out-of-range x of crosshair 1 at byte 24.
    write_u32_le(out + 16, 1);
    write_u32_le(out + 24, 0x7FFFFFFF);
    EXPECT_EQ(read_crosshair_records(out, sizeof out, back), 0);
}
