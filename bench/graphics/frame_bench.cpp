// The frame: compose_frame for an idle story frame (the front plane copied to
// plane 1 and the present tail) and for a full recompose with six sprites, at
// 800 x 600 and 32 bits; a whole pass (composition and presentation through a
// window) at 800 x 600, nothing moving and with a changed frame; and the
// present path at 1920 x 1080 in every zoom mode (the quad through the
// renderer, and the CPU stretch), with the scene as it was and changed on
// every pass, and the CPU stretch's present operation alone, beside its own
// OpenCV resize on the plane alone. Each beside a memcpy of one 800 x 600
// frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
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

// Windows under the dummy video driver (the software renderer), one per size.
static PlatformWindow *bench_windows[2];

static PlatformWindow *open_window_device(int slot, int width, int height, int mode, int cpu_stretch)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!window_system_running())
        start_window_system("sorvane_bench");
    if (!bench_windows[slot])
        bench_windows[slot] = create_platform_window("bench", 0, 0, 0, 0, 0, width, height);
    release_device();
    force_screen_format(&FORMAT_XRGB8888);
    if (!bench_windows[slot] || !create_windowed_device(bench_windows[slot], 0))
        return nullptr;
    graphics_device.use_cv = cpu_stretch;
    free_display_scaler();
    create_display_scaler(mode, graphics_device.back_buffer_width, graphics_device.back_buffer_height,
                          graphics_device.back_buffer_width, graphics_device.back_buffer_height);
    build_scene();
    return bench_windows[slot];
}

// A pixel of the scene changed between two passes: the frame must go up again.
static void change_frame(uint32_t colour)
{
    static const Rect pixel = {400, 300, 401, 301};
    fill_surface_rect(plane_surface(transition_state.front_plane), &pixel, colour & 0xFFFFFF);
}

// OpenCV on one thread, so that the ratios measure the work and not the
// load of the machine's other cores.
struct OneCvThread {
    int before = cv::getNumThreads();
    OneCvThread() { cv::setNumThreads(1); }
    ~OneCvThread() { cv::setNumThreads(before); }
};

// Composition and presentation pass after pass, the scene changed before
// each with changed.
static void run_passes(benchmark::State &state, PlatformWindow *window, int changed)
{
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    uint32_t now = 1000;
    for (auto _ : state) {
        if (changed)
            change_frame(now);
        compose_frame(15, now += 15, 0);
        present_frame(window);
    }
    release_device();
}

// A whole pass at 800 x 600 through the quad; arg 1 changes the scene first.
static void BM_pass_800x600(benchmark::State &state)
{
    run_passes(state, open_window_device(0, 800, 600, 0, 0), (int)state.range(0));
}

// The present path at 1920 x 1080, the frame of plane 1 through the scaler's
// zoom mode; cpu_stretch selects the CPU stretch (UseCV) instead of the quad,
// changed a scene that changes on every pass.
static void BM_present_1920x1080(benchmark::State &state)
{
    OneCvThread one;
    run_passes(state, open_window_device(1, 1920, 1080, (int)state.range(0), (int)state.range(1)),
               (int)state.range(2));
}

// The CPU stretch's present operation alone at 1920 x 1080 (zoom mode 0), for
// a plane 1 that changed since the last one, with its picture stretched into
// the back buffer (as a read of the back buffer asks) rather than into the
// frame texture at present time.
static void BM_stretch_frame_1920x1080(benchmark::State &state)
{
    OneCvThread one;
    if (!open_window_device(1, 1920, 1080, 0, 1)) {
        state.SkipWithError("no window");
        return;
    }
    compose_frame(15, 1000, 0);
    static const Rect pixel = {400, 300, 401, 301};
    uint32_t colour = 0;
    for (auto _ : state) {
        fill_surface_rect(plane_surface(1), &pixel, ++colour & 0xFFFFFF);
        stretch_frame_to_back_buffer();
        lock_surface_to_read(graphics_device.back_buffer, nullptr);
        unlock_surface(graphics_device.back_buffer);
    }
    release_device();
}

// What the CPU stretch of zoom mode 0 at 1920 x 1080 must do at least: the
// plane's 800 x 600 resized to 1440 x 1080 (cubic) by OpenCV over the planes'
// own memory.
static void BM_cv_resize_frame_1920x1080(benchmark::State &state)
{
    OneCvThread one;
    release_device();
    force_screen_format(&FORMAT_XRGB8888);
    create_windowed_device(nullptr, 0);
    create_plane(1, 800, 600);
    create_plane(2, 1440, 1080);
    Surface *in = plane_surface(1), *out = plane_surface(2);
    cv::Mat from(600, 800, CV_8UC4, in->pixels, (size_t)in->pitch), to(1080, 1440, CV_8UC4, out->pixels, (size_t)out->pitch);
    for (auto _ : state) {
        cv::resize(from, to, to.size(), 0, 0, cv::INTER_CUBIC);
        benchmark::ClobberMemory();
    }
    release_device();
}

BENCHMARK(BM_compose_frame_idle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compose_frame_six_sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pass_800x600)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_present_1920x1080)
    ->ArgNames({"zoom", "cpu_stretch", "changed"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stretch_frame_1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cv_resize_frame_1920x1080)->Unit(benchmark::kMicrosecond);
