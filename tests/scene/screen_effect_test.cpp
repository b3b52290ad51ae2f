// Screen effects and the tint pulse by frame ticks: starting while effects
// are skipped, the flash schedule, the scroll's pixels, the waves' ramps and
// the column wave's pixels, the shake's reach, the line jitter's jolts, the
// window jitter's way home, the tint's triangle wave, and the saved records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/random.h"
#include "scene/screen_effect.h"
#include "script/vm.h"
#include "shell/config.h"
#include "tests/graphics/graphics_fixture.h"
#include "text/message_state.h"
#include "text/message_window.h"

namespace {

enum { ONE = 1 };

class ScreenEffects : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        ASSERT_EQ(create_plane(ONE, 800, 600), 1);
        ASSERT_EQ(create_plane(PLANE_TINT_COLOURS, 800, 600), 1);
        fill_plane(PLANE_TINT_COLOURS, 0x00402000);
        reset_screen_effects();
        message_state = MessageState{};
        message_window_state = MessageWindowState{};
        memset(script_vars, 0, sizeof script_vars);
        input_locked = 0;
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        message_window_home = {0, 400};
        seed_random(3);
    }
    void TearDown() override
    {
        free_coloured_wave_mask();
        release_device();
    }
    // A scene in plane 1 (the frame's picture before the effects) and one frame.
    void frame(int ticks = 1)
    {
        fill_random_pixels(plane_surface(ONE), 77);
        run_screen_effect(ticks);
    }
    uint32_t scene_pixel(int x, int y)
    {
        if (!plane_surface(2001)) {
            create_plane(2001, 800, 600);
            fill_random_pixels(plane_surface(2001), 77);
        }
        return read_surface_pixel(plane_surface(2001), x, y);
    }
    uint32_t at(int x, int y) { return read_surface_pixel(plane_surface(ONE), x, y); }
    int inverted_now()
    {
        uint32_t bits = graphics_device.surface_format.red_mask | graphics_device.surface_format.green_mask |
                        graphics_device.surface_format.blue_mask;
        return ((at(10, 10) ^ scene_pixel(10, 10)) & bits) == bits;
    }
};

TEST_F(ScreenEffects, WhileEffectsAreSkippedOnlyTheEndlessCountStarts)
{
    message_state.skip_mode = 1;
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_FLASH, 3, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_FLASH, -1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_FLASH);
    // A skipped start stops the running effect.
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_SHAKE, 2, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    message_state.skip_mode = 0;
    // EffectSkip counts only while the script has not locked input.
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_SHAKE, 2, 0, 0, 0, 0, 0), 0);
    input_locked = 1;
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_SHAKE, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(screen_effect_waits(), 1);
    // Unknown types never start (nothing would count them down).
    EXPECT_EQ(start_screen_effect(9, 2, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(start_screen_effect(-1, 2, 0, 0, 0, 0, 0), 0);
}

TEST_F(ScreenEffects, FlashCountThreeFlashesTwiceAndEnds)
{
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_FLASH, 3, 0, 0, 0, 0, 0), 1);
    std::string seen;
    for (int tick = 0; tick < 14 && screen_effect.effect_type; tick++) {
        frame();
        seen += inverted_now() ? 'X' : '.';
    }
    EXPECT_EQ(seen, "XXXX....XXXX");
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    // Endless: -1 flashes, -2 does not, every 4 ticks.
    start_screen_effect(SCREEN_EFFECT_FLASH, -1, 0, 0, 0, 0, 0);
    seen.clear();
    for (int tick = 0; tick < 12; tick++) {
        frame();
        seen += inverted_now() ? 'X' : '.';
    }
    EXPECT_EQ(seen, "XXXX....XXXX");
}

TEST_F(ScreenEffects, RowWaveRampsUpHoldsAndRampsDown)
{
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_ROW_WAVE, 1, 20, 0, 0, 0, 0), 1);
    std::vector<int> levels;
    int ticks_run = 0;
    while (screen_effect.effect_type && ticks_run < 1000) {
        frame();
        levels.push_back(screen_effect.level);
        ticks_run++;
    }
    EXPECT_EQ(levels[0], 8);
    EXPECT_EQ(levels[1], 16);
    EXPECT_EQ(levels[2], 20);
    // 600 phase units at 4 per tick, then 8 per tick down to the end.
    EXPECT_EQ(levels[149], 20);
    EXPECT_EQ(levels[150], 12);
    EXPECT_EQ(levels[151], 4);
    EXPECT_EQ(levels[152], 0);
    EXPECT_EQ(ticks_run, 153);
}

// The first bright column of row 300 in plane 1 (the scene is black left of
// x = 400 and white from there on).
static int edge_column()
{
    Surface *s = plane_surface(ONE);
    for (int x = 0; x < 800; x++)
        if ((read_surface_pixel(s, x, 300) & 0xFF) > 127)
            return x;
    return -1;
}

// A scene whose pixels tell where they came from: red the column's low
// byte, green its high bits, blue the row's low byte (32 bits per pixel).
static uint32_t scroll_scene(int x, int y)
{
    return (uint32_t)(x & 0xFF) << 16 | (uint32_t)(x >> 8) << 8 | (uint32_t)(y & 0xFF);
}

static void draw_scroll_scene()
{
    Surface *s = plane_surface(ONE);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            write_surface_pixel(s, x, y, scroll_scene(x, y));
}

// The half-and-half mix of two pixels, channel by channel (alpha 128).
static uint32_t mix_half(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= (((a >> shift & 0xFF) + (b >> shift & 0xFF)) / 2) << shift;
    return out;
}

// Scroll: the picture moved left and up by (ox, oy), the strip it leaves
// keeping the picture, then the picture moved right and down by (ox, oy) mixed
// in at half strength; ox = p3 - (p0 x ticks) mod p3, oy likewise. One repeat
// takes max(p3 / p0, p4 / p1) ticks.
TEST_F(ScreenEffects, ScrollMixesThePictureMovedBothWays)
{
    ASSERT_EQ(graphics_device.surface_format.bits_per_pixel, 32);
    const struct {
        int p0, p1, p3, p4;
        int cycle_ticks;
    } cases[] = {
        {10, 0, 100, 0, 10},
        {0, 3, 0, 30, 10},
        {20, 7, 100, 70, 10},
        {25, 10, 100, 60, 6},
    };
    const int xs[] = {0, 1, 99, 100, 101, 400, 699, 700, 799};
    const int ys[] = {0, 29, 30, 70, 300, 529, 530, 599};
    for (const auto &c : cases) {
        ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_SCROLL, 2, c.p0, c.p1, 0, c.p3, c.p4), 1);
        int frames = 0;
        while (screen_effect.effect_type && frames < 100) {
            int ticks = screen_effect.ticks;
            int ox = c.p0 ? c.p3 - c.p0 * ticks % c.p3 : 0;
            int oy = c.p1 ? c.p4 - c.p1 * ticks % c.p4 : 0;
            draw_scroll_scene();
            run_screen_effect(1);
            frames++;
            for (int y : ys)
                for (int x : xs) {
                    uint32_t want = x + ox < 800 && y + oy < 600 ? scroll_scene(x + ox, y + oy) : scroll_scene(x, y);
                    if (x >= ox && y >= oy)
                        want = mix_half(want, scroll_scene(x - ox, y - oy));
                    ASSERT_EQ(at(x, y) & 0xFFFFFF, want)
                        << "p0 " << c.p0 << " p1 " << c.p1 << " tick " << ticks << " at " << x << ", " << y;
                }
        }
        EXPECT_EQ(frames, 2 * c.cycle_ticks) << "p0 " << c.p0 << " p1 " << c.p1;
    }
}

// The first bright row of column x in plane 1.
static int edge_row(int x)
{
    Surface *s = plane_surface(ONE);
    for (int y = 0; y < 600; y++)
        if ((read_surface_pixel(s, x, y) & 0xFF) > 127)
            return y;
    return -1;
}

// The column wave bends columns, not rows: over a scene black above row 300
// and white from there on, each column's edge moves up or down with the sine
// of (phase + x) x 4 pi / 800 (twice across the screen), the phase running on
// by 4 a tick. It holds its amplitude for 800 phase units a repeat, then
// falls back by 8 a tick.
TEST_F(ScreenEffects, ColumnWaveMovesEachColumnAlongItsSine)
{
    Rect bottom = {0, 300, 800, 600};
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_COLUMN_WAVE, 1, 16, 0, 0, 0, 0), 1);
    std::vector<int> levels, edges_of_column_100;
    while (screen_effect.effect_type && levels.size() < 1000) {
        int phase = screen_effect.ticks;
        fill_plane(ONE, 0);
        fill_surface_rect(plane_surface(ONE), &bottom, colour_to_pixel(0x00FFFFFF));
        run_screen_effect(1);
        levels.push_back(screen_effect.level);
        edges_of_column_100.push_back(edge_row(100));
        if (levels.size() != 2 && levels.size() != 50)
            continue;
        // Amplitude 16: where the sine is 1 the column's top 16 rows are cut
        // and the rest stretched over 600 (the edge about 8 rows up), where
        // it is -1 its bottom 16, and where it is 0 the column stays.
        auto column_where = [&](int at) { return ((at - phase) % 400 + 400) % 400; };
        EXPECT_NEAR(edge_row(column_where(100)), 292, 1) << phase;
        EXPECT_NEAR(edge_row(column_where(300)), 308, 1) << phase;
        EXPECT_EQ(edge_row(column_where(0)), 300) << phase;
        EXPECT_EQ(edge_row(column_where(200)), 300) << phase;
        // The rows are not bent: row 299 stays black, row 320 white, at
        // both ends of every row.
        for (int y : {0, 299})
            EXPECT_EQ(at(column_where(0), y) & 0xFFFFFF, 0u) << y;
        EXPECT_EQ(at(column_where(0), 320) & 0xFFFFFF, 0xFFFFFFu);
    }
    EXPECT_EQ(levels[0], 8);
    EXPECT_EQ(levels[1], 16);
    EXPECT_EQ(levels[199], 16) << "800 phase units at 4 a tick";
    EXPECT_EQ(levels[200], 8);
    EXPECT_EQ(levels[201], 0);
    EXPECT_EQ(levels.size(), 202u);
    // At full amplitude column 100's edge goes through the whole sine as
    // the phase runs on.
    int lowest = 600, highest = 0;
    for (size_t i = 1; i < 200; i++) {
        lowest = std::min(lowest, edges_of_column_100[i]);
        highest = std::max(highest, edges_of_column_100[i]);
    }
    EXPECT_NEAR(lowest, 292, 1);
    EXPECT_NEAR(highest, 308, 1);
}

TEST_F(ScreenEffects, ShakeMovesByUpToFourPixelsTimesItsStrength)
{
    Rect right = {400, 0, 800, 600};
    for (int strength : {0, 2}) {
        start_screen_effect(SCREEN_EFFECT_SHAKE, 1, 0, 0, 0, strength, strength);
        std::vector<int> edges;
        while (screen_effect.effect_type) {
            fill_plane(ONE, 0);
            fill_surface_rect(plane_surface(ONE), &right, colour_to_pixel(0x00FFFFFF));
            run_screen_effect(1);
            edges.push_back(edge_column());
        }
        ASSERT_EQ(edges.size(), 12u);
        // Tick 1 takes the window (0, 0, 800 - d, 600 - d), tick 4 (d, d, 800,
        // 600), d = 4 (strength + 1): the edge moves by about d / 2.
        int d = 4 * (strength + 1);
        EXPECT_NEAR(edges[1], 400.0 * 800 / (800 - d), 1.0) << strength;
        EXPECT_NEAR(edges[4], (400.0 - d) * 800 / (800 - d), 1.0) << strength;
    }
}

TEST_F(ScreenEffects, LineJitterJoltsAndTheSingleJolt)
{
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_LINE_JITTER, 1, 4, 0, 0, 0, 0), 1);
    int marked = 0;
    for (int v : screen_effect.jolts)
        marked += v != 0;
    EXPECT_LE(marked, 4);
    EXPECT_GE(marked, 1);
    // One stretch of 256 / 4 ticks holds one jolt at most.
    for (int k = 0; k < 4; k++) {
        int in_stretch = 0;
        for (int i = 64 * k; i < 64 * k + 64; i++)
            in_stretch += screen_effect.jolts[i] != 0;
        EXPECT_LE(in_stretch, 1) << k;
    }
    int frames = 0;
    while (screen_effect.effect_type && frames < 300) {
        frame();
        frames++;
    }
    EXPECT_EQ(frames, 255);
    // A negative jolt count makes none (and does not hang).
    start_screen_effect(SCREEN_EFFECT_LINE_JITTER, 1, -3, 0, 0, 0, 0);
    for (int v : screen_effect.jolts)
        EXPECT_EQ(v, 0);
    // Count -2: one jolt, and the script waits for that frame.
    EXPECT_EQ(start_screen_effect(SCREEN_EFFECT_LINE_JITTER, -2, 0, 0, 0, 0, 0), 1);
    frame();
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
}

TEST_F(ScreenEffects, WindowJitterReturnsHomeAtTheEnd)
{
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_WINDOW_JITTER, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(message_window_state.visible, 0);
    int moved = 0;
    while (screen_effect.effect_type) {
        frame();
        int dx = config_values.values[CONFIG_MSG_POS_X], dy = config_values.values[CONFIG_MSG_POS_Y] - 400;
        EXPECT_TRUE(dx >= -16 && dx < 16 && dy >= -16 && dy < 16);
        moved += dx != 0 || dy != 0;
    }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_X], 0);
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_Y], 400);
    // The stop puts the window back home too.
    start_screen_effect(SCREEN_EFFECT_WINDOW_JITTER, -1, 0, 0, 0, 0, 0);
    frame();
    EXPECT_EQ(screen_effect_stoppable(), 0);
    stop_screen_effect();
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_Y], 400);
    EXPECT_EQ(message_state.full_redraw, 1);
}

TEST_F(ScreenEffects, TintPulseIsATriangleWave)
{
    start_tint_pulse(10, 200, 0, 0x000000FF);
    std::vector<int> alphas;
    for (int ms = 0; ms <= 1500; ms += 15) {
        alphas.push_back(tint_pulse.alpha);
        frame();
    }
    // After 34 frames (510 ms) the pulse has passed its top of 200.
    int top = 0;
    for (int a : alphas)
        top = a > top ? a : top;
    EXPECT_GE(top, 194);
    EXPECT_LE(top, 200);
    // A period of 0.6 s: the peak after 300 ms (20 ticks), 0 after 600 ms.
    reset_screen_effects();
    start_tint_pulse(6, 200, 0, 0x000000FF);
    for (int ticks : {8, 8, 4})
        run_screen_effect(ticks);
    EXPECT_EQ(tint_pulse.alpha, 200);
    for (int ticks : {8, 8, 4})
        run_screen_effect(ticks);
    EXPECT_EQ(tint_pulse.alpha, 0);
    run_screen_effect(5);  // 75 ms of 600: a quarter of the way up
    EXPECT_EQ(tint_pulse.alpha, 50);
    // The tint is drawn with the previous alpha over the picture.
    reset_screen_effects();
    start_tint_pulse(10, 200, 1, 0x000000FF);
    tint_pulse.alpha = 128;
    fill_plane(ONE, 0);
    run_screen_effect(1);
    EXPECT_EQ(at(0, 0), colour_to_pixel(0x0000007F));
    // While effects are skipped it does not start; the stop stops it.
    stop_tint_pulse();
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    start_tint_pulse(10, 200, 0, 0);
    EXPECT_EQ(tint_pulse.active, 0);
    update_tint_pulse(20, 100, 0, 0);
    EXPECT_EQ(tint_pulse.period_tenths, 10u);
}

TEST_F(ScreenEffects, ColouredWaveAddsTheColourThroughItsMask)
{
    ASSERT_EQ(create_mask_buffer(&coloured_wave_mask, 800, 600), 1);
    memset(coloured_wave_mask.bytes, 255, 800 * 600);
    ASSERT_EQ(start_screen_effect(SCREEN_EFFECT_COLOURED_WAVE, 1, 0, 0, 0, 0, 0), 1);
    fill_plane(ONE, 0);
    run_screen_effect(1);
    // Amplitudes 0: the colour plane added whole over black.
    EXPECT_EQ(at(400, 300), colour_to_pixel(0x00402000));
    int frames = 1;
    while (screen_effect.effect_type && frames < 400) {
        run_screen_effect(1);
        frames++;
    }
    EXPECT_EQ(frames, 151);
}

TEST_F(ScreenEffects, SavedRecordsKeepTheirLayout)
{
    start_screen_effect(SCREEN_EFFECT_LINE_JITTER, 5, 8, 1, 2, 3, 4);
    screen_effect.ticks = 17;
    uint8_t bytes[SCREEN_EFFECT_BYTES];
    write_screen_effect(&screen_effect, bytes);
    EXPECT_EQ(bytes[0], SCREEN_EFFECT_LINE_JITTER);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[8], 17);
    EXPECT_EQ(bytes[12], 8);
    EXPECT_EQ(bytes[20], 3);  // p3 before p4 and p2
    EXPECT_EQ(bytes[28], 2);
    ScreenEffect back{};
    ASSERT_EQ(read_screen_effect(bytes, &back), 1);
    EXPECT_EQ(memcmp(&back, &screen_effect, sizeof back), 0);
    bytes[0] = 12;
    EXPECT_EQ(read_screen_effect(bytes, &back), 0);

    TintPulse t = {1, 1, 200, 0, 77, 10, 0x00112233};
    uint8_t tb[TINT_PULSE_BYTES];
    write_tint_pulse(&t, tb);
    EXPECT_EQ(tb[8], 200);
    EXPECT_EQ(tb[9], 0);
    EXPECT_EQ(tb[24], 0x33);
    TintPulse tr{};
    read_tint_pulse(tb, &tr);
    EXPECT_EQ(tr.alpha, 77);
    EXPECT_EQ(tr.colour, 0x00112233u);
    EXPECT_EQ(tr.peak, 200);
}

}  // namespace
