// Page-mode and backlog speed: one frame of a three-line page message
// revealing with ten fades pending, the backlog's lines built from a full
// ring, and its page of 17 lines drawn; each beside a memcpy of the bytes it
// moves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/text/text_bench_fixture.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/fonts.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/page_mode.h"
#include "text/page_record.h"
#include "text/reveal.h"

// A device with the page's planes, the 12 x 24 and 14 x 28 caches; the
// installed face when there is one, else the fake backend.
static void open_page_bench()
{
    static int opened = 0;
    if (opened)
        return;
    opened = 1;
    choose_bench_face();
    config_values.values[CONFIG_MSG_SPEED] = 3;
    create_windowed_device(nullptr, 0);
    for (int p : {1, 5, 6, 7, 9, 10})
        create_plane(p, 800, 600);
    create_standard_glyph_caches();
    create_page_buffers();
}

static void parse_page_message(const std::string &text)
{
    parse_bench_message(text);
    layout_message_text();
    count_message_lines(message_state.text, message_state.line_bytes);
}

static void BM_PageRevealFrameWithTenFades(benchmark::State &state)
{
    open_page_bench();
    page_record = PageRecord{};
    page_record.page_mode = 1;
    page_record.page_window_type = 2;
    parse_page_message(glyph_line(0) + glyph_line(7) + glyph_line(13));
    message_state.shown = message_state.waiting = 1;
    message_state.full_redraw = 1;
    update_page_mode_text(1, 0, 15); // the background, the first bytes
    for (auto _ : state) {
        rewind_bench_reveal();
        for (int i = 0; i < 10; i++)
            queue_glyph_fade(0, {50 + 28 * i, 89, 78 + 28 * i, 117}, 0, 0, 0, 0, 14, 0, 1);
        update_page_mode_text(2, 0, 30);
    }
    state.SetBytesProcessed(state.iterations() * 800 * 600 * 4);
}
BENCHMARK(BM_PageRevealFrameWithTenFades)->Unit(benchmark::kMicrosecond);

// The page's own copy of a frame: plane 5 to the scene.
static void BM_MemcpyPageBytes(benchmark::State &state)
{
    run_memcpy_once(state, 800 * 600 * 4);
}
BENCHMARK(BM_MemcpyPageBytes)->Unit(benchmark::kMicrosecond);

// A full ring of three-line messages with names.
static void fill_backlog()
{
    clear_backlog();
    for (int i = 0; i < 300; i++) {
        parse_page_message(glyph_line(i) + "\\n" + glyph_line(i + 3) + "\\n" + glyph_line(i + 5));
        message_state.has_name = 1;
        strcpy(message_state.name, "NAME");
        record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    }
}

static void BM_BacklogLinesOfAFullRing(benchmark::State &state)
{
    open_page_bench();
    fill_backlog();
    for (auto _ : state) {
        build_backlog_lines();
        benchmark::DoNotOptimize(backlog_lines);
    }
    state.SetItemsProcessed(state.iterations() * 255);
    state.SetBytesProcessed(state.iterations() * (int64_t)backlog_total_lines * (int64_t)sizeof(BacklogLine));
    free_backlog_lines();
}
BENCHMARK(BM_BacklogLinesOfAFullRing)->Unit(benchmark::kMicrosecond);

static void BM_MemcpyBacklogLines(benchmark::State &state)
{
    run_memcpy_once(state, (size_t)(255 * 4 + 254) * sizeof(BacklogLine));
}
BENCHMARK(BM_MemcpyBacklogLines)->Unit(benchmark::kMicrosecond);

// The backlog screen drawn with its page of 17 lines laid out again (the
// scroll's cost): base, buttons, lines, the page through its coverage.
static void BM_BacklogPageDraw(benchmark::State &state)
{
    open_page_bench();
    fill_backlog();
    BacklogScreen &s = backlog_screen;
    create_plane(923, 800, 600);
    s.image_count = BACKLOG_IMAGE_COUNT;
    for (int k = 1; k < BACKLOG_IMAGE_COUNT; k++) {
        create_plane(923 + k, 30, 30);
        s.placements[k] = {30, 30, 750, (uint32_t)(100 + 50 * ((k - 1) % 4 + 1)), 0, 0};
    }
    s.placements[0] = {800, 600, 0, 0, 0, 0};
    create_plane(BACKLOG_PAGE_PLANE, BACKLOG_PAGE_WIDTH, 600);
    create_plane(BACKLOG_HIGHLIGHT_PLANE, 648, 237);
    create_mask_buffer(&s.page_alpha, BACKLOG_PAGE_WIDTH, 600);
    build_backlog_lines();
    backlog.open = 1;
    backlog_hover = BACKLOG_HOVER_LINE + 3;
    for (auto _ : state) {
        s.page_dirty = 1;
        draw_backlog();
    }
    state.SetBytesProcessed(state.iterations() * 800 * 600 * 4 * 2);
    backlog.open = 0;
    free_backlog_lines();
}
BENCHMARK(BM_BacklogPageDraw)->Unit(benchmark::kMicrosecond);

static void BM_MemcpyTwoScreens(benchmark::State &state)
{
    run_memcpy_there_and_back(state, 800 * 600 * 4);
}
BENCHMARK(BM_MemcpyTwoScreens)->Unit(benchmark::kMicrosecond);
