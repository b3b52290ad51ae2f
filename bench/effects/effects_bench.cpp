// The effects drawn every frame, at 800 x 600 and 32 bits: the weather at its
// most (210 snow flakes, occluded by six sprites; 210 rain drops), the fog
// over the whole scene, the ticker across the screen, a locked crosshair and
// sixteen effect animations. Each beside a memcpy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "scene/crosshair.h"
#include "scene/fog_effect.h"
#include "scene/layer.h"
#include "scene/mat_animation.h"
#include "scene/ticker.h"
#include "scene/weather.h"

// Sets up each effect's scene by hand in the engine's global state, then times the draw calls
// alone or with the step that advances them. The benchmark library may call a case several times
// while it looks for an iteration count, so the device, pictures, fog, ticker and animator are
// created behind guards and reused. Every drawing case calls open_device first, since the planes
// and the virtual clock come from there. The layers are shared too: the snow case fills them with
// sprites and the rain case clears them again.
static void open_device()
{
    static int open;
    if (open)
        return;
    open = 1;
    enable_virtual_clock(1, 1000);
    seed_random(1);
    force_screen_format(&FORMAT_XRGB8888);
    create_windowed_device(nullptr, 0);
    for (int p : {1, 9, 10, 14})
        create_plane(p, 800, 600);
    fill_plane(1, 0x00203040);
}

// A weather picture of one colour with a soft mask and its work buffer.
static void make_picture(int picture, int w, int h)
{
    WeatherPicture &p = weather_pictures[picture];
    // An allocated mask marks the picture as made, so repeated calls keep the first planes and
    // buffers.
    if (p.mask.bytes)
        return;
    create_plane(p.plane, w, h);
    fill_plane(p.plane, 0x00F0F0F0);
    create_mask_buffer(&p.mask, w, h);
    // The byte wraps, which spreads the mask over the whole range from clear to solid: i = 36
    // gives 252 and i = 37 gives 3.
    for (int i = 0; i < w * h; i++)
        p.mask.bytes[i] = (uint8_t)(i * 7);
    create_mask_buffer(&p.work, w, h);
}

// Six visible sprites of 300 x 500 whose masks hide the flakes behind them.
static void make_sprites()
{
    memset(layers, 0, sizeof layers);
    layers[0].src = layers[0].dst = {0, 0, 800, 600};
    for (int n = 0; n < SPRITE_COUNT; n++) {
        // Layer 0 is the full-screen one, so the sprites begin at layer 1.
        Layer &l = layers[n + 1];
        l.visible = 1;
        l.src = {0, 0, 300, 500};
        // Each sprite starts 90 pixels right of the one before and is 300 wide, so neighbours
        // overlap by 210. Sprite 2 covers x from 180 to 480.
        l.dst = {n * 90, 100, n * 90 + 300, 600};
        create_mask_buffer(&l.mask, 300, 500);
        memset(l.mask.bytes, 200, 300 * 500);
    }
}

// Every slot of the three groups alive and on screen.
static void fill_weather(int type)
{
    for (int d = 0; d < WEATHER_DEPTHS; d++)
        for (int i = 0; i < WEATHER_GROUP_SLOTS; i++) {
            WeatherParticle &p = weather_state.particles[d][i];
            p.alive = 1;
            // The step and the modulus scatter the particles over x from 0 to 779: slot 7 of group
            // 1 gives 828, which wraps to 48.
            p.x = (i * 113 + d * 37) % 780;
            // Rain starts between -150 and 149. Its picture is 298 high, so even the highest drop
            // reaches down to row 148.
            p.y = type == 2 ? -150 + (i * 7) % 300 : (i * 61 + d * 17) % 560;
            p.phase = (i * 13) % 240;
            p.size = i % 3;
        }
    for (uint32_t &t : weather_state.last_spawn)
        t = get_clock_ms();
}

static void BM_weather_snow_210_occluded(benchmark::State &state)
{
    open_device();
    make_picture(WEATHER_PICTURE_SNOW, 172, 116);
    make_sprites();
    start_weather(1, 1, 0);
    for (auto _ : state) {
        fill_weather(1);
        draw_weather(1);
    }
    // Counts one cell of 14 x 14 pixels of 4 bytes for each flake, 164640 bytes in all. The memcpy
    // registered beside it uses the same product, and the two have to change together.
    state.SetBytesProcessed((int64_t)state.iterations() * 210 * 14 * 14 * 4);
}

static void BM_weather_rain_210(benchmark::State &state)
{
    open_device();
    make_picture(WEATHER_PICTURE_RAIN, 4, 298);
    // Removes the sprites that the snow case may have left, so that nothing hides the drops. Layer
    // 0 then gets its rectangles back.
    memset(layers, 0, sizeof layers);
    layers[0].src = layers[0].dst = {0, 0, 800, 600};
    start_weather(2, 1, 0);
    for (auto _ : state) {
        fill_weather(2);
        draw_weather(1);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 210 * 298 * 4);
}

static void BM_fog_full_screen(benchmark::State &state)
{
    open_device();
    if (!fog_effect) {
        fog_effect = (FogEffect *)calloc(1, sizeof(FogEffect));
        fog_effect->plane = FOG_PLANE;
        create_plane(FOG_PLANE, 800, 600);
        create_mask_buffer(&fog_effect->mask, 800, 600);
        // 251 does not divide the row width, so the pattern shifts from row to row: row 1 begins
        // at 800 % 251 = 47.
        for (int i = 0; i < 800 * 600; i++)
            fog_effect->mask.bytes[i] = (uint8_t)(i % 251);
    }
    start_fog_effect(200, 200, 220, 40, 160, 3000, 200, 7000, 60, 5000);
    for (auto _ : state) {
        advance_fog_timers(15);
        draw_fog_effect(9);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 800 * 600 * 4);
}

static void BM_ticker_across_the_screen(benchmark::State &state)
{
    open_device();
    if (!ticker)
        create_ticker();
    ticker->x = 0;
    ticker->y = 560;
    std::string text(70, 'a');
    start_ticker(text.c_str(), 12, 24, 15, 0, 2, 0, 800);
    ticker->render = 0;  // the text's pixels do not matter for the cost
    // The plane and the buffer are filled after start_ticker, with every buffer byte at 255, so
    // the cost does not depend on the shape of the letters.
    fill_plane(TICKER_PLANE, 0x00FFFFFF);
    memset(ticker->buffer.bytes, 255, (size_t)ticker->buffer.width * ticker->buffer.height);
    for (auto _ : state) {
        advance_ticker(1);
        draw_ticker(nullptr, nullptr, nullptr);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 800 * 28 * 4);
}

static void BM_crosshair_locked(benchmark::State &state)
{
    open_device();
    init_crosshairs();
    show_crosshair(0, 400, 300);
    crosshairs[0].circle = 1;
    // Only the time is reported here; no byte count is set and no memcpy is registered beside it.
    for (auto _ : state)
        draw_crosshair(0);
}

static void BM_mat_sixteen_instances(benchmark::State &state)
{
    open_device();
    if (!mat_animator) {
        create_mat_animator();
        // calloc leaves every field not set below at zero.
        MatSlot *s = (MatSlot *)calloc(1, sizeof(MatSlot));
        s->first_plane = MAT_FIRST_PLANE;
        s->image_count = 1;
        s->def.loops = -1;
        s->def.draw_mode = 2;
        s->def.frame_count = 1;
        s->def.duration[0] = 1000;
        s->entries[0] = {64, 64, 0, 0, 0, 0};
        create_plane(MAT_FIRST_PLANE, 64, 64);
        create_mask_buffer(&s->mask[0], 64, 64);
        memset(s->mask[0].bytes, 180, 64 * 64);
        mat_animator->slots[0] = s;
        // All instances share slot 0. The offsets grow with n up to 600 and 450 for n = 15, where
        // a 64 x 64 cell still fits on the screen.
        for (int n = 0; n < MAT_INSTANCE_COUNT; n++)
            start_mat_instance(n, 0, 40 * n, 30 * n, 0, 0);
    }
    for (auto _ : state)
        draw_mat_animations(nullptr, nullptr, nullptr);
    state.SetBytesProcessed((int64_t)state.iterations() * 16 * 64 * 64 * 4);
}

// The physical limit: a memcpy of the bytes each effect writes.
static void BM_memcpy(benchmark::State &state)
{
    // Both buffers are written when they are constructed, so first-touch page faults fall outside
    // the loop.
    std::vector<uint8_t> a((size_t)state.range(0), 1), b(a.size());
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// Cases run in the order of registration, which puts each memcpy next to its effect in the output.
BENCHMARK(BM_weather_snow_210_occluded);
BENCHMARK(BM_memcpy)->Arg(210 * 14 * 14 * 4)->Name("BM_memcpy_snow_cells");
BENCHMARK(BM_weather_rain_210);
BENCHMARK(BM_memcpy)->Arg(210 * 298 * 4)->Name("BM_memcpy_rain_cells");
BENCHMARK(BM_fog_full_screen);
BENCHMARK(BM_memcpy)->Arg(800 * 600 * 4)->Name("BM_memcpy_frame");
BENCHMARK(BM_ticker_across_the_screen);
BENCHMARK(BM_memcpy)->Arg(800 * 28 * 4)->Name("BM_memcpy_ticker_row");
BENCHMARK(BM_crosshair_locked);
BENCHMARK(BM_mat_sixteen_instances);
BENCHMARK(BM_memcpy)->Arg(16 * 64 * 64 * 4)->Name("BM_memcpy_animation_cells");
