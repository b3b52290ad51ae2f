// What the text benchmarks share.
#include "bench/text/text_bench_fixture.h"

#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "platform/font.h"
#include "text/fonts.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/reveal.h"

// Prepares the shared state the text benchmarks start from and times plain memory copies beside
// them. The face is settled first and written into the configuration, so text work after it uses
// the same font. A benchmark then builds a line, parses it into message_state, and can rewind the
// reveal counters between passes without parsing again.
const char *bench_face = "MingLiu";

void choose_bench_face()
{
    static int chosen = 0;
    // Only the probe is guarded; later calls still rewrite the configuration below.
    if (!chosen) {
        chosen = 1;
        PlatformFont *probe = create_platform_font(bench_face, 12, 24, 700, 1);
        if (!probe) {
            use_fake_fonts(1);
            bench_face = "FakeMing";
        }
        destroy_platform_font(probe);
    }
    strcpy(config_values.FontName, bench_face);
    config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
}

std::string glyph_line(int shift)
{
    std::string s;
    for (int i = 0; i < 26; i++) {
        s += (char)0xA4;
        // With shift 50, characters 0..9 take trail bytes 0x72..0x7B and the tenth wraps to 0x40;
        // 26 steps below 60 never repeat.
        s += (char)(0x40 + (i + shift) % 60);
    }
    return s;
}

void parse_bench_message(const std::string &text)
{
    reset_message_for_text(text.c_str());
    parse_ruby(message_state.text, 0);
    parse_message_codes(15, message_state.text, 0, 0);
}

void rewind_bench_reveal()
{
    message_state.revealed_bytes = 60;
    message_state.current_line = 1;
    message_state.line_cells = 8;
    message_state.complete = 0;
    glyph_fade_queue.count = 0;
}

void run_memcpy_once(benchmark::State &state, size_t bytes)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}

void run_memcpy_there_and_back(benchmark::State &state, size_t bytes)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), bytes);
        memcpy(a.data(), b.data(), bytes);
        benchmark::DoNotOptimize(a.data());
    }
    // Doubled because each iteration copies the block twice.
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes * 2);
}
