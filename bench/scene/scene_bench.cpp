// The scene's per-frame work at 800 x 600, 32 bits: the track clock of all
// 7 x 100 tracks, an animated sprite's draw (its work plane with twenty
// frames, then the masked blend), a turned sprite's transform rebuilt, six
// sprites moving and fading through slot A with the scene composed, and the
// saved animation record written and read. Each beside a memcpy of the bytes
// it touches.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/sprite_draw.h"
#include "script/compose.h"
#include "script/transition.h"

// Measures scene work on global state: the drawing and ticking benchmarks first call open_device,
// which resets the layers, animations, motions and clock, and then fill in what they need through
// build_sprite or by hand. Setup stays outside the timed loops. The reset has to come first, since
// the layer tables are globals and would otherwise carry one benchmark's sprites into the next.
// The copies share memcpy_bytes and differ only in size, so their byte rates can be read against
// the scene's.
enum { SPRITE_W = 300, SPRITE_H = 500, FRAME_IMAGES = 20 };

static void open_device()
{
    release_device();
    force_screen_format(&FORMAT_XRGB8888);
    create_windowed_device(nullptr, 0);
    // Puts the clock under the benchmark's control, starting at 1000 ms, so animation time depends
    // on the passes run and not on the machine's speed.
    enable_virtual_clock(1, 1000);
    memset(layers, 0, sizeof layers);
    memset(layer_animations, 0, sizeof layer_animations);
    reset_layer_motions();
    reset_transition_state();
    for (int p : {1, 9, 10, 1125, 1132, 2015})
        create_plane(p, 800, 600);
    create_plane(layer_base_plane(0), 800, 600);
    fill_plane(layer_base_plane(0), 0x00336699);
    layers[0].visible = 1;
    layers[0].src = layers[0].dst = {0, 0, 800, 600};
    // The memset above left both zooms at 0, so a visible layer has to be given its natural scale
    // by hand.
    layers[0].zoom_x = layers[0].zoom_y = 1.0;
}

// Sprite n: a 300 x 500 picture with a soft-edged mask and, when animated,
// twenty 50 x 50 frames shown by twenty running tracks.
static void build_sprite(int n, int animated)
{
    // Layer 0 holds the background, so sprite n lives in layer n + 1; the draw calls take the
    // sprite number, the layer tables this one.
    int L = n + 1;
    Layer &l = layers[L];
    create_plane(layer_base_plane(L), SPRITE_W, SPRITE_H);
    fill_plane(layer_base_plane(L), 0x00102030u * (uint32_t)L);
    create_plane(LAYER_WORK_PLANE + L, SPRITE_W, SPRITE_H);
    free_mask_buffer(&l.mask);
    create_mask_buffer(&l.mask, SPRITE_W, SPRITE_H);
    // Columns 0 to 39 are 0 and columns 40 to 260 are 255. The right edge takes the low byte of i,
    // which shifts from row to row: column 261 is 5 in row 0 (261 - 256) and 49 in row 1 (561 -
    // 512). The blend therefore meets empty, full and partial coverage.
    for (int i = 0; i < SPRITE_W * SPRITE_H; i++)
        l.mask.bytes[i] = (uint8_t)(i % SPRITE_W < 40 ? 0 : i % SPRITE_W > 260 ? i : 255);
    l.src = {0, 0, SPRITE_W, SPRITE_H};
    // Neighbours overlap by 210 pixels, and the last of six sprites spans 450 to 750, still inside
    // the 800-pixel screen.
    l.dst = {n * 90, 100, n * 90 + SPRITE_W, 100 + SPRITE_H};
    l.visible = 1;
    l.zoom_x = l.zoom_y = 1.0;
    if (!animated)
        return;
    LayerAnimation &a = layer_animations[L];
    for (int t = 0; t < FRAME_IMAGES; t++) {
        // Image numbers start at 1 because plane base + 0 is the sprite's own picture.
        int h = t + 1;
        create_plane(layer_base_plane(L) + h, 50, 50);
        fill_plane(layer_base_plane(L) + h, 0x00400000u + (uint32_t)h);
        // Lays the frames on a grid of five columns with a 60-pixel pitch. Track 7 shows image 8
        // at x = 7 % 5 * 60 = 120, y = 7 / 5 * 60 = 60, and its fifth field is 1 as for every odd
        // track. The last frame ends at 290 x 230, within the sprite.
        a.placements[h] = ImageEntry{50, 50, (uint32_t)(t % 5 * 60), (uint32_t)(t / 5 * 60), (uint32_t)(t & 1), 0};
        a.tracks[t].image[0] = h;
        a.tracks[t].duration_ms[0] = 1000000;
        // The end marker follows the single frame, in agreement with frame_count = 1 below.
        a.tracks[t].image[1] = ANIM_IMAGE_END;
        a.states[t].frame_count = 1;
        // The state is written directly instead of through start_track, so the frame count, the
        // running flag and a full crossfade must all be set here.
        a.states[t].running = 1;
        a.states[t].crossfade = 1.0;
    }
}

static void BM_tick_all_tracks(benchmark::State &state)
{
    open_device();
    for (int L = 0; L < LAYER_COUNT; L++) {
        layers[L].visible = 1;
        for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
            AnimTrack &track = layer_animations[L].tracks[t];
            track.loop = 1;
            for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
                track.image[i] = i % 10;
                // Lengths run from 20 to 79 ms and are staggered by track, so the tracks do not
                // all change frame in the same pass. Even the shortest exceeds the 15 ms step
                // below, so one pass never spans a whole frame.
                track.duration_ms[i] = 20 + (uint32_t)(t + i) % 60;
            }
            layer_animations[L].states[t].frame_count = ANIM_FRAME_COUNT;
            // Starts the track only after its frames, lengths and count are filled in.
            start_track(L, t);
        }
    }
    for (auto _ : state) {
        advance_virtual_clock(15);
        benchmark::DoNotOptimize(tick_layer_animations(0));
    }
    state.SetItemsProcessed(state.iterations() * LAYER_COUNT * ANIM_TRACK_COUNT);
}

static void BM_draw_animated_sprite(benchmark::State &state)
{
    open_device();
    build_sprite(0, 1);
    for (auto _ : state)
        draw_sprite_layer(10, 0, get_clock_ms(), 0);
    // Counts the sprite's own 300 x 500 pixels, 600000 bytes; the twenty small frames copied into
    // the work plane are not added.
    state.SetBytesProcessed(state.iterations() * SPRITE_W * SPRITE_H * 4);
}

static void BM_rebuild_turned_sprite(benchmark::State &state)
{
    open_device();
    build_sprite(0, 0);
    // Centres the sprite on the 800 x 600 screen, leaving 250 pixels at the sides and 50 above and
    // below for the larger turned outline.
    layers[1].dst = {250, 50, 250 + SPRITE_W, 50 + SPRITE_H};
    zoom_sprite(0, 120, 120, 300);
    for (auto _ : state) {
        // Marked again in each pass, so that the rebuild is timed every time and not just the
        // drawing of a finished transform.
        layers[1].transform_dirty = 1;
        draw_sprite_layer(10, 0, get_clock_ms(), 0);
    }
    // The turned rectangle is larger or smaller than the picture, so its size is taken from the
    // layer once the transform has been built.
    int w = layers[1].t_dst.right - layers[1].t_dst.left, h = layers[1].t_dst.bottom - layers[1].t_dst.top;
    state.SetBytesProcessed(state.iterations() * (int64_t)w * h * 4);
}

// Six sprites, two of them animated, moving and fading in slot A; each frame
// steps the slot and composes the scene with its grouped fade.
static void BM_compose_six_moving_sprites(benchmark::State &state)
{
    open_device();
    for (int n = 0; n < SPRITE_COUNT; n++) {
        build_sprite(n, n < 2);
        int fade = state.range(0) ? (n % 2 ? 1 : -1) : 0;
        // Argument 0 gives every sprite a move of 40 and no fade. Argument 1 gives no move, and
        // fades of -1 for even and 1 for odd sprites, so both directions occur in one scene.
        set_layer_move(n + 1, state.range(0) ? 0 : 40, 0, 1u << 30, fade, 1u << 30, 0);
    }
    // Started after all six moves are set, with the same clock that the loop later passes to the
    // steps.
    start_motion_slots(MOTION_SLOT_A, 1, 0, 0, 0, get_clock_ms());
    for (auto _ : state) {
        advance_virtual_clock(15);
        step_layer_moves(get_clock_ms());
        compose_scene(0);
        swap_screen_buffers();
    }
    state.SetBytesProcessed(state.iterations() * 800 * 600 * 4);
}

static void BM_animation_record_round_trip(benchmark::State &state)
{
    static LayerAnimation a, b;
    static uint8_t bytes[LAYER_ANIMATION_RECORD_SIZE];
    memset(&a, 0, sizeof a);
    // Puts the end marker on a diagonal, at entry 0 in track 0 and entry 5 in track 5, so the
    // records are not uniform. This needs at least as many image entries per track as there are
    // tracks.
    for (int t = 0; t < ANIM_TRACK_COUNT; t++)
        a.tracks[t].image[t] = ANIM_IMAGE_END;
    for (auto _ : state) {
        write_layer_animation_record(&a, bytes);
        benchmark::DoNotOptimize(read_layer_animation_record(bytes, &b));
    }
    // Each pass handles the record twice, once written and once read, which is why the matching
    // copy also uses twice its size.
    state.SetBytesProcessed(state.iterations() * 2 * (int64_t)LAYER_ANIMATION_RECORD_SIZE);
}

static void memcpy_bytes(benchmark::State &state, size_t n)
{
    std::vector<uint8_t> a(n, 1), b(n);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)n);
}

static void BM_memcpy_animation_records(benchmark::State &state)
{
    memcpy_bytes(state, (size_t)LAYER_COUNT * LAYER_ANIMATION_RECORD_SIZE);
}

static void BM_memcpy_sprite(benchmark::State &state)
{
    memcpy_bytes(state, (size_t)SPRITE_W * SPRITE_H * 4);
}

static void BM_memcpy_frame(benchmark::State &state)
{
    memcpy_bytes(state, 800 * 600 * 4);
}

static void BM_memcpy_animation_record_twice(benchmark::State &state)
{
    memcpy_bytes(state, 2 * (size_t)LAYER_ANIMATION_RECORD_SIZE);
}

// Each copy is registered after the work it is compared with, so the two stand together in the
// results; the sprite copy serves both sprite benchmarks before it.
BENCHMARK(BM_tick_all_tracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_animation_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_animated_sprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rebuild_turned_sprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_sprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compose_six_moving_sprites)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_animation_record_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_animation_record_twice)->Unit(benchmark::kMicrosecond);
