// The 32-bit stretch, blur, sharpen and turn, each beside the same OpenCV call
// on the planes' own memory (CV_8UC4 headers, and the masks' own bytes where
// the routine carries masks) and a memcpy of the bytes written; and the own
// resampler, 3 x 3 passes and turn at 16 and 24 bits on the same pixel
// counts, beside those 32-bit OpenCV calls. OpenCV runs on one thread here,
// so that the ratios measure the work and not the load of the machine's
// other cores.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "graphics/device.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"

enum { P_SRC = 310, P_DST = 311 };

static MaskBuffer source_mask, target_mask;

// A device of the depth with a source plane of varied colours (unused byte
// 0) and a target plane, each with a mask.
static void open_planes(int sw, int sh, int dw, int dh, int depth = 32)
{
    release_device();
    force_screen_format(depth == 16 ? &FORMAT_RGB565 : depth == 24 ? &FORMAT_RGB888 : &FORMAT_XRGB8888);
    create_windowed_device(nullptr, 0);
    create_plane(P_SRC, sw, sh);
    create_plane(P_DST, dw, dh);
    Surface *s = plane_surface(P_SRC);
    uint32_t seed = 1, colours = s->format.red_mask | s->format.green_mask | s->format.blue_mask;
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) {
            seed = seed * 1103515245u + 12345u;
            write_surface_pixel(s, x, y, ((uint32_t)(x * 3 + y) * 0x010203u + (seed >> 28)) & colours);
        }
    free_mask_buffer(&source_mask);
    free_mask_buffer(&target_mask);
    create_mask_buffer(&source_mask, sw, sh);
    create_mask_buffer(&target_mask, dw, dh);
    for (int i = 0; i < sw * sh; i++)
        source_mask.bytes[i] = (uint8_t)(i % sw < 20 ? 0 : 255 - i % 7);
}

// OpenCV on one thread for one benchmark, as it was before afterwards.
struct OneThread {
    int before = cv::getNumThreads();
    OneThread() { cv::setNumThreads(1); }
    ~OneThread() { cv::setNumThreads(before); }
};

static cv::Mat plane_image(int plane)
{
    Surface *s = plane_surface(plane);
    return cv::Mat(s->height, s->width, CV_8UC4, s->pixels, (size_t)s->pitch);
}

static cv::Mat mask_bytes(MaskBuffer *m)
{
    return cv::Mat(m->height, m->width, CV_8UC1, m->bytes, (size_t)m->width);
}

// The cases: 0 the UseCV presentation (800 x 600 to 1440 x 1080, cubic), 1 a
// masked sprite shrunk by half (300 x 500 to 150 x 250, area).
struct StretchCase {
    int sw, sh, dw, dh, masked;
};
static const StretchCase STRETCH_CASES[] = {{800, 600, 1440, 1080, 0}, {300, 500, 150, 250, 1}};

static void BM_stretch_blit_32(benchmark::State &state)
{
    OneThread one_thread;
    const StretchCase &c = STRETCH_CASES[state.range(0)];
    open_planes(c.sw, c.sh, c.dw, c.dh);
    Rect s = {0, 0, c.sw, c.sh}, d = {0, 0, c.dw, c.dh};
    for (auto _ : state)
        stretch_plane(P_DST, P_SRC, &d, &s, c.masked ? &target_mask : nullptr, c.masked ? &source_mask : nullptr, 0);
    state.SetItemsProcessed((int64_t)state.iterations() * c.dw * c.dh);
}

static void BM_cv_resize_32(benchmark::State &state)
{
    OneThread one_thread;
    const StretchCase &c = STRETCH_CASES[state.range(0)];
    open_planes(c.sw, c.sh, c.dw, c.dh);
    cv::Mat in = plane_image(P_SRC), out = plane_image(P_DST);
    cv::Mat mask_in = mask_bytes(&source_mask), mask_out = mask_bytes(&target_mask);
    int interpolation = (c.sw < c.dw && c.sh < c.dh) ? cv::INTER_CUBIC : cv::INTER_AREA;
    for (auto _ : state) {
        cv::resize(in, out, out.size(), 0, 0, interpolation);
        if (c.masked)
            cv::resize(mask_in, mask_out, mask_out.size(), 0, 0, interpolation);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * c.dw * c.dh);
}

// The physical limit: a memcpy of the bytes a case writes.
static void BM_memcpy_written(benchmark::State &state)
{
    std::vector<uint8_t> a((size_t)state.range(0), 1), b(a.size());
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_stretch_blit_32)->ArgName("case")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cv_resize_32)->ArgName("case")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_written)->Arg(1440 * 1080 * 4)->Arg(150 * 250 * 5)->Unit(benchmark::kMicrosecond);

// Blur (a box of 2 x count + 3) and sharpen over an 800 x 600 plane, with and
// without its mask.
static void BM_blur_plane_32(benchmark::State &state)
{
    OneThread one_thread;
    int count = (int)state.range(0), masked = (int)state.range(1);
    open_planes(800, 600, 8, 8);
    for (auto _ : state)
        blur_plane(P_SRC, masked ? &source_mask : nullptr, count);
}

static void BM_cv_blur_32(benchmark::State &state)
{
    OneThread one_thread;
    int count = (int)state.range(0), masked = (int)state.range(1);
    open_planes(800, 600, 8, 8);
    cv::Mat image = plane_image(P_SRC), mask = mask_bytes(&source_mask), out, mask_out;
    cv::Size box(2 * count + 3, 2 * count + 3);
    for (auto _ : state) {
        cv::blur(image, out, box, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        if (masked)
            cv::blur(mask, mask_out, box, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    }
}

static void BM_sharpen_plane_32(benchmark::State &state)
{
    OneThread one_thread;
    int masked = (int)state.range(0);
    open_planes(800, 600, 8, 8);
    for (auto _ : state)
        sharpen_plane(P_SRC, masked ? &source_mask : nullptr, 1);
}

static void BM_cv_filter2d_32(benchmark::State &state)
{
    OneThread one_thread;
    int masked = (int)state.range(0);
    open_planes(800, 600, 8, 8);
    float k[9] = {-0.11111111f, -0.11111111f, -0.11111111f, -0.11111111f, 1.8888889f,
                  -0.11111111f, -0.11111111f, -0.11111111f, -0.11111111f};
    cv::Mat kernel(3, 3, CV_32FC1, k), image = plane_image(P_SRC), mask = mask_bytes(&source_mask), out, mask_out;
    for (auto _ : state) {
        cv::filter2D(image, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        if (masked)
            cv::filter2D(mask, mask_out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    }
}

BENCHMARK(BM_blur_plane_32)->ArgNames({"count", "masked"})->Args({0, 0})->Args({2, 0})->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cv_blur_32)->ArgNames({"count", "masked"})->Args({0, 0})->Args({2, 0})->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sharpen_plane_32)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cv_filter2d_32)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_written)->Arg(800 * 600 * 4)->Unit(benchmark::kMicrosecond);

// A 300 x 500 sprite with its mask turned by 30 degrees into 420 x 520.
static void BM_rotate_zoom_plane_32(benchmark::State &state)
{
    OneThread one_thread;
    int masked = (int)state.range(0);
    open_planes(300, 500, 420, 520);
    Rect r = {0, 0, 420, 520};
    for (auto _ : state)
        rotate_zoom_plane(&r, P_DST, P_SRC, masked ? &target_mask : nullptr, masked ? &source_mask : nullptr, 0, 1.0,
                          30.0, 210, 260, 150, 250);
}

static void BM_cv_warp_affine_32(benchmark::State &state)
{
    OneThread one_thread;
    int masked = (int)state.range(0);
    open_planes(300, 500, 420, 520);
    cv::Mat in = plane_image(P_SRC), out = plane_image(P_DST);
    cv::Mat mask_in = mask_bytes(&source_mask), mask_out = mask_bytes(&target_mask);
    cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(150, 250), 30.0, 1.0);
    matrix.at<double>(0, 2) += 210 - 150;
    matrix.at<double>(1, 2) += 260 - 250;
    int flags = cv::INTER_CUBIC | cv::WARP_FILL_OUTLIERS;
    for (auto _ : state) {
        cv::warpAffine(in, out, matrix, out.size(), flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        if (masked)
            cv::warpAffine(mask_in, mask_out, matrix, mask_out.size(), flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    }
}

BENCHMARK(BM_rotate_zoom_plane_32)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cv_warp_affine_32)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_written)->Arg(420 * 520 * 5)->Unit(benchmark::kMicrosecond);

// The own paths at 16 and 24 bits, on the pixel counts of the 32-bit cases
// above (the same sizes), beside those OpenCV calls.
static void BM_stretch_blit_own(benchmark::State &state)
{
    int depth = (int)state.range(0), smooth = (int)state.range(2);
    const StretchCase &c = STRETCH_CASES[state.range(1)];
    open_planes(c.sw, c.sh, c.dw, c.dh, depth);
    Rect s = {0, 0, c.sw, c.sh}, d = {0, 0, c.dw, c.dh};
    for (auto _ : state)
        stretch_plane(P_DST, P_SRC, &d, &s, c.masked ? &target_mask : nullptr, c.masked ? &source_mask : nullptr,
                      smooth);
    state.SetItemsProcessed((int64_t)state.iterations() * c.dw * c.dh);
}

static void BM_blur_plane_own(benchmark::State &state)
{
    int depth = (int)state.range(0), masked = (int)state.range(1);
    open_planes(800, 600, 8, 8, depth);
    for (auto _ : state)
        blur_plane(P_SRC, masked ? &source_mask : nullptr, 1);
}

static void BM_sharpen_plane_own(benchmark::State &state)
{
    int depth = (int)state.range(0), masked = (int)state.range(1);
    open_planes(800, 600, 8, 8, depth);
    for (auto _ : state)
        sharpen_plane(P_SRC, masked ? &source_mask : nullptr, 1);
}

static void BM_rotate_zoom_plane_own(benchmark::State &state)
{
    int depth = (int)state.range(0), masked = (int)state.range(1), smooth = (int)state.range(2);
    open_planes(300, 500, 420, 520, depth);
    Rect r = {0, 0, 420, 520};
    for (auto _ : state)
        rotate_zoom_plane(&r, P_DST, P_SRC, masked ? &target_mask : nullptr, masked ? &source_mask : nullptr, smooth,
                          1.0, 30.0, 210, 260, 150, 250);
}

// Depth 16 and 24, the second argument 0 and 1, and a third one 0 and 1 where it is asked for.
static void own_depths(benchmark::internal::Benchmark *b, int third)
{
    for (int depth : {16, 24})
        for (int second : {0, 1}) {
            if (!third)
                b->Args({depth, second});
            else
                for (int last : {0, 1})
                    b->Args({depth, second, last});
        }
}

BENCHMARK(BM_stretch_blit_own)
    ->ArgNames({"depth", "case", "smooth"})
    ->Apply([](benchmark::internal::Benchmark *b) { own_depths(b, 1); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_blur_plane_own)
    ->ArgNames({"depth", "masked"})
    ->Apply([](benchmark::internal::Benchmark *b) { own_depths(b, 0); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sharpen_plane_own)
    ->ArgNames({"depth", "masked"})
    ->Apply([](benchmark::internal::Benchmark *b) { own_depths(b, 0); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rotate_zoom_plane_own)
    ->ArgNames({"depth", "masked", "smooth"})
    ->Apply([](benchmark::internal::Benchmark *b) { own_depths(b, 1); })
    ->Unit(benchmark::kMicrosecond);
