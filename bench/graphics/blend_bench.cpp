// blend_planes over a full 800 x 600 frame per mode and depth, beside a memcpy
// of the same bytes and pixman's equivalent operation as the peer. Bytes per
// second count every byte read or written, so the three rates compare directly.
// Then narrow blends (rain cells) beside the same pixels in one block and
// beside their rows read and written with nothing blended, and the cells'
// calls and their rows in the cache apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <pixman.h>
#include <vector>

#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/planes.h"

enum { W = 800, H = 600, P_DST = 300, P_A = 301, P_B = 302 };

static const SurfaceFormat *format_of_depth(int depth)
{
    return depth == 16 ? &FORMAT_RGB565 : depth == 24 ? &FORMAT_RGB888 : &FORMAT_XRGB8888;
}

static MaskBuffer bench_mask;

static void open_bench_device(int depth)
{
    release_device();
    force_screen_format(format_of_depth(depth));
    create_windowed_device(nullptr, 0);
    for (int p : {P_DST, P_A, P_B}) {
        create_plane(p, W, H);
        Surface *s = plane_surface(p);
        for (int i = 0; i < s->pitch * H; i++)
            s->pixels[i] = (uint8_t)(i * 31 + p);
    }
    free_mask_buffer(&bench_mask);
    create_mask_buffer(&bench_mask, W, H);
    for (int i = 0; i < W * H; i++)
        bench_mask.bytes[i] = (uint8_t)((i / 7) % 3 == 0 ? 0 : (i / 7) % 3 == 1 ? 255 : i);
}

static size_t touched_bytes(int depth, int mode)
{
    size_t plane = (size_t)W * H * (depth / 8);
    return plane * 3 + ((mode & BLEND_MASK) ? (size_t)W * H : 0);
}

static void BM_blend(benchmark::State &state)
{
    int depth = (int)state.range(0), mode = (int)state.range(1);
    open_bench_device(depth);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            blend_planes(P_DST, P_A, P_B, {0, 0}, {0, 0}, {0, 0}, {W, H}, 100, &bench_mask, mode));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)touched_bytes(depth, mode));
}

// The same number of bytes moved by memcpy: half read, half written.
static void BM_memcpy_same_bytes(benchmark::State &state)
{
    int depth = (int)state.range(0), mode = (int)state.range(1);
    size_t bytes = touched_bytes(depth, mode) / 2;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes * 2);
}

// pixman: mix = OVER of the second source through a solid alpha onto a copy
// of the first; mask = OVER through an a8 mask; additive = ADD.
static void BM_pixman(benchmark::State &state)
{
    int depth = (int)state.range(0), mode = (int)state.range(1);
    pixman_format_code_t format = depth == 16 ? PIXMAN_r5g6b5 : depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
    int bytes = depth / 8;
    int stride = (W * bytes + 15) & ~15;
    std::vector<uint32_t> a((size_t)stride * H / 4 + 4, 0x11223344u), b(a.size(), 0x55667788u), d(a.size());
    std::vector<uint8_t> mask_bytes((size_t)W * H);
    for (int i = 0; i < W * H; i++)
        mask_bytes[i] = (uint8_t)i;
    pixman_image_t *src1 = pixman_image_create_bits(format, W, H, a.data(), stride);
    pixman_image_t *src2 = pixman_image_create_bits(format, W, H, b.data(), stride);
    pixman_image_t *dst = pixman_image_create_bits(format, W, H, d.data(), stride);
    pixman_color_t grey = {0x6400, 0x6400, 0x6400, 0x6400};
    pixman_image_t *solid = pixman_image_create_solid_fill(&grey);
    pixman_image_t *a8 = pixman_image_create_bits(PIXMAN_a8, W, H, (uint32_t *)mask_bytes.data(), W);
    for (auto _ : state) {
        // The destination starts as the first source, as blend_planes reads it.
        pixman_image_composite32(PIXMAN_OP_SRC, src1, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        if (mode & BLEND_ADDITIVE)
            pixman_image_composite32(PIXMAN_OP_ADD, src2, solid, dst, 0, 0, 0, 0, 0, 0, W, H);
        else
            pixman_image_composite32(PIXMAN_OP_OVER, src2, (mode & BLEND_MASK) ? a8 : solid, dst, 0, 0, 0, 0, 0, 0,
                                     W, H);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)touched_bytes(depth, mode));
    for (pixman_image_t *image : {src1, src2, dst, solid, a8})
        pixman_image_unref(image);
}

// Narrow blends: 210 rain cells of 4 x 298 (a picture and its mask of that
// size), in place on the frame as the weather draws them, beside the same
// pixels blended as one block (420 x 596) and a memcpy of their bytes.
enum { CELLS = 210, CELL_W = 4, CELL_H = 298, BLOCK_W = 420, BLOCK_H = 596, P_PICTURE = 303 };

static MaskBuffer picture_mask;

// Where cell i lies on the frame.
static Point rain_cell_at(int i)
{
    return {(i * 113) % 780, (i * 61) % 300};
}

static void open_picture(int depth, int w, int h)
{
    open_bench_device(depth);
    create_plane(P_PICTURE, w, h);
    fill_plane(P_PICTURE, 0x00F0F0F0);
    free_mask_buffer(&picture_mask);
    create_mask_buffer(&picture_mask, w, h);
    for (int i = 0; i < w * h; i++)
        picture_mask.bytes[i] = (uint8_t)(i * 7);
}

static void BM_blend_rain_cells(benchmark::State &state)
{
    open_picture((int)state.range(0), CELL_W, CELL_H);
    for (auto _ : state)
        for (int i = 0; i < CELLS; i++) {
            Point at = rain_cell_at(i);
            benchmark::DoNotOptimize(blend_planes(P_DST, P_DST, P_PICTURE, at, at, {0, 0}, {CELL_W, CELL_H}, 255,
                                                  &picture_mask, BLEND_MASK));
        }
    state.SetItemsProcessed((int64_t)state.iterations() * CELLS * CELL_W * CELL_H);
}

// What the cells cost apart from where their rows lie: the same 210 calls,
// each one row high (the call before its rows), and each of all 298 rows at
// one place of the frame, whose rows then stay in the first-level cache (the
// rows' steps without the memory).
static void BM_blend_rain_cell_parts(benchmark::State &state)
{
    open_picture((int)state.range(0), CELL_W, CELL_H);
    const int one_place = (int)state.range(1), height = one_place ? CELL_H : 1;
    for (auto _ : state)
        for (int i = 0; i < CELLS; i++) {
            Point at = rain_cell_at(one_place ? 0 : i);
            benchmark::DoNotOptimize(blend_planes(P_DST, P_DST, P_PICTURE, at, at, {0, 0}, {CELL_W, height}, 255,
                                                  &picture_mask, BLEND_MASK));
        }
    state.SetItemsProcessed((int64_t)state.iterations() * CELLS * CELL_W * height);
}

static void BM_blend_rain_as_one_block(benchmark::State &state)
{
    open_picture((int)state.range(0), BLOCK_W, BLOCK_H);
    for (auto _ : state)
        benchmark::DoNotOptimize(blend_planes(P_DST, P_DST, P_PICTURE, {100, 2}, {100, 2}, {0, 0},
                                              {BLOCK_W, BLOCK_H}, 255, &picture_mask, BLEND_MASK));
    state.SetItemsProcessed((int64_t)state.iterations() * BLOCK_W * BLOCK_H);
}

static void BM_memcpy_rain_cells(benchmark::State &state)
{
    size_t bytes = (size_t)CELLS * CELL_W * CELL_H * (size_t)(state.range(0) / 8);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * CELLS * CELL_W * CELL_H);
}

// The cells' rows of the frame read and written back in place with nothing
// blended: what the rows alone cost where they lie, a cache line each
// (the block's rows share theirs), beside which the cells' blend is judged.
template <int BYTES>
static void touch_cell_rows(uint8_t *pixels, int pitch, int bytes_per_pixel)
{
    for (int i = 0; i < CELLS; i++) {
        Point at = rain_cell_at(i);
        uint8_t *row = pixels + (size_t)at.y * pitch + (size_t)at.x * bytes_per_pixel;
        for (int y = 0; y < CELL_H; y++, row += pitch) {
            // In words, as the blend's registers take them.
            for (int k = 0; k + 8 <= BYTES; k += 8) {
                uint64_t word;
                memcpy(&word, row + k, 8);
                word ^= 1;
                memcpy(row + k, &word, 8);
            }
            if constexpr (BYTES % 8 == 4) {
                uint32_t word;
                memcpy(&word, row + BYTES - 4, 4);
                word ^= 1;
                memcpy(row + BYTES - 4, &word, 4);
            }
        }
    }
}

static void BM_touch_rain_cell_rows(benchmark::State &state)
{
    int depth = (int)state.range(0);
    open_picture(depth, CELL_W, CELL_H);
    int pitch;
    uint8_t *pixels = lock_surface(plane_surface(P_DST), &pitch);
    for (auto _ : state) {
        if (depth == 16)
            touch_cell_rows<CELL_W * 2>(pixels, pitch, 2);
        else if (depth == 24)
            touch_cell_rows<CELL_W * 3>(pixels, pitch, 3);
        else
            touch_cell_rows<CELL_W * 4>(pixels, pitch, 4);
        benchmark::ClobberMemory();
    }
    unlock_surface(plane_surface(P_DST));
    state.SetItemsProcessed((int64_t)state.iterations() * CELLS * CELL_W * CELL_H);
}

BENCHMARK(BM_blend_rain_cells)->ArgName("depth")->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_blend_rain_cell_parts)
    ->ArgNames({"depth", "one_place"})
    ->ArgsProduct({{16, 24, 32}, {0, 1}});
BENCHMARK(BM_blend_rain_as_one_block)->ArgName("depth")->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_memcpy_rain_cells)->ArgName("depth")->Arg(16)->Arg(24)->Arg(32);
BENCHMARK(BM_touch_rain_cell_rows)->ArgName("depth")->Arg(16)->Arg(24)->Arg(32);

static void blend_cases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"depth", "mode"});
    for (int depth : {16, 24, 32})
        for (int mode : {BLEND_MIX, BLEND_MASK, BLEND_COLOUR_KEY, BLEND_ADDITIVE})
            b->Args({depth, mode});
}

BENCHMARK(BM_blend)->Apply(blend_cases);
BENCHMARK(BM_memcpy_same_bytes)->Apply(blend_cases);
BENCHMARK(BM_pixman)->Apply(blend_cases);
