// The screen transitions at 800 x 600: each of the 21 routines at a middle
// step, a whole pass of the driver for the blending and turning types, the
// rule wipe, the rotation and the rule alpha, beside a memcpy of one frame.
// Bytes per second count one frame per call, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/device.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/planes.h"
#include "graphics/transition_routines.h"
#include "platform/clock.h"
#include "screens/save_files.h"
#include "script/transition.h"

enum { W = 800, H = 600 };

static const SurfaceFormat *screen_of_depth(int depth)
{
    return depth == 16 ? &FORMAT_RGB565 : depth == 24 ? &FORMAT_RGB888 : &FORMAT_XRGB8888;
}

static void fill_pattern(int plane, int seed)
{
    Surface *s = plane_surface(plane);
    for (int i = 0; i < s->pitch * s->height; i++)
        s->pixels[i] = (uint8_t)(i * 29 + seed);
}

static void fill_mask(MaskBuffer *mask, int seed)
{
    free_mask_buffer(mask);
    create_mask_buffer(mask, W, H);
    for (int i = 0; i < W * H; i++)
        mask->bytes[i] = (uint8_t)((i % W) * 255 / W + (i / W + seed) % 7);
}

// The screen planes 1, 9 and 10 with two pictures, the masks and the buffers
// of the rule types.
static void open_transition_device(int depth)
{
    release_device();
    force_screen_format(screen_of_depth(depth));
    create_windowed_device(nullptr, 0);
    for (int p : {1, 9, 10, 0})
        create_plane(p, W, H);
    fill_pattern(9, 1);
    fill_pattern(10, 2);
    reset_transition_state();
    create_rule_alpha_buffer();
    fill_mask(&builtin_rule_mask, 3);
    fill_mask(&script_rule_mask.mask, 4);
    script_rule_mask.active = 1;
}

static int64_t frame_bytes(int depth)
{
    return (int64_t)W * H * (depth / 8);
}

static void BM_memcpy_frame(benchmark::State &state)
{
    size_t bytes = (size_t)frame_bytes((int)state.range(0));
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_memcpy_frame)->Arg(16)->Arg(24)->Arg(32);

// Routine t at half its steps.
static void BM_transition_routine(benchmark::State &state)
{
    int type = (int)state.range(0), depth = (int)state.range(1);
    open_transition_device(depth);
    int step = transition_step_limits[type] / 2;
    for (auto _ : state) {
        if (type == 21)
            benchmark::DoNotOptimize(draw_mosaic(1, 10, 0, step));
        else
            benchmark::DoNotOptimize(transition_routines[type](1, 10, 9, step));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * frame_bytes(depth));
}
BENCHMARK(BM_transition_routine)->ArgsProduct({benchmark::CreateDenseRange(1, 21, 1), {32}});
BENCHMARK(BM_transition_routine)->ArgsProduct({{1, 8, 16, 17}, {16, 24}});

// One whole pass of the driver halfway through a transition of type t.
static void BM_transition_pass(benchmark::State &state)
{
    int type = (int)state.range(0);
    open_transition_device(32);
    enable_virtual_clock(1, 1000);
    transition_start(type, 2000, 0);
    advance_virtual_clock(1000);
    transition_step();  // the first pass, which creates the scratch planes
    for (auto _ : state) {
        transition_state.active = 1;
        transition_state.step = 1;
        transition_step();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * frame_bytes(32));
    transition_state.active = 0;
    enable_virtual_clock(0, 0);
}
BENCHMARK(BM_transition_pass)->Arg(22)->Arg(25)->Arg(26)->Arg(27)->Arg(30)->Arg(32)->Arg(36)->Arg(38)->Arg(42)->Arg(43)->Arg(142);

static void BM_rule_wipe(benchmark::State &state)
{
    int depth = (int)state.range(0), vector = (int)state.range(1);
    open_transition_device(depth);
    graphics_device.mmx_usable = vector;
    for (auto _ : state)
        benchmark::DoNotOptimize(draw_rule_wipe(&script_rule_mask.mask, 10, 9, 128, 0));
    state.SetBytesProcessed((int64_t)state.iterations() * frame_bytes(depth));
}
BENCHMARK(BM_rule_wipe)->ArgsProduct({{16, 24, 32}, {0, 1}});

static void BM_build_rule_mask(benchmark::State &state)
{
    open_transition_device(32);
    graphics_device.mmx_usable = (int)state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(build_rule_mask(1, 300, 0));
    state.SetBytesProcessed((int64_t)state.iterations() * W * H);
}
BENCHMARK(BM_build_rule_mask)->Arg(0)->Arg(1);

static void BM_rotate_plane(benchmark::State &state)
{
    int depth = (int)state.range(0);
    open_transition_device(depth);
    create_plane(PLANE_SCRATCH_2040, W, H);
    for (auto _ : state)
        benchmark::DoNotOptimize(rotate_plane(PLANE_SCRATCH_2040, 10, 37, 1));
    state.SetBytesProcessed((int64_t)state.iterations() * frame_bytes(depth));
}
BENCHMARK(BM_rotate_plane)->Arg(16)->Arg(32);

static void BM_draw_wave(benchmark::State &state)
{
    open_transition_device(32);
    for (auto _ : state)
        benchmark::DoNotOptimize(draw_wave(1, 10, (int)state.range(0), 120, 33));
    state.SetBytesProcessed((int64_t)state.iterations() * frame_bytes(32));
}
BENCHMARK(BM_draw_wave)->Arg(0)->Arg(1);
