// Weather: starting and switching types, the saved record, the ".fil"
// bitmap and its zoom, the occluded particle masks, and the types' motion
// and drawing over plane 1.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "scene/weather.h"
#include "script/transition.h"
#include "screens/save_files.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_support.h"

// Drives the weather code through the global weather_state: a case zeroes it, starts a type, often
// overwrites a particle or a last_spawn entry by hand, runs a draw or a mask build, then reads the
// fields, work bytes or plane 1 pixels back. WeatherStart needs only that state and the script
// variables, while WeatherDraw adds the planes, layers and archives that drawing uses. Time comes
// from two sources, the virtual clock for interval spawning and the tick count passed to
// draw_weather for motion, so a case must fix both. The remaining cases check plain functions and
// the fil command without a fixture.
class WeatherStart : public testing::Test {
protected:
    void SetUp() override
    {
        // The state, the script variables and the random sequence are process-wide, so each is put
        // back to a fixed start here; otherwise the result of one case would depend on which cases
        // ran before it.
        weather_state = WeatherState{};
        memset(script_vars, 0, sizeof script_vars);
        seed_random(7);
    }
    // Adds up the alive fields directly, which counts particles only because a live slot holds
    // exactly 1 and a free slot 0.
    static int alive(int depth)
    {
        int n = 0;
        for (const WeatherParticle &p : weather_state.particles[depth])
            n += p.alive;
        return n;
    }
};

// The third argument of start_weather asks for the pre-fill. Counts depend on type and level
// together: type 1 gives 17, 11 and 8 at level 0 but 11, 8 and 7 at level 1, and type 3 at level 3
// has that same second row, since levels above 0 share the dense row.
TEST_F(WeatherStart, SeedPreFillsEachDepthByLevelAndType)
{
    struct Case {
        int type, level;
        int counts[3];
    } cases[] = {
        {1, 0, {17, 11, 8}}, {1, 1, {11, 8, 7}}, {6, 0, {1, 9, 8}}, {14, 2, {1, 5, 8}}, {3, 3, {11, 8, 7}},
    };
    for (const Case &c : cases) {
        // Zeroed before each case because starting a type can keep the particles already there,
        // which would add to the counts.
        weather_state = WeatherState{};
        start_weather(c.type, c.level, 1);
        for (int d = 0; d < 3; d++)
            EXPECT_EQ(alive(d), c.counts[d]) << "type " << c.type << " level " << c.level << " depth " << d;
    }
    // Rain starts without phases; petals with shapes; everything in its range.
    weather_state = WeatherState{};
    start_weather(14, 0, 1);
    for (int d = 0; d < 3; d++)
        for (const WeatherParticle &p : weather_state.particles[d]) {
            // A free slot in the freshly zeroed state has x 0, which would fail the lower bound of
            // 400, so only live slots are checked.
            if (!p.alive)
                continue;
            EXPECT_GE(p.x, 400);
            EXPECT_LT(p.x, 1200);
            EXPECT_LT(p.variant, 6);
            EXPECT_LT(p.size, 3);
        }
}

// A y of 123 written into slot 0 of depth 0 serves as a marker: it survives when the particles are
// kept and would be lost by clearing or seeding again. The steps build on one another, each call
// starting from the type the previous one left, so their order matters.
TEST_F(WeatherStart, SwitchingKeepsOrClearsTheParticles)
{
    start_weather(3, 0, 1);
    EXPECT_EQ(alive(0), 17);
    // Set after the seed, so that a second seed on the next start would overwrite it and be
    // noticed, even though that start also passes 1 as its third argument.
    weather_state.particles[0][0].y = 123;
    start_weather(3, 1, 1);  // the same type: kept, the new level taken
    EXPECT_EQ(weather_state.particles[0][0].y, 123);
    EXPECT_EQ(weather_state.dense, 1);
    start_weather(5, 0, 0);  // 3 to 5: kept
    EXPECT_EQ(weather_state.particles[0][0].y, 123);
    start_weather(6, 0, 0);  // 5 to 6: cleared, no seed
    EXPECT_EQ(alive(0), 0);
    start_weather(2, 4, 1);
    // The level is split into two values: dense is 1 for levels above 0, and burst is the number
    // of particles born at a time. Level 4 gives dense 1 and burst 4, while level -5 below gives
    // dense 0 and burst 1.
    EXPECT_EQ(weather_state.dense, 1);
    EXPECT_EQ(weather_state.burst, 4);
    EXPECT_EQ(weather_state.active, 1);
    // Read before switching off, so the comparison holds whatever count the seed of type 2
    // produced.
    int before = alive(1);
    start_weather(0, 3, 0);  // off at once, the particles stay
    EXPECT_EQ(weather_state.active, 0);
    EXPECT_EQ(alive(1), before);
    start_weather(1, -5, 0);  // a level below 0 is the sparse row
    EXPECT_EQ(weather_state.dense, 0);
    EXPECT_EQ(weather_state.burst, 1);
}

// Every light owns three consecutive variables, its switch at +0, x at +1 and y at +2, so light 2
// has its position at VAR_LIGHTS + 7 and + 8. Starting type 10 copies the position into the
// particle slot of the same number at depth 0.
TEST_F(WeatherStart, LightsStartAtTheirVariables)
{
    write_script_var(VAR_LIGHTS + 1 + 3 * 2, 300);
    write_script_var(VAR_LIGHTS + 2 + 3 * 2, 250);
    start_weather(1, 0, 1);
    // For lights this entry is the position in their cycle, not a spawn time; 999 shows that the
    // start takes it back to 0 rather than keeping what type 1 left.
    weather_state.last_spawn[0] = 999;
    start_weather(10, 0, 0);
    EXPECT_EQ(alive(0), 0);
    EXPECT_EQ(weather_state.last_spawn[0], 0u);
    EXPECT_EQ(weather_state.particles[0][2].x, 300);
    EXPECT_EQ(weather_state.particles[0][2].y0, 250);
}

// One index step is 0.75 degrees, so 480 steps make a full turn, and the amplitudes are 8, 6 and 4
// for depths 0, 1 and 2. Results are cut toward zero: index 60 is 45 degrees, 8 x 0.707 = 5.66,
// giving 5. Index 40 is 30 degrees and must give exactly 4; a floating-point sine slightly under
// 0.5 would be cut to 3, and the same holds for the other half values.
TEST(WeatherSway, TablesFollowTheSineWithExactHalves)
{
    struct Case {
        int depth, index, value;
    } cases[] = {{0, 0, 0},   {0, 40, 4},   {0, 120, 8},  {0, 200, 4}, {0, 280, -4},
                 {0, 360, -8}, {0, 440, -4}, {1, 40, 3},   {2, 40, 2},  {2, 360, -4},
                 {0, 20, 2},  {0, 60, 5},   {0, 240, 0},  {1, 120, 6}};
    for (const Case &c : cases)
        EXPECT_EQ(weather_sway(c.depth, c.index), c.value) << c.depth << "/" << c.index;
}

// Pins the record's layout byte by byte, then checks that the reader undoes the writer and that a
// single field out of range refuses the whole record. The reader's limits depend on the type, so
// type 14 is stored here to bring the petal limits into play.
TEST(WeatherRecord, FieldsSitAtTheirOffsetsAndBadRecordsAreRefused)
{
    WeatherState *s = new WeatherState{};
    s->active = 1;
    s->type = 14;
    s->dense = 1;
    s->burst = 3;
    s->last_spawn[2] = 0xDEADBEEF;
    s->fil_width = 1000;
    strcpy(s->fil_name, "bg01");
    uint8_t fake[8];
    // Both pointers are made non-null so that zeros in their slots prove the writer leaves
    // addresses out, rather than copying values that were null anyway.
    s->fil_raw = s->fil_bits = fake;
    WeatherParticle &p = s->particles[1][5];
    // Shape 5, frame 14 and phase 239 are the largest values accepted, each one below a value
    // refused further down, so the successful read and the patched reads together fix the limits
    // from both sides.
    p = {5, 14, 1, 239, 2, 20, -300, 599, 7, -8};
    uint8_t out[WEATHER_RECORD_BYTES];
    write_weather_record(s, out);
    EXPECT_EQ(read_u32_le(out + 4), 14u);
    EXPECT_EQ(read_u32_le(out + 24), 0xDEADBEEFu);
    EXPECT_EQ(read_u32_le(out + 28), 1000u);
    EXPECT_EQ(read_u32_le(out + 40), 0u) << "pointer slots are 0";
    EXPECT_EQ(memcmp(out + 56, "bg01", 5), 0);
    // Particles begin at byte 72 with 44 bytes apiece and 70 to a depth, so slot 5 of depth 1 is
    // number 75 and begins at 72 + 3300 = 3372. Within it the shape is at 0, the phase at 12, x at
    // 24 and y0 at 36.
    const uint8_t *po = out + 72 + (70 + 5) * 44;
    EXPECT_EQ(read_u32_le(po + 0), 5u);
    EXPECT_EQ(read_u32_le(po + 12), 239u);
    EXPECT_EQ((int32_t)read_u32_le(po + 24), -300);
    EXPECT_EQ((int32_t)read_u32_le(po + 36), -8);

    WeatherState *back = new WeatherState{};
    ASSERT_EQ(read_weather_record(out, sizeof out, back), 1);
    EXPECT_EQ(back->particles[1][5].y, 599);
    EXPECT_EQ(back->last_spawn[2], 0xDEADBEEFu);
    EXPECT_STREQ(back->fil_name, "bg01");
    EXPECT_EQ(back->fil_bits, nullptr);
    EXPECT_EQ(back->fil_width, 0u) << "the size comes back with the bitmap's reload";

    // Each patch replaces one 32-bit word in a fresh copy of the good record. The particle patches
    // go to slot 3 of depth 0, at 72 + 132 = 204, which is not alive, so the ranges are enforced
    // for free slots as well.
    struct Patch {
        const char *what;
        size_t offset;
        uint32_t value;
    } patches[] = {
        {"active 2", 0, 2},
        {"type 256", 4, 256},
        {"spawn row 2", 8, 2},
        {"burst 128", 12, 128},
        {"petal shape 6", 72 + 44 * 3 + 0, 6},
        {"petal frame 15", 72 + 44 * 3 + 4, 15},
        {"phase 240", 72 + 44 * 3 + 12, 240},
        {"phase -1", 72 + 44 * 3 + 12, 0xFFFFFFFFu},
        {"x beyond 2^20", 72 + 44 * 3 + 24, (1u << 20) + 1},
        {"y far below", 72 + 44 * 3 + 28, 0x80000000u},
    };
    for (const Patch &q : patches) {
        uint8_t bad[WEATHER_RECORD_BYTES];
        // Copied anew for every patch; otherwise a refusal could come from a value patched in
        // earlier.
        memcpy(bad, out, sizeof bad);
        write_u32_le(bad + q.offset, q.value);
        EXPECT_EQ(read_weather_record(bad, sizeof bad, back), 0) << q.what;
    }
    uint8_t bad[WEATHER_RECORD_BYTES];
    memcpy(bad, out, sizeof bad);
    // The name field has 13 bytes, 56 to 68, so filling them all leaves no terminating zero and a
    // string read would run past the field.
    memset(bad + 56, 'a', 13);
    EXPECT_EQ(read_weather_record(bad, sizeof bad, back), 0) << "name without its terminator";
    // Five bytes include the terminator, so this name ends properly and is refused for its path
    // characters alone.
    memcpy(bad + 56, "../x\0", 5);
    EXPECT_EQ(read_weather_record(bad, sizeof bad, back), 0) << "name with a path";
    EXPECT_EQ(read_weather_record(out, sizeof out - 1, back), 0) << "short";
    // All zeros means weather off and an empty name, which must be accepted as a valid state.
    uint8_t zeros[WEATHER_RECORD_BYTES] = {};
    EXPECT_EQ(read_weather_record(zeros, sizeof zeros, back), 1) << "the record of a game without weather";
    delete s;
    delete back;
}

TEST(WeatherZoom, ScreenBitsFollowTheTransformSource)
{
    // A 16 x 4 bitmap with column 5 set, zoomed from source (4, 0, 12, 4):
    // screen x maps to 4 + x x 8 / 800, so column 5 covers x 100..199.
    uint8_t bits[2 * 4] = {};
    for (int y = 0; y < 4; y++)
        bits[y * 2] = 0x04;  // bit 5 of the first byte
    // Prefilled with 0xAA, a mix of set and clear bits, so a byte the zoom failed to write would
    // show up as a wrong pixel.
    std::vector<uint8_t> zoomed(WEATHER_ZOOMED_BYTES, 0xAA);
    Rect r = {4, 0, 12, 4};
    zoom_weather_mask(&r, bits, zoomed.data(), 2, 16, 4);
    // Reads one screen pixel: 800 pixels pack into 100 bytes a row with the leftmost in bit 7, so
    // x 100 is byte 12, shifted right by 3.
    auto at = [&](int x, int y) { return (zoomed[(size_t)y * 100 + x / 8] >> (7 - (x & 7))) & 1; };
    EXPECT_EQ(at(99, 0), 0);
    EXPECT_EQ(at(100, 0), 1);
    EXPECT_EQ(at(199, 599), 1);
    EXPECT_EQ(at(200, 300), 0);
    // A source beyond the bitmap reads as clear.
    Rect outside = {10, 2, 30, 10};
    zoom_weather_mask(&outside, bits, zoomed.data(), 2, 16, 4);
    for (int x = 0; x < 800; x += 37)
        EXPECT_EQ(at(x, 599), 0);
}

// The particle masks and the drawing, on a device.
class WeatherDraw : public EffectsTest {
protected:
    // The base fixture comes first, and the layers are then cleared and given an unscrolled,
    // unzoomed background: source and destination of layer 0 are equal, so screen and bitmap
    // coordinates coincide unless a case changes them.
    void SetUp() override
    {
        EffectsTest::SetUp();
        weather_state = WeatherState{};
        reset_transition_state(); // a game run before may have left one running
        memset(script_vars, 0, sizeof script_vars);
        memset(layers, 0, sizeof layers);
        layers[0].src = {0, 0, 800, 600};
        layers[0].dst = {0, 0, 800, 600};
    }
    // Releases the mask buffers before the base fixture is torn down. The next SetUp overwrites
    // the layers with zeros, so a sprite mask still held at that point would lose its only
    // pointer.
    void TearDown() override
    {
        free_weather_mask();
        free_weather_masks();
        for (int L = 0; L < LAYER_COUNT; L++)
            free_mask_buffer(&layers[L].mask);
        EffectsTest::TearDown();
    }
    // A picture plane of one colour with a full mask and its work buffer.
    static void make_picture(int picture, int w, int h, uint32_t rgb)
    {
        WeatherPicture &p = weather_pictures[picture];
        ASSERT_EQ(create_plane(p.plane, w, h), 1);
        fill_plane_rgb(p.plane, rgb);
        // These two pictures stop with their plane alone; the other kinds also get a mask, plus a
        // work buffer of the same size into which build_particle_mask writes.
        if (picture == WEATHER_PICTURE_RAIN2 || picture == WEATHER_PICTURE_LIGHT)
            return;
        ASSERT_EQ(create_mask_buffer(&p.mask, w, h), 1);
        memset(p.mask.bytes, 255, (size_t)w * h);
        ASSERT_EQ(create_mask_buffer(&p.work, w, h), 1);
    }
    // A visible sprite of full mask over dst.
    static void make_sprite(int n, Rect dst)
    {
        Layer &l = layers[n + 1];
        l.visible = 1;
        l.dst = dst;
        l.src = {0, 0, dst.right - dst.left, dst.bottom - dst.top};
        ASSERT_EQ(create_mask_buffer(&l.mask, l.src.right, l.src.bottom), 1);
        memset(l.mask.bytes, 255, (size_t)l.src.right * l.src.bottom);
    }
};

// The work buffer keeps the picture's row length of 172, so byte y x 172 + x is pixel (x, y) of
// the cell, counted from its destination corner. With the cell at (96, 96) and the sprite starting
// at 100, pixel (2, 2) lies outside the sprite and (6, 6) inside. Each build starts again from the
// picture's mask, so results do not add up between calls.
TEST_F(WeatherDraw, ParticleMaskClipsAndHidesBehindSpritesByDepth)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    WeatherPicture &snow = weather_pictures[WEATHER_PICTURE_SNOW];
    make_sprite(0, {100, 100, 110, 110});
    ParticleCell cell;
    // A cell half over the sprite: depth 1 is hidden there, depth 0 is not.
    ASSERT_EQ(build_particle_mask({14, 14}, {0, 0}, {96, 96}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0,
                                  &cell),
              1);
    EXPECT_EQ(snow.work.bytes[2 * 172 + 2], 255);                  // (98, 98): in front of nothing
    EXPECT_EQ(snow.work.bytes[6 * 172 + 6], (255 - 255) * 255 >> 8); // (102, 102): behind the sprite
    ASSERT_EQ(build_particle_mask({14, 14}, {0, 0}, {96, 96}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 0, 0,
                                  &cell),
              1);
    EXPECT_EQ(snow.work.bytes[6 * 172 + 6], 255) << "depth 0 passes in front without a bitmap";
    // Clipped at the left and top edges: the source moves with the cut.
    ASSERT_EQ(build_particle_mask({14, 14}, {14, 0}, {-4, -6}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 0, 0,
                                  &cell),
              1);
    // The offsets are the amounts cut off: starting at x -4 loses 4 of 14 columns and leaves 10,
    // and starting at y -6 loses 6 of 14 rows and leaves 8.
    EXPECT_EQ(cell.dx, 4);
    EXPECT_EQ(cell.dy, 6);
    EXPECT_EQ(cell.width, 10);
    EXPECT_EQ(cell.height, 8);
    // The area covers x 0 to 799, so a cell starting at 800 has no column left; the 0 returned
    // tells the caller there is nothing to draw.
    EXPECT_EQ(build_particle_mask({14, 14}, {0, 0}, {800, 10}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 0, 0,
                                  &cell),
              0)
        << "right of the area";
    // A bitmap clears its set pixels, and with it even depth 0 is hidden by sprites.
    uint8_t bits[100 * 600] = {};
    // Sets the single pixel (97, 97): byte 97 x 100 + 12 = 9712 with 0x80 shifted right by 1,
    // 0x40. It is pixel (1, 1) of a cell at (96, 96).
    bits[97 * 100 + 97 / 8] = 0x80 >> (97 & 7);
    ASSERT_EQ(build_particle_mask({14, 14}, {0, 0}, {96, 96}, bits, 800, 600, 100, &snow.work, &snow.mask, 0, 1,
                                  &cell),
              1);
    EXPECT_EQ(snow.work.bytes[1 * 172 + 1], 0) << "(97, 97) is set in the bitmap";
    EXPECT_EQ(snow.work.bytes[1 * 172 + 2], 255);
    EXPECT_EQ(snow.work.bytes[6 * 172 + 6], 0) << "the sprite hides depth 0 too";
}

// Parts image 2 belongs to sprite 2, which is layer 3, and its position is relative to that
// sprite: 300 + 20 and 300 + 10 put its 4 x 4 mask at x 320 to 323 and y 310 to 313. With the cell
// at (315, 305), pixel (5, 5) is its first covered pixel, (4, 5) lies just left of it and (9, 9)
// just past its far corner.
TEST_F(WeatherDraw, APartsImageHidesParticlesAtItsSpritesOrigin)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    WeatherPicture &snow = weather_pictures[WEATHER_PICTURE_SNOW];
    make_sprite(2, {300, 300, 301, 301});
    memset(layers[3].mask.bytes, 0, 1);  // the sprite itself hides nothing
    PartsImage &p = parts_images[2];
    p.shown = 1;
    p.x = 20;
    p.y = 10;
    ASSERT_EQ(create_mask_buffer(&p.mask, 4, 4), 1);
    memset(p.mask.bytes, 128, 16);
    ParticleCell cell;
    ASSERT_EQ(build_particle_mask({14, 14}, {0, 0}, {315, 305}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0,
                                  &cell),
              1);
    // Half cover gives (255 - 128) x 255 >> 8 = 126: the occluder's inverse is multiplied with the
    // mask value, not subtracted from it.
    EXPECT_EQ(snow.work.bytes[5 * 172 + 5], (255 - 128) * 255 >> 8) << "(320, 310) under the parts image";
    EXPECT_EQ(snow.work.bytes[5 * 172 + 4], 255);
    EXPECT_EQ(snow.work.bytes[9 * 172 + 9], 255) << "(324, 314) past it";
    layers[3].visible = 0;
    build_particle_mask({14, 14}, {0, 0}, {315, 305}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0, &cell);
    EXPECT_EQ(snow.work.bytes[5 * 172 + 5], 255) << "only while its sprite is visible";
    // The fixture releases only the layers' masks, so this one is freed here, and before the slot
    // is reset, since the reset drops the pointer.
    free_mask_buffer(&p.mask);
    p = PartsImage{};
}

// A sprite's mask s is first scaled by its fade to s', and s' then hides the particle by (255 -
// s') x o >> 8. The fade level f is the elapsed time x 255 / move_fade_ms and runs past 255.
// Multiplying by 255 and shifting by 8 loses one step, so even a sprite that hides nothing turns
// 255 into 254.
TEST_F(WeatherDraw, AFadingSpriteHidesByItsFadeAndTheInsetPanelHidesToo)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    WeatherPicture &snow = weather_pictures[WEATHER_PICTURE_SNOW];
    make_sprite(0, {100, 100, 120, 120});
    Layer &l = layers[1];
    l.move_on = 1;
    l.move_fade = 1;  // fading in
    l.move_fade_ms = 1000;
    l.move_delay = 0;
    layer_move_timer = MotionTimer{};
    layer_move_timer.running = 1;
    // Starting from the current clock makes the elapsed time equal to the advances below, whatever
    // time earlier cases have used up.
    layer_move_timer.start_ms = get_clock_ms();
    ParticleCell cell;
    // Rebuilds the mask at every call and returns its first byte, which lies on the sprite's top
    // left corner because the cell starts at the same (100, 100).
    auto at_sprite = [&]() {
        build_particle_mask({14, 14}, {0, 0}, {100, 100}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0, &cell);
        return snow.work.bytes[0];
    };
    advance_virtual_clock(500);
    EXPECT_EQ(at_sprite(), 255 * 255 >> 8) << "mode 1: s' = 0 while its fade runs";
    advance_virtual_clock(1000);  // f = 382: n = 127
    // At 1500 ms, f is 1500 x 255 / 1000 = 382 and n = 382 - 255 = 127, so fading in starts only
    // after the first full duration. Then s' = 255 x 127 >> 8 = 126 and the result is 129 x 255 >>
    // 8 = 128.
    EXPECT_EQ(at_sprite(), (255 - (255 * 127 >> 8)) * 255 >> 8);
    l.move_fade = -1;  // fading out: s (255 - n) with n = f = 255
    // The clock is not moved for this mode or the next, so both see 1500 ms, with f held at 255.
    EXPECT_EQ(at_sprite(), (255 - (255 * 0 >> 8)) * 255 >> 8);
    l.move_fade = 2;
    EXPECT_EQ(at_sprite(), (255 - 255) * 255 >> 8) << "other modes: s x n with n = 255";
    // Stops the fade and hides the sprite, leaving the panel as the only occluder for the rest of
    // the case.
    layer_move_timer = MotionTimer{};
    l.visible = 0;

    // The panel without a mask clears what lies under its window.
    inset_panel = InsetPanel{};
    inset_panel.panel_shown = 1;
    inset_panel.panel_dst = {200, 200, 210, 210};
    inset_panel.panel_src = {50, 50, 60, 60};
    build_particle_mask({14, 14}, {0, 0}, {195, 195}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0, &cell);
    EXPECT_EQ(snow.work.bytes[4 * 172 + 4], 255);
    EXPECT_EQ(snow.work.bytes[5 * 172 + 5], 0);
    // With a mask, addressed from its source corner: (255 - m) x o >> 8 for every byte.
    ASSERT_EQ(create_mask_buffer(&inset_panel.panel_mask, 100, 100), 1);
    // The panel's window corner (200, 200) shows source (50, 50), so this byte covers cell pixel
    // (5, 5) and gives 55 x 255 >> 8 = 54. Its right neighbour has mask 0 yet drops to 254, since
    // the formula is applied under the whole window.
    inset_panel.panel_mask.bytes[50 * 100 + 50] = 200;
    build_particle_mask({14, 14}, {0, 0}, {195, 195}, nullptr, 800, 600, 0, &snow.work, &snow.mask, 1, 0, &cell);
    EXPECT_EQ(snow.work.bytes[5 * 172 + 5], (255 - 200) * 255 >> 8);
    EXPECT_EQ(snow.work.bytes[5 * 172 + 6], 255 * 255 >> 8);
    free_mask_buffer(&inset_panel.panel_mask);
    // The panel is global and the fixture does not reset it, so a panel left shown would hide
    // particles in later cases.
    inset_panel = InsetPanel{};
}

// A set bit in the loaded bitmap must hide the same spot of the background wherever that is
// scrolled to. The bitmap has columns 300 to 309 set and 1000 / 8 = 125 bytes a row.
TEST_F(WeatherDraw, ScrolledBackgroundKeepsItsBitmapOccludersInPlace)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    WeatherPicture &snow = weather_pictures[WEATHER_PICTURE_SNOW];
    make_effects_game("game", {{"CHIP.ARC",
                                {{"bg01.fil", make_fil_file(1000, 600, [](int x, int) { return x >= 300 && x < 310; })},
                                 {"bg01.gux", make_container({{4, 4, [](int, int) { return 0u; }}}, 0)}}}});
    ASSERT_EQ(load_weather_mask("bg01", "CHIP.ARC"), 1);
    EXPECT_EQ(weather_state.fil_width, 1000u);
    EXPECT_EQ(weather_state.fil_row_bytes, 125u);
    EXPECT_STREQ(weather_state.fil_name, "bg01");
    // The background scrolled 200 to the right: bitmap column 300 is screen x 100.
    layers[0].src = {200, 0, 1000, 600};
    ParticleCell cell;
    // The position includes the scroll of 200, so cell column 4 is bitmap column 300 and column 3
    // is the last clear one before it.
    Point dst = {96 + 200, 50};
    ASSERT_EQ(build_particle_mask({14, 14}, {0, 0}, dst, weather_state.fil_bits, 1000, 600, 125, &snow.work,
                                  &snow.mask, 0, 0, &cell),
              1);
    EXPECT_EQ(snow.work.bytes[0 * 172 + 3], 255);  // screen x 99
    EXPECT_EQ(snow.work.bytes[0 * 172 + 4], 0);    // screen x 100, bitmap column 300
    // Freed: no bitmap, no name.
    free_weather_mask();
    EXPECT_EQ(weather_state.fil_bits, nullptr);
    EXPECT_EQ(weather_state.fil_name[0], 0);
}

// The file starts with three 32-bit words, the width, the height and the packed size, so patches
// at 0 and 4 change the dimensions and a file of 6 bytes ends inside the header. The name of 13
// letters leaves no room for a terminator in the name field, and "../good" is a path.
TEST_F(WeatherDraw, BrokenFilFilesLeaveNoBitmap)
{
    std::string good = make_fil_file(16, 4, [](int x, int) { return x == 1; });
    std::string huge = good;
    write_u32_le(reinterpret_cast<uint8_t *>(&huge[0]), 100000);
    std::string truncated = good.substr(0, good.size() - 2);
    std::string zero = good;
    write_u32_le(reinterpret_cast<uint8_t *>(&zero[4]), 0);
    make_effects_game("game", {{"CHIP.ARC",
                                {{"good.fil", good},
                                 {"huge.fil", huge},
                                 {"short.fil", truncated},
                                 {"zero.fil", zero},
                                 {"head.fil", good.substr(0, 6)}}}});
    for (const char *name : {"huge", "short", "zero", "head", "missing", "../good", "averylongname"}) {
        // A good bitmap is loaded before every failure, so the null pointer and empty name
        // afterwards prove that a failed load drops the previous bitmap instead of keeping it.
        ASSERT_EQ(load_weather_mask("good", "CHIP.ARC"), 1);
        EXPECT_EQ(load_weather_mask(name, "CHIP.ARC"), 0) << name;
        EXPECT_EQ(weather_state.fil_raw, nullptr) << name;
        EXPECT_EQ(weather_state.fil_name[0], 0) << name;
    }
}

// A ".fil" file from the background's archive: its rows decoded into the
// 8-aligned bitmap its width and height give. A stream that decodes to more
// than that is refused; one that falls short leaves the rest of the bitmap
// clear.
TEST_F(WeatherDraw, FilFilesDecodeIntoTheBitmapTheirSizeGives)
{
    auto set = [](int x, int y) { return (x + 3 * y) % 5 == 0; };
    std::string fil = make_fil_file(10, 3, set);
    std::string longer = fil, shorter = fil;
    // Only the stated height changes; the packed rows stay 3. A height of 2 allows 4 bytes where 6
    // are decoded, and a height of 4 allows 8, so bytes 6 and 7, the fourth row, are the ones no
    // data reaches.
    write_u32_le(reinterpret_cast<uint8_t *>(&longer[4]), 2);
    write_u32_le(reinterpret_cast<uint8_t *>(&shorter[4]), 4);
    make_effects_game("game", {{"CHIP.ARC", {{"bg.fil", fil}, {"longer.fil", longer}, {"shorter.fil", shorter}}}});
    ASSERT_EQ(load_weather_mask("bg", "CHIP.ARC"), 1);
    EXPECT_EQ(weather_state.fil_width, 10u);
    EXPECT_EQ(weather_state.fil_height, 3u);
    EXPECT_EQ(weather_state.fil_row_bytes, 2u);
    EXPECT_EQ((uintptr_t)weather_state.fil_bits % 8, 0u);
    // Checks all 16 bits of each two-byte row, so the six padding columns past width 10 must be
    // clear too.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(weather_state.fil_bits[y * 2 + x / 8] >> (7 - x % 8) & 1, x < 10 && set(x, y)) << x << "," << y;
    EXPECT_EQ(load_weather_mask("longer", "CHIP.ARC"), 0);
    EXPECT_EQ(weather_state.fil_raw, nullptr);
    ASSERT_EQ(load_weather_mask("shorter", "CHIP.ARC"), 1);
    EXPECT_EQ(weather_state.fil_height, 4u);
    EXPECT_EQ(weather_state.fil_bits[6], 0);
    EXPECT_EQ(weather_state.fil_bits[7], 0);
}

// The source rectangle decides whether there is work to do: a second call with the same rectangle
// must keep the buffer it finds, seen by its unchanged address.
TEST_F(WeatherDraw, ZoomedBackgroundBuildsTheZoomedBitmapOnce)
{
    make_effects_game("game", {{"CHIP.ARC", {{"z.fil", make_fil_file(800, 600, [](int x, int) { return x < 8; })}}}});
    ASSERT_EQ(load_weather_mask("z", "CHIP.ARC"), 1);
    Rect src = {0, 0, 400, 300};  // a zoom of 2: bitmap columns 0..7 become 0..15
    rebuild_zoomed_weather_mask(&src);
    ASSERT_NE(weather_state.zoomed_bits, nullptr);
    uint8_t *first = weather_state.zoomed_raw;
    EXPECT_EQ(weather_state.zoomed_bits[0], 0xFF);
    EXPECT_EQ(weather_state.zoomed_bits[1], 0xFF);
    EXPECT_EQ(weather_state.zoomed_bits[2], 0x00);
    rebuild_zoomed_weather_mask(&src);
    EXPECT_EQ(weather_state.zoomed_raw, first);
}

TEST_F(WeatherDraw, RainDropsMoveBySpeedTimesTicksAndSpawnByTheirInterval)
{
    make_picture(WEATHER_PICTURE_RAIN, 4, 298, 0xFFFFFF);
    make_picture(WEATHER_PICTURE_RAIN2, 4, 298, 0x0000FF);
    start_weather(2, 0, 0);
    // Marks every depth as having just spawned; the clock stands still during the draws, so no new
    // drop can mix with the one placed by hand.
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
    // Depth 2, size 4, 8 ticks: (80 + 4) x 8 = 672.
    weather_state.particles[2][0] = {0, 0, 1, 0, 4, 0, 400, -100, 0, 0};
    draw_weather(8);
    EXPECT_EQ(weather_state.particles[2][0].y, 572);
    // At y 572 the drop is still on the screen; one more tick adds 84 and gives 656, beyond the
    // last row, which frees the slot.
    EXPECT_EQ(weather_state.particles[2][0].alive, 1);
    draw_weather(1);
    EXPECT_EQ(weather_state.particles[2][0].alive, 0) << "past row 599";
    // Variable 989 = 500 lengthens 24 ms to 36 for depth 0.
    write_script_var(VAR_RAIN_INTERVAL, 500);
    weather_state = WeatherState{};
    start_weather(2, 0, 0);
    uint32_t t0 = get_clock_ms();
    for (uint32_t &t : weather_state.last_spawn)
        t = t0;
    advance_virtual_clock(36);
    draw_weather(1);
    EXPECT_EQ(weather_state.last_spawn[0], t0) << "36 is not past 36";
    advance_virtual_clock(1);
    draw_weather(1);
    EXPECT_EQ(weather_state.last_spawn[0], t0 + 37);
    EXPECT_EQ(weather_state.particles[0][0].alive, 1);
    // Level 3 bursts three drops into the next free slots.
    weather_state = WeatherState{};
    start_weather(2, 3, 0);
    advance_virtual_clock(1000);
    // Zero makes every depth overdue after the advance. Nothing was seeded, so the live drops at
    // depth 1 come from this one draw, and a single spawn yields burst drops, 3 at level 3.
    weather_state.last_spawn[0] = weather_state.last_spawn[1] = weather_state.last_spawn[2] = 0;
    draw_weather(1);
    int n = 0;
    for (const WeatherParticle &p : weather_state.particles[1])
        n += p.alive;
    EXPECT_EQ(n, 3);
}

// Checks the drawn position against the stored one: the sway is worked out for drawing, halved
// from 7 to 3, so a flake at x 200 covers x 203 to 216 and, after falling, y 100 to 113. The four
// pixels read lie just outside and just inside those edges.
TEST_F(WeatherDraw, SnowFlakeDrawsAtHalfItsSwayFromTheCellSetOfTheSwaysParity)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0x000000);
    // Cells (0, 0) and (56, 0) in two colours to tell the sets apart.
    Surface *s = plane_surface(weather_pictures[WEATHER_PICTURE_SNOW].plane);
    Rect second = {56, 0, 70, 14};
    fill_surface_rect(s, &second, 0x00FF0000);
    Rect first = {0, 0, 14, 14};
    fill_surface_rect(s, &first, 0x000000FF);
    start_weather(1, 0, 0);
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
    // Depth 0, size 0, 1 tick: y goes 98 -> 100; sway index 0 + 100 = 100:
    // trunc(8 sin 75 degrees) = 7, odd: drawn 3 right, from the second set.
    weather_state.particles[0][0] = {0, 0, 1, 0, 0, 0, 200, 98, 0, 0};
    ASSERT_EQ(weather_sway(0, 100), 7);
    fill_plane_rgb(1, 0x000000);
    ASSERT_EQ(draw_weather(1), 1);
    EXPECT_EQ(frame_pixel(202, 105), 0x000000u);
    EXPECT_EQ(frame_pixel(203, 105), 0xFF0000u);
    EXPECT_EQ(frame_pixel(216, 113), 0xFF0000u);
    EXPECT_EQ(frame_pixel(217, 105), 0x000000u);
}

// The fixture has reset the transition state, so both draws happen outside a transition. There the
// value 2 suppresses drawing although the type is active, and 0 lets it appear again.
TEST_F(WeatherDraw, VariableNineEightySevenTwoHidesWeatherOutsideTransitions)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    start_weather(3, 0, 0);
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
    weather_state.particles[0][0] = {0, 0, 1, 0, 0, 0, 300, 100, 0, 0};
    write_script_var(VAR_WEATHER_FADE, 2);
    fill_plane_rgb(1, 0x000000);
    draw_weather(1);
    EXPECT_EQ(frame_pixel(310, 115), 0x000000u);
    write_script_var(VAR_WEATHER_FADE, 0);
    draw_weather(1);
    EXPECT_EQ(frame_pixel(310, 125), 0xFFFFFFu) << "additive white over black";
}

TEST_F(WeatherDraw, DuringATransitionWeatherFadesWithItsStep)
{
    make_picture(WEATHER_PICTURE_SNOW, 172, 116, 0xFFFFFF);
    start_weather(3, 0, 0);
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
    reset_transition_state();
    transition_state.active = 1;
    transition_state.type = 1;
    int count = transition_step_count(1);
    ASSERT_GT(count, 1);
    transition_state.step = count / 2;
    // The transition's progress is scaled to 0..255 and cut to a whole number; with 32 steps, for
    // example, step 16 gives 127. Value 1 of the variable uses this alpha and value 2 uses 255
    // minus it.
    int alpha = (int)((double)(count / 2) / count * 255);
    struct Case {
        int variable;
        int expected;  // the flake's white over black, masked (not additive)
    } cases[] = {{1, alpha * 255 >> 8}, {2, (255 - alpha) * 255 >> 8}};
    for (const Case &c : cases) {
        write_script_var(VAR_WEATHER_FADE, c.variable);
        // Placed again for each value because the draw moves the flake, and the pixel read below
        // must fall on it both times.
        weather_state.particles[0][0] = {0, 0, 1, 0, 0, 0, 300, 100, 0, 0};
        fill_plane_rgb(1, 0x000000);
        draw_weather(1);
        // Mask m over black: white x (m + 1) / 256.
        int v = (int)(frame_pixel(314, 120) & 0xFF);
        EXPECT_NEAR(v, c.expected, 2) << "variable 987 = " << c.variable;
    }
    reset_transition_state();
}

// A tick counts as 15 ms here, and last_spawn[0] holds a running sum of them rather than a clock
// time, so the virtual clock plays no part. 27 ticks make 405 and 28 make 420, the first sum past
// 415. The size field serves as the flare's age in ticks.
TEST_F(WeatherDraw, SunFlaresSpawnEvery28TicksAndLive512)
{
    make_picture(WEATHER_PICTURE_SUN, 408, 484, 0x808080);
    start_weather(9, 0, 0);
    draw_weather(8);  // 120
    draw_weather(8);  // 240
    draw_weather(8);  // 360
    EXPECT_EQ(weather_state.particles[0][0].alive, 0);
    draw_weather(4);  // 420: past 415 -> spawned, the sum restarts
    EXPECT_EQ(weather_state.particles[0][0].alive, 1);
    EXPECT_EQ(weather_state.last_spawn[0], 0u);
    EXPECT_EQ(weather_state.particles[0][0].size, 4) << "aged in the frame it was born";
    // 63 draws of 8 ticks add 504 to the age of 4, giving 508; the last 4 reach 512, where the
    // slot is freed.
    for (int i = 0; i < 63; i++)
        draw_weather(8);
    EXPECT_EQ(weather_state.particles[0][0].alive, 1);  // 508
    draw_weather(4);
    EXPECT_EQ(weather_state.particles[0][0].alive, 0);  // 512
}

// Lights are switched by their own variable at drawing time and ignore the alive field. Their
// shared cycle in last_spawn[0] advances 15 per tick and wraps at 2000.
TEST_F(WeatherDraw, LightsCircleOnTheirPathsWhenSwitchedOn)
{
    make_picture(WEATHER_PICTURE_LIGHT, 128, 128, 0xFFFFFF);
    write_script_var(VAR_LIGHTS + 1, 400);
    write_script_var(VAR_LIGHTS + 2, 300);
    start_weather(10, 0, 0);
    fill_plane_rgb(1, 0x000000);
    draw_weather(1);
    EXPECT_EQ(frame_pixel(400 + 5, 300 + 60), 0x000000u) << "light 0 is off";
    write_script_var(VAR_LIGHTS, 1);
    // 1000 tick-ms into the cycle: full alpha, u = 0.5, direction 0: angle
    // 360 - 180 = 180 degrees: (x0 + 0, y0 - 50).
    weather_state.last_spawn[0] = 985;
    draw_weather(1);
    EXPECT_EQ(frame_pixel(401, 251), 0xFEFEFEu) << "additive at alpha 255: 255 x 255 / 256";
    // Dark at 399 and lit at 401 shows that the picture's left edge, not its centre, is placed at
    // x 400.
    EXPECT_EQ(frame_pixel(399, 251), 0x000000u);
    // The cycle's end moves the path on.
    weather_state.last_spawn[0] = 1990;
    // 1990 + 15 = 2005 wraps to 5, keeping the remainder. The new path position is chosen within
    // 100 pixels of x0, which stays at the variable's value so that the light cannot wander off
    // over many cycles.
    draw_weather(1);
    EXPECT_EQ(weather_state.last_spawn[0], 5u);
    EXPECT_EQ(weather_state.particles[0][0].x0, 400);
    EXPECT_GE(weather_state.particles[0][0].x, 300);
    EXPECT_LT(weather_state.particles[0][0].x, 500);
}

// The counter adds up the pixels fallen: 18 + 4 = 22 exceeds 20, so it keeps the remainder 2 and
// the frame advances by one. The sideways shift comes with that frame change: 62 / 3 / 3 = 6 in
// whole numbers, so x becomes 494.
TEST_F(WeatherDraw, PetalsTurnTheirFrameEveryTwentyOnePixelsAndDrift)
{
    make_picture(WEATHER_PICTURE_PETAL_S, 106, 270, 0xFFFFFF);
    start_weather(16, 0, 0);
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
    // Depth 2 (speed 1), shape 1, frame 0, size 0: 4 ticks fall 4 pixels.
    weather_state.particles[2][0] = {1, 0, 1, 0, 0, 18, 500, 100, 0, 0};
    draw_weather(4);
    WeatherParticle &p = weather_state.particles[2][0];
    EXPECT_EQ(p.counter, 22 % 20);
    EXPECT_EQ(p.frame, 1);
    EXPECT_EQ(p.x, 500 - 62 / 3 / 3);  // offset of shape 1 frame 1 over (depth + 1) x 3
    EXPECT_EQ(p.y, 104);
    // One more pixel takes y to 600, past the last row, and the slot is freed.
    p.y = 599;
    draw_weather(1);
    EXPECT_EQ(p.alive, 0);
}

// The return value reports whether weather is active, not whether something was painted: it is 0
// in the fresh state and 1 for type 17.
TEST_F(WeatherDraw, NothingIsDrawnWhileOff)
{
    EXPECT_EQ(draw_weather(1), 0);
    start_weather(17, 0, 0);  // a type without drawing
    EXPECT_EQ(draw_weather(1), 1);
}

// The bits the engine's reader gives for a ".fil" file; empty when it refuses it.
static std::vector<uint8_t> read_fil_bits(const std::string &file, uint32_t width, uint32_t height)
{
    // Filled with 0xEE so that padding bits the reader failed to clear would be seen by the
    // caller. The size is the exact bitmap size, rows rounded up to whole bytes.
    std::vector<uint8_t> bits((width + 7) / 8 * height, 0xEE);
    // fmemopen wants a writable pointer, but the stream is opened for reading only, so casting
    // away const does not let the caller's string be changed.
    FILE *f = fmemopen(const_cast<char *>(file.data()), file.size(), "rb");
    int ok = f && read_fil_mask(f, bits.data(), bits.size());
    if (f)
        fclose(f);
    return ok ? bits : std::vector<uint8_t>();
}

// The fil tool: a picture's alpha to the bitmap (bit 7 leftmost, the bits
// past the width clear), read back by the engine's reader; its one-bit PNG
// back to the same file.
TEST(FilTool, PicturesRoundTripThroughTheEngineReader)
{
    // Column 0 covers the first bit of every row. The point (12, 2) is set by its own term, since
    // 14 is not divisible by 4, and covers the last used bit of the last row.
    auto set = [](int x, int y) { return x == 0 || (x + y) % 4 == 0 || (y == 2 && x == 12); };
    std::string fil = make_fil_file(13, 3, set);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(fil.data());
    EXPECT_EQ(read_u32_le(p), 13u);
    EXPECT_EQ(read_u32_le(p + 4), 3u);
    EXPECT_EQ(read_u32_le(p + 8), fil.size() - 12);
    std::vector<uint8_t> bits = read_fil_bits(fil, 13, 3);
    ASSERT_EQ(bits.size(), 6u);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ((bits[y * 2 + x / 8] >> (7 - x % 8)) & 1, x < 13 && set(x, y)) << x << "," << y;

    std::string dir = make_test_folder("filtool");
    write_test_file(dir + "/a.fil", fil);
    std::string err;
    ASSERT_EQ(run_command({"fil", "decode", dir + "/a.fil", dir + "/a.png"}, nullptr, &err), 0) << err;
    std::string png = read_test_file(dir + "/a.png");
    // A PNG has an 8-byte signature, 8 bytes of chunk header and 8 of width and height before the
    // bit depth at 24 and the colour type at 25, so the length is checked before those bytes are
    // read.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 1) << "one bit per pixel";
    EXPECT_EQ(png[25], 0) << "grey";
    ASSERT_EQ(run_command({"fil", "encode", dir + "/a.png", dir + "/b.fil"}, nullptr, &err), 0) << err;
    // Comparing the whole file also covers the header: the width must come back as 13 and not as
    // the padded 16, and packing the same bits must give the same bytes.
    EXPECT_EQ(read_test_file(dir + "/b.fil"), fil);
}

// Each case expects exit status 1 and the exact error text, so a changed message must be changed
// here as well. The damaged files cover a width of 0, a stream one byte short and a header cut at
// 6 of its 12 bytes; none.png is never written.
TEST(FilTool, RefusesWhatTheEngineCannotRead)
{
    std::string dir = make_test_folder("filbad");
    TestPicture grey = make_test_picture(4, 4, 1, 0);
    write_test_png(dir + "/grey.png", grey);
    std::string good = make_fil_file(16, 4, [](int x, int) { return x == 1; });
    std::string zero = good;
    write_u32_le(reinterpret_cast<uint8_t *>(&zero[0]), 0);
    write_test_file(dir + "/zero.fil", zero);
    write_test_file(dir + "/cut.fil", good.substr(0, good.size() - 1));
    write_test_file(dir + "/head.fil", good.substr(0, 6));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"encode", dir + "/grey.png", dir + "/out.fil"},
         dir + "/grey.png: the picture needs an alpha channel or one bit per pixel"},
        {{"encode", dir + "/none.png", dir + "/out.fil"}, "cannot read " + dir + "/none.png"},
        {{"decode", dir + "/zero.fil", dir + "/out.png"}, "not an occlusion bitmap the engine reads: " + dir + "/zero.fil"},
        {{"decode", dir + "/cut.fil", dir + "/out.png"}, "not an occlusion bitmap the engine reads: " + dir + "/cut.fil"},
        {{"decode", dir + "/head.fil", dir + "/out.png"}, "not an occlusion bitmap the engine reads: " + dir + "/head.fil"},
        {{"pack"}, "usage: fil encode IN.png OUT.fil | fil decode IN.fil OUT.png"},
    };
    for (const Case &c : cases) {
        // The tool's name comes first and the case's arguments follow, the same form as the
        // command line used in the round trip.
        std::vector<std::string> argv = {"fil"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(run_command(argv, nullptr, &err), 1) << c.message;
        EXPECT_EQ(err, "fil: " + c.message + "\n");
    }
}
