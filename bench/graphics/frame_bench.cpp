// The frame: compose_frame for an idle story frame (the front plane copied to
// plane 1 and the present tail) and for a full recompose with six sprites, at
// 800 x 600 and 32 bits; and the present path at 1920 x 1080 in every zoom
// mode (the quad through the renderer, and the CPU stretch). Each beside a
// memcpy of one 800 x 600 frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/window.h"
#include "scene/layer.h"
#include "script/compose.h"
#include "script/transition.h"
#include "shell/display_scaler.h"

static void build_scene()
{
    memset(layers, 0, sizeof layers);
    reset_transition_state();
    for (int p : {1, 9, 10, 1125, 1132})
        create_plane(p, 800, 600);
    int base = layer_base_plane(0);
    create_plane(base, 800, 600);
    fill_plane(base, 0x00336699);
    layers[0].visible = 1;
    place_background(0, 0);
    layers[0].dst = {0, 0, 800, 600};
    for (int n = 0; n < SPRITE_COUNT; n++) {
        int L = n + 1, w = 300, h = 500;
        create_plane(layer_base_plane(L), w, h);
        fill_plane(layer_base_plane(L), 0x00102030u * (uint32_t)L);
        create_plane(LAYER_WORK_PLANE + L, w, h);
        create_mask_buffer(&layers[L].mask, w, h);
        for (int i = 0; i < w * h; i++)
            layers[L].mask.bytes[i] = (uint8_t)(i % w < 40 ? 0 : i % w > 260 ? i : 255);
        layers[L].src = {0, 0, w, h};
        place_sprite(n, n * 90, 100);
        show_sprite_layer(n, 1);
    }
    compose_scene(0);
    swap_screen_buffers();
}

static void open_headless()
{
    release_device();
    force_screen_format(&FORMAT_XRGB8888);
    create_windowed_device(nullptr, 0);
    free_display_scaler();
    create_display_scaler(0, 800, 600, 800, 600);
    build_scene();
}

static void BM_compose_frame_idle(benchmark::State &state)
{
    open_headless();
    uint32_t now = 1000;
    for (auto _ : state)
        compose_frame(15, now += 15, 0);
}

static void BM_compose_frame_six_sprites(benchmark::State &state)
{
    open_headless();
    uint32_t now = 1000;
    for (auto _ : state) {
        compose_scene(0);
        swap_screen_buffers();
        compose_frame(15, now += 15, 0);
    }
}

static void BM_memcpy_frame(benchmark::State &state)
{
    std::vector<uint8_t> a(800 * 600 * 4, 1), b(a.size());
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)a.size());
}

// The present path at 1920 x 1080: a window under the dummy video driver (the
// software renderer), the frame of plane 1 through the scaler's zoom mode;
// arg 1 selects the CPU stretch (UseCV) instead of the quad.
static PlatformWindow *bench_window;

static void BM_present_1920x1080(benchmark::State &state)
{
    int mode = (int)state.range(0), cpu_stretch = (int)state.range(1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!window_system_running())
        start_window_system("sorvane_bench");
    if (!bench_window)
        bench_window = create_platform_window("bench", 0, 0, 0, 0, 0, 1920, 1080);
    release_device();
    force_screen_format(&FORMAT_XRGB8888);
    if (!bench_window || !create_windowed_device(bench_window, 0)) {
        state.SkipWithError("no window");
        return;
    }
    graphics_device.use_cv = cpu_stretch;
    free_display_scaler();
    create_display_scaler(mode, graphics_device.back_buffer_width, graphics_device.back_buffer_height,
                          graphics_device.back_buffer_width, graphics_device.back_buffer_height);
    build_scene();
    uint32_t now = 1000;
    for (auto _ : state) {
        compose_frame(15, now += 15, 0);
        present_frame(bench_window);
    }
    release_device();
}

BENCHMARK(BM_compose_frame_idle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compose_frame_six_sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_present_1920x1080)
    ->ArgNames({"zoom", "cpu_stretch"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);
