// Speed of the archive and image readers, each beside a memcpy of the same
// output size in the same run: LZSS decoding of an 800 x 600 background,
// archive lookups, and whole background loads (read, decode, palette, filter).
// Run: bash scripts/bench.sh --benchmark_filter=Archive
#include <benchmark/benchmark.h>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/lzss.h"
#include "common/config_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

enum { BG_WIDTH = 800, BG_HEIGHT = 600, BG_PLANE = BG_WIDTH * BG_HEIGHT, BG_BYTES = 3 * BG_PLANE };

// Two backgrounds of the game's kind. Painted: a sky gradient, hills shaded
// by height and flat shapes with hard edges. Textured: the same with a fine
// random texture over the lower half, which leaves short matches only (the
// slow case of the decoder).
static std::vector<uint8_t> make_background_planes(int textured)
{
    std::vector<uint8_t> planes(BG_BYTES);
    uint32_t seed = 12345;
    for (int y = 0; y < BG_HEIGHT; y++) {
        for (int x = 0; x < BG_WIDTH; x++) {
            int v[3];
            int hill = 300 + (int)(60 * sin(x / 90.0)) + (x / 7) % 3;
            if (y < 250 && y < hill) {
                v[0] = 255 - y / 3;
                v[1] = 200 - y / 4;
                v[2] = 150 - y / 5;
            } else if ((x / 120 + y / 90) % 3 == 0) {
                v[0] = 90;
                v[1] = 60 + (x / 200) * 20;
                v[2] = 40;
            } else {
                int noise = 0;
                if (textured) {
                    seed = seed * 1103515245u + 12345u;
                    noise = (int)((seed >> 16) % 6);
                }
                v[0] = 60 + (y - 250) / 8 + noise;
                v[1] = 120 + (y - 250) / 4 + (x - hill) / 64 + noise;
                v[2] = 80 + noise;
            }
            for (int c = 0; c < 3; c++)
                planes[(size_t)c * BG_PLANE + (size_t)y * BG_WIDTH + x] = (uint8_t)v[c];
        }
    }
    return planes;
}

static std::vector<uint8_t> encode_to_memory(const std::vector<uint8_t> &input)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    encode_lzss(input.data(), f, (uint32_t)input.size());
    fclose(f);
    std::vector<uint8_t> out(data, data + size);
    free(data);
    return out;
}

static void BM_ArchiveMemcpyBackground(benchmark::State &state)
{
    std::vector<uint8_t> src(BG_BYTES, 1), dst(BG_BYTES);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), BG_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BG_BYTES);
}
BENCHMARK(BM_ArchiveMemcpyBackground);

static void decode_background(benchmark::State &state, int textured)
{
    std::vector<uint8_t> stream = encode_to_memory(make_background_planes(textured));
    std::vector<uint8_t> out(BG_BYTES);
    for (auto _ : state) {
        size_t produced;
        if (!decode_lzss(stream.data(), stream.size(), out.data(), out.size(), &produced) || produced != BG_BYTES)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BG_BYTES);
    state.counters["packed_bytes"] = (double)stream.size();
}

static void BM_ArchiveLzssDecodePaintedBackground(benchmark::State &state)
{
    decode_background(state, 0);
}
BENCHMARK(BM_ArchiveLzssDecodePaintedBackground);

static void BM_ArchiveLzssDecodeTexturedBackground(benchmark::State &state)
{
    decode_background(state, 1);
}
BENCHMARK(BM_ArchiveLzssDecodeTexturedBackground);

static void BM_ArchiveLzssEncodeThumbnail(benchmark::State &state)
{
    // The save thumbnail: 88 x 66 x 3 bytes, taken from the background's corner.
    std::vector<uint8_t> planes = make_background_planes(1);
    std::vector<uint8_t> thumbnail(88 * 66 * 3);
    for (size_t i = 0; i < thumbnail.size(); i++)
        thumbnail[i] = planes[(i * 97) % planes.size()];
    FILE *sink = fopen("/dev/null", "wb");
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_lzss(thumbnail.data(), sink, (uint32_t)thumbnail.size()));
    fclose(sink);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)thumbnail.size());
}
BENCHMARK(BM_ArchiveLzssEncodeThumbnail);

static std::string bench_folder;

static void remove_bench_folder()
{
    if (!bench_folder.empty() && system(("rm -rf '" + bench_folder + "'").c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", bench_folder.c_str());
}

// The bench's install folder: a CHIP.ARC of 1000 small entries and the
// 800 x 600 backgrounds (24-bit and 8-bit), packed by the arc tool.
static const std::string &bench_install_folder()
{
    std::string &folder = bench_folder;
    if (!folder.empty())
        return folder;
    char templ[] = "/tmp/sorvane-bench-XXXXXX";
    folder = mkdtemp(templ);
    atexit(remove_bench_folder);
    std::string files = folder + "/files";
    mkdir(files.c_str(), 0755);
    for (int i = 0; i < 1000; i++) {
        std::string path = files + "/ev" + std::to_string(i) + ".gux";
        FILE *f = fopen(path.c_str(), "wb");
        fputs("x", f);
        fclose(f);
    }
    std::vector<uint8_t> planes = make_background_planes(1);
    // 24-bit: the planes as they are. 8-bit: indices into a palette of 64 colours.
    std::vector<uint8_t> indices(BG_PLANE);
    for (size_t i = 0; i < BG_PLANE; i++)
        indices[i] = (uint8_t)((planes[i] / 16) * 4 + planes[BG_PLANE + i] / 64);
    struct { const char *name; const std::vector<uint8_t> *data; uint16_t bits; } images[] = {
        {"/bg24.gux", &planes, 24}, {"/bg8.gux", &indices, 8},
    };
    for (auto &image : images) {
        FILE *f = fopen((files + image.name).c_str(), "w+b");
        ImageEntry entry = {BG_WIDTH, BG_HEIGHT, 0, 0, 0, 0};
        ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, 1, image.bits, &entry};
        write_container_header(f, &header);
        if (image.bits == 8) {
            uint8_t palette[CONTAINER_PALETTE_BYTES];
            for (int i = 0; i < 256; i++)
                palette[4 * i] = (uint8_t)i, palette[4 * i + 1] = (uint8_t)(255 - i), palette[4 * i + 2] = 77,
                palette[4 * i + 3] = 0;
            fwrite(palette, 1, sizeof palette, f);
        }
        entry.packed_size = encode_lzss(image.data->data(), f, (uint32_t)image.data->size());
        write_container_header(f, &header);
        fclose(f);
    }
    std::string command = std::string(SORVANE_BINARY_DIR) + "/arc pack " + folder + "/CHIP.ARC " + files;
    if (system(command.c_str()) != 0)
        fprintf(stderr, "arc pack failed\n");
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", folder.c_str());
    return folder;
}

static void BM_ArchiveLookupInTable(benchmark::State &state)
{
    std::string path = bench_install_folder() + "/CHIP.ARC";
    FILE *f = fopen(path.c_str(), "rb");
    struct stat st;
    fstat(fileno(f), &st);
    ArchiveTable table;
    read_archive_table(fileno(f), (uint64_t)st.st_size, &table);
    fclose(f);
    int i = 0;
    char name[32];
    for (auto _ : state) {
        snprintf(name, sizeof name, "EV%d.GUX", i++ % 1000);
        benchmark::DoNotOptimize(find_archive_record(&table, name));
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_ArchiveLookupInTable);

static void BM_ArchiveOpenAndCloseEntry(benchmark::State &state)
{
    bench_install_folder();
    int i = 0;
    char name[32];
    for (auto _ : state) {
        snprintf(name, sizeof name, "ev%d.gux", i++ % 1000);
        uint32_t size = 0;
        FILE *f = open_install_archive_entry("CHIP.ARC", name, &size);
        if (!f)
            state.SkipWithError("entry not found");
        else
            fclose(f);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_ArchiveOpenAndCloseEntry);

static void load_background(benchmark::State &state, const char *name, int filter)
{
    bench_install_folder();
    std::vector<uint8_t> planes(BG_BYTES + 8);
    for (auto _ : state) {
        ImageEntry entry;
        if (!load_image_planes(&entry, name, "CHIP.ARC", planes.data(), BG_BYTES, 1, filter))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(planes.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BG_BYTES);
}

static void BM_ArchiveLoadBackground24(benchmark::State &state)
{
    load_background(state, "bg24.gux", 0);
}
BENCHMARK(BM_ArchiveLoadBackground24)->Unit(benchmark::kMillisecond);

static void BM_ArchiveLoadBackground8WithFilter(benchmark::State &state)
{
    load_background(state, "bg8.gux", 4);
}
BENCHMARK(BM_ArchiveLoadBackground8WithFilter)->Unit(benchmark::kMillisecond);
