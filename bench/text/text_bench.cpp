// Text speed: cached 12 x 24 glyphs drawn into the 800 x 200 text plane with
// and without the outline, one frame of a three-line message revealing with
// ten fades pending, and the layout of a 1023-byte message; each beside a
// memcpy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/text/text_bench_fixture.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/reveal.h"

static std::vector<uint8_t> bench_alpha(800 * 200);

// A device, the window planes and the 12 x 24 cache; the installed face when
// there is one, else the fake backend.
static void open_text_bench()
{
    static int opened = 0;
    if (opened)
        return;
    opened = 1;
    choose_bench_face();
    config_values.values[CONFIG_MSG_ALPHA] = 11;
    create_windowed_device(nullptr, 0);
    create_plane(1, 800, 600);
    for (int p : {2, 3, 4})
        create_plane(p, 800, 200);
    create_glyph_cache(12, 24, bench_face);
    create_message_window_buffers();
}

static void BM_CachedGlyphs(benchmark::State &state)
{
    open_text_bench();
    config_values.values[CONFIG_FONT_EDGE] = (int)state.range(0);
    std::string line = glyph_line();
    draw_text(3, 15, 49, 86, 12, 24, bench_face, line.c_str(), bench_alpha.data(), nullptr);
    for (auto _ : state) {
        draw_text(3, 15, 49, 86, 12, 24, bench_face, line.c_str(), bench_alpha.data(), nullptr);
        benchmark::DoNotOptimize(bench_alpha.data());
    }
    state.SetItemsProcessed(state.iterations() * 26);
    // A glyph cell written as colour (4 bytes) and coverage (1 byte).
    state.SetBytesProcessed(state.iterations() * 26 * 24 * 24 * 5);
    config_values.values[CONFIG_FONT_EDGE] = 0;
}
BENCHMARK(BM_CachedGlyphs)->Arg(0)->Arg(1)->ArgNames({"outline"});

static void BM_MemcpyGlyphBytes(benchmark::State &state)
{
    run_memcpy_once(state, 26 * 24 * 24 * 5);
}
BENCHMARK(BM_MemcpyGlyphBytes);

// A three-line message, 60 bytes shown, two more characters revealed in this
// frame with ten fade rectangles pending.
static void BM_RevealFrameWithTenFades(benchmark::State &state)
{
    open_text_bench();
    config_values.values[CONFIG_MSG_SPEED] = 3;
    parse_bench_message(glyph_line() + glyph_line() + glyph_line());
    layout_message_text();
    message_state.shown = message_state.waiting = 1;
    message_state.full_redraw = 1;
    draw_message_window(1, 0, 15); // the first byte, the background
    for (auto _ : state) {
        rewind_bench_reveal();
        for (int i = 0; i < 10; i++)
            queue_glyph_fade(0, {49 + 24 * i, 86, 73 + 24 * i, 110}, 0, 0, 0, 0, 0, 0, 0);
        draw_message_window(2, 0, 30);
    }
    state.SetBytesProcessed(state.iterations() * 800 * 200 * 4 * 2);
}
BENCHMARK(BM_RevealFrameWithTenFades)->Unit(benchmark::kMicrosecond);

// The window's own copies of a frame: plane 4 to 2 and 2 to the scene.
static void BM_MemcpyWindowBytes(benchmark::State &state)
{
    run_memcpy_there_and_back(state, 800 * 200 * 4);
}
BENCHMARK(BM_MemcpyWindowBytes)->Unit(benchmark::kMicrosecond);

static void BM_Layout1023Bytes(benchmark::State &state)
{
    open_text_bench();
    std::string text;
    while (text.size() + 2 <= 1020)
        text += glyph_line().substr(0, 2 * (1 + text.size() % 13));
    parse_bench_message(text.substr(0, 1020) + "abc");
    for (auto _ : state) {
        layout_message_text();
        benchmark::DoNotOptimize(message_state.layout);
    }
    state.SetBytesProcessed(state.iterations() * 1023);
}
BENCHMARK(BM_Layout1023Bytes);

static void BM_Memcpy1023Words(benchmark::State &state)
{
    std::vector<uint32_t> a(1023, 1), b(1023);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), 1023 * 4);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * 1023);
}
BENCHMARK(BM_Memcpy1023Words);
