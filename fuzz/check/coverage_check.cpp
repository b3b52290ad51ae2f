// A fuzz target's entry run over the inputs named on the command line, in
// order and in one process as libFuzzer runs them, printing the coverage of
// each run: a line "# INPUT", then one line per edge counter the run touched,
// "INDEX BUCKET OFFSET" (libFuzzer's bucket of the hit count, the edge's
// offset in the program). Two sequences that end with the same input print
// the same last block when the target keeps nothing from one input to the
// next.
//   coverage_NAME INPUT...
// Linked with one target instead of libFuzzer's main; the build instruments
// everything for coverage, and the hooks below receive its counters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

enum { IDLE_US = 300000 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

// The instrumented program registers its counters and their edges before
// main runs (so plain records only: no constructor has run yet).
static uint8_t *counters_start, *counters_end;
static const uintptr_t *edges_start;

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t *start, uint8_t *stop)
{
    // One instrumented module: the program (the engine is linked in whole).
    if (!counters_start) {
        counters_start = start;
        counters_end = stop;
    }
}

// Each edge: its address and flags, in the counters' order.
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t *start, const uintptr_t *)
{
    if (!edges_start)
        edges_start = start;
}

extern "C" char __executable_start;

// The game a target starts is not torn down at exit: no leak report then.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

// libFuzzer's buckets of a hit count: 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+.
static int count_bucket(uint8_t count)
{
    if (count >= 128)
        return 7;
    if (count >= 32)
        return 6;
    if (count >= 16)
        return 5;
    if (count >= 8)
        return 4;
    if (count >= 4)
        return 3;
    return count - 1;
}

static int read_input(const char *path, std::vector<uint8_t> *data)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    data->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        data->insert(data->end(), buffer, buffer + n);
    int ok = !ferror(f);
    fclose(f);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
        return 2;
    }
    if (!counters_start || !edges_start) {
        fprintf(stderr, "%s: the program carries no coverage counters\n", argv[0]);
        return 1;
    }
    // The inputs are read first: a target may change the working folder.
    std::vector<std::vector<uint8_t>> inputs(argc - 1);
    for (int i = 1; i < argc; i++)
        if (!read_input(argv[i], &inputs[i - 1])) {
            fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
    // The fuzz game plays no sound then: streams run on the real clock.
    setenv("SORVANE_FUZZ_SILENT", "1", 1);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // Threads of the target's own (an audio device's) touch their edges
    // whenever they run: what they touch while the target is idle is left
    // out of the report.
    memset(counters_start, 0, counters_end - counters_start);
    usleep(IDLE_US);
    std::vector<uint8_t> idle(counters_start, counters_end);
    for (size_t i = 0; i < inputs.size(); i++) {
        memset(counters_start, 0, counters_end - counters_start);
        // libFuzzer hands over a copy of exactly the input's size.
        uint8_t *copy = static_cast<uint8_t *>(malloc(inputs[i].size() ? inputs[i].size() : 1));
        memcpy(copy, inputs[i].data(), inputs[i].size());
        LLVMFuzzerTestOneInput(copy, inputs[i].size());
        free(copy);
        // Taken before the report, whose own code has counters too.
        std::vector<uint8_t> run(counters_start, counters_end);
        printf("# %s\n", argv[i + 1]);
        for (size_t index = 0; index < run.size(); index++)
            if (run[index] && !idle[index]) {
                uintptr_t offset = edges_start[2 * index] - (uintptr_t)&__executable_start;
                printf("%zu %d 0x%zx\n", index, count_bucket(run[index]), (size_t)offset);
            }
    }
    return 0;
}
