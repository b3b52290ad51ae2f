// Speed of the archive and image readers, each beside a memcpy of the same
// output size in the same run: LZSS decoding of 800 x 600 backgrounds (with
// LZ4's decoder on the same pictures as the peer), archive lookups, and whole background loads (read, decode, palette, filter).
// Run: bash scripts/bench.sh --benchmark_filter=Archive
#include <benchmark/benchmark.h>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/lzss.h"
#include "common/config_record.h"

#include <cmath>
#include <lz4.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Times the readers on pictures that the bench makes for itself, plus one lake picture taken from
// the build folder. Drawn planes are packed once by encode_lzss, kept by bench_picture for the
// whole run, then decoded in the timed loops and compared with the planes afterwards. The lookup,
// open and load cases work on a real archive instead, which bench_install_folder builds on first
// use in a temporary folder and removes at exit. That function also points
// config_values.InstallDir at the folder, so it has to run before any call that finds CHIP.ARC by
// name alone.
enum { BG_WIDTH = 800, BG_HEIGHT = 600, BG_PLANE = BG_WIDTH * BG_HEIGHT, BG_BYTES = 3 * BG_PLANE };

// Two backgrounds of the game's kind. Painted: a sky gradient, hills shaded
// by height and flat shapes with hard edges. Textured: the same with a fine
// random texture over the lower half, which leaves short matches only (the
// slow case of the decoder).
static std::vector<uint8_t> make_background_planes(int textured)
{
    std::vector<uint8_t> planes(BG_BYTES);
    // The fixed seed gives the same texture on every run, so times and packed sizes can be
    // compared between runs.
    uint32_t seed = 12345;
    for (int y = 0; y < BG_HEIGHT; y++) {
        for (int x = 0; x < BG_WIDTH; x++) {
            int v[3];
            // The hill line runs from about 241 to 361, so it cuts into the sky (rows below 250)
            // only where the sine is near its lowest. At x = 424 the sine term truncates to -59
            // and the ripple is 0, so the hill starts at row 241.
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
                    // One step of a linear congruential generator for each hill pixel. The noise
                    // comes from the upper bits, because the low bits of such a generator repeat
                    // after short periods. It is 0 to 5 and the same for all three colours of the
                    // pixel.
                    seed = seed * 1103515245u + 12345u;
                    noise = (int)((seed >> 16) % 6);
                }
                v[0] = 60 + (y - 250) / 8 + noise;
                v[1] = 120 + (y - 250) / 4 + (x - hill) / 64 + noise;
                v[2] = 80 + noise;
            }
            // The planes lie one after another, not interleaved: byte c * 480000 + y * 800 + x.
            // Plane 1 at x = 2, y = 1 is byte 480802. The formulas above stay within 0 to 255, so
            // the cast cuts nothing off.
            for (int c = 0; c < 3; c++)
                planes[(size_t)c * BG_PLANE + (size_t)y * BG_WIDTH + x] = (uint8_t)v[c];
        }
    }
    return planes;
}

// Packs a buffer through a stdio stream that grows in memory, since encode_lzss writes to a FILE.
static std::vector<uint8_t> encode_to_memory(const std::vector<uint8_t> &input)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    encode_lzss(input.data(), f, (uint32_t)input.size());
    // data and size are certain to be up to date only after a flush or close, so the copy comes
    // after fclose. The buffer then belongs to the caller and is released with free.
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
        // These two calls keep the compiler from dropping a copy whose result nobody reads.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BG_BYTES);
}
BENCHMARK(BM_ArchiveMemcpyBackground);

// The pictures the decoder is measured on: the two drawn here and the demo
// game's lake (its container as the build packed it), each as the decoded
// planes and as the LZSS stream.
enum { PICTURE_PAINTED, PICTURE_TEXTURED, PICTURE_DEMO_LAKE, PICTURE_COUNT };

struct BenchPicture {
    std::vector<uint8_t> planes;
    std::vector<uint8_t> stream;
};

// Fills the picture from the container file and returns 1 only when the stream decodes to exactly
// width * height * 3 bytes. On failure the picture may be half filled, and bench_picture empties
// it.
static int read_demo_lake(BenchPicture *picture)
{
    std::string path = std::string(SORVANE_BINARY_DIR) + "/demo/images/CHIP.ARC/bg_lake.gux";
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        file.insert(file.end(), chunk, chunk + n);
    fclose(f);
    // One 24-bit image: the header, one entry, then the stream.
    size_t start = CONTAINER_HEADER_BYTES + IMAGE_ENTRY_BYTES;
    // A file that ends at or before the stream's start is refused here, which also keeps the two
    // header reads below inside the buffer.
    if (file.size() <= start)
        return 0;
    // Width and height are the first two 32-bit fields of the entry. memcpy reads them because a
    // byte buffer promises no alignment at that offset.
    uint32_t width, height;
    memcpy(&width, &file[CONTAINER_HEADER_BYTES], 4);
    memcpy(&height, &file[CONTAINER_HEADER_BYTES + 4], 4);
    picture->stream.assign(file.begin() + (long)start, file.end());
    picture->planes.resize((size_t)width * height * 3);
    size_t produced = 0;
    return decode_lzss(picture->stream.data(), picture->stream.size(), picture->planes.data(),
                       picture->planes.size(), &produced) &&
           produced == picture->planes.size();
}

// Makes each picture on first request and returns a pointer that stays valid to the end of the
// program, or null when the picture could not be made.
static const BenchPicture *bench_picture(int which)
{
    static BenchPicture pictures[PICTURE_COUNT];
    static int made[PICTURE_COUNT];
    BenchPicture *p = &pictures[which];
    if (!made[which]) {
        // Set before the attempt, so a missing lake file is tried once and not again for every
        // case.
        made[which] = 1;
        if (which == PICTURE_DEMO_LAKE) {
            // Empty planes are the sign of failure for the return below, so whatever a failed read
            // left behind is cleared.
            if (!read_demo_lake(p))
                *p = BenchPicture{};
        } else {
            p->planes = make_background_planes(which == PICTURE_TEXTURED);
            p->stream = encode_to_memory(p->planes);
        }
    }
    return p->planes.empty() ? nullptr : p;
}

// The timed loop shared by the default and the SSE2 cases. The picture and the output buffer are
// made before the loop, so only decoding is measured.
static void decode_picture(benchmark::State &state, int which)
{
    const BenchPicture *picture = bench_picture(which);
    if (!picture) {
        state.SkipWithError("the demo game's pictures are not built");
        return;
    }
    size_t size = picture->planes.size();
    std::vector<uint8_t> out(size);
    for (auto _ : state) {
        size_t produced;
        if (!decode_lzss(picture->stream.data(), picture->stream.size(), out.data(), out.size(), &produced) ||
            produced != size)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The full comparison stands outside the loop, where it adds nothing to the time. It checks
    // the output of the last iteration.
    if (out != picture->planes)
        state.SkipWithError("decoded bytes differ");
    // The rate counts decoded bytes, not packed ones, so that it can be set against the memcpy
    // rate.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
    state.counters["packed_bytes"] = (double)picture->stream.size();
}
// The decoder the engine runs (AVX2 where the processor has it).
static void BM_ArchiveLzssDecode(benchmark::State &state, int which)
{
    decode_picture(state, which);
}
BENCHMARK_CAPTURE(BM_ArchiveLzssDecode, painted, PICTURE_PAINTED);
BENCHMARK_CAPTURE(BM_ArchiveLzssDecode, textured, PICTURE_TEXTURED);
BENCHMARK_CAPTURE(BM_ArchiveLzssDecode, demo_lake, PICTURE_DEMO_LAKE);

// The SSE2 decoder, which processors without AVX2 run.
static void BM_ArchiveLzssDecodeSse2(benchmark::State &state, int which)
{
    // The flag is global, so it is put back afterwards; otherwise the cases that run later would
    // use the SSE2 decoder too. decode_picture returns normally even when it skips, so the restore
    // is reached.
    int avx2 = lzss_decoder.avx2_usable;
    lzss_decoder.avx2_usable = 0;
    decode_picture(state, which);
    lzss_decoder.avx2_usable = avx2;
}
BENCHMARK_CAPTURE(BM_ArchiveLzssDecodeSse2, painted, PICTURE_PAINTED);
BENCHMARK_CAPTURE(BM_ArchiveLzssDecodeSse2, textured, PICTURE_TEXTURED);
BENCHMARK_CAPTURE(BM_ArchiveLzssDecodeSse2, demo_lake, PICTURE_DEMO_LAKE);

// The peer: LZ4's safe decoder on the same planes, packed by LZ4's default compressor.
static void BM_ArchiveLz4Decode(benchmark::State &state, int which)
{
    const BenchPicture *picture = bench_picture(which);
    if (!picture) {
        state.SkipWithError("the demo game's pictures are not built");
        return;
    }
    int size = (int)picture->planes.size();
    // With a buffer of LZ4_compressBound bytes the compressor cannot run out of room.
    std::vector<char> packed((size_t)LZ4_compressBound(size));
    int packed_size = LZ4_compress_default((const char *)picture->planes.data(), packed.data(), size,
                                           (int)packed.size());
    std::vector<char> out((size_t)size);
    for (auto _ : state) {
        // The call returns the decoded size or a negative number on bad input, so one comparison
        // catches both an error and a short result.
        if (LZ4_decompress_safe(packed.data(), out.data(), packed_size, size) != size)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * size);
    state.counters["packed_bytes"] = (double)packed_size;
}
BENCHMARK_CAPTURE(BM_ArchiveLz4Decode, painted, PICTURE_PAINTED);
BENCHMARK_CAPTURE(BM_ArchiveLz4Decode, textured, PICTURE_TEXTURED);
BENCHMARK_CAPTURE(BM_ArchiveLz4Decode, demo_lake, PICTURE_DEMO_LAKE);

static void BM_ArchiveLzssEncodeThumbnail(benchmark::State &state)
{
    // The save thumbnail: 88 x 66 x 3 bytes, taken from the background's corner.
    std::vector<uint8_t> planes = make_background_planes(1);
    std::vector<uint8_t> thumbnail(88 * 66 * 3);
    // Takes every 97th byte and wraps at the end of the planes. The wrap first happens at i =
    // 14846, where 1440062 becomes 62.
    for (size_t i = 0; i < thumbnail.size(); i++)
        thumbnail[i] = planes[(i * 97) % planes.size()];
    // The encoder needs a stream to write to, and /dev/null keeps disk speed out of the figure.
    FILE *sink = fopen("/dev/null", "wb");
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_lzss(thumbnail.data(), sink, (uint32_t)thumbnail.size()));
    fclose(sink);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)thumbnail.size());
}
BENCHMARK(BM_ArchiveLzssEncodeThumbnail);

// Empty until the folder exists; both the builder and the clean-up at exit read it that way.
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
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    char templ[] = "/tmp/sorvane-bench-XXXXXX";
    folder = mkdtemp(templ);
    // Registered while bench_folder is already constructed, so the handler runs before that string
    // is destroyed.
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
    // The first plane gives 16 steps and the second 4, so indices run from 0 to 63. Values 100 and
    // 200 give 6 * 4 + 3 = 27.
    for (size_t i = 0; i < BG_PLANE; i++)
        indices[i] = (uint8_t)((planes[i] / 16) * 4 + planes[BG_PLANE + i] / 64);
    struct { const char *name; const std::vector<uint8_t> *data; uint16_t bits; } images[] = {
        {"/bg24.gux", &planes, 24}, {"/bg8.gux", &indices, 8},
    };
    for (auto &image : images) {
        FILE *f = fopen((files + image.name).c_str(), "w+b");
        ImageEntry entry = {BG_WIDTH, BG_HEIGHT, 0, 0, 0, 0};
        // The header holds a pointer to entry, so the packed size stored in entry later is seen by
        // the second header write.
        ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, 1, image.bits, &entry};
        write_container_header(f, &header);
        if (image.bits == 8) {
            uint8_t palette[CONTAINER_PALETTE_BYTES];
            // Each entry is four bytes, and all 256 are filled although the indices stop at 63.
            // Entry 27 is 27, 228, 77, 0.
            for (int i = 0; i < 256; i++)
                palette[4 * i] = (uint8_t)i, palette[4 * i + 1] = (uint8_t)(255 - i), palette[4 * i + 2] = 77,
                palette[4 * i + 3] = 0;
            fwrite(palette, 1, sizeof palette, f);
        }
        // The packed size is known only once the stream has been written, which is why the header
        // is written a second time after it.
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
    // The descriptor is closed before the loop, so the lookups work on the table in memory alone.
    fclose(f);
    int i = 0;
    char name[32];
    for (auto _ : state) {
        // Walks through the thousand names in turn. Formatting the name is part of the measured
        // time, here and in the open-and-close case.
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

// Times one complete load per iteration. The buffer is 8 bytes longer than the size handed to the
// loader.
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
    // Both pictures count as three full planes of output, even the 8-bit one, whose file stores
    // one index per pixel.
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
