// Instructions per second of the interpreter on a tight loop of continuing
// instructions (two variable instructions and a conditional jumping back),
// beside a memcpy of the instruction bytes the loop runs through.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "script/script_file.h"
#include "script/vm.h"

enum { LOOP_ROUNDS = 10000, LOOP_BYTES = 8 + 8 + 11 };

// Assembles the loop with the project's ryk into a temporary folder, makes it
// the current directory and loads the script.
static int load_loop_script()
{
    static int loaded = 0;
    if (loaded)
        return load_script("LOOP");
    char folder[] = "/tmp/sorvane-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    std::string text = "top:\n"
                       "    var 1 1 0 0\n"
                       "loop:\n"
                       "    var 2 1 0 1\n"
                       "    var 2 2 0 3\n"
                       "    if 1 1 " + std::to_string(LOOP_ROUNDS) + " loop\n"
                       "    yield\n"
                       "    jump top\n";
    std::string source = std::string(folder) + "/loop.txt";
    FILE *f = fopen(source.c_str(), "w");
    if (!f)
        return 0;
    fputs(text.c_str(), f);
    fclose(f);
    std::string command = std::string(SORVANE_BINARY_DIR) + "/ryk asm " + source + " " + folder + "/LOOP.ryk";
    if (system(command.c_str()) != 0 || chdir(folder) != 0)
        return 0;
    loaded = 1;
    return load_script("LOOP");
}

// One frame runs 3 x 10000 loop instructions plus the jump, the reset and the yield.
static void BM_vm_tight_loop(benchmark::State &state)
{
    if (!load_loop_script()) {
        state.SkipWithError("cannot assemble or load the loop script");
        return;
    }
    uint32_t now = 0;
    for (auto _ : state) {
        now += 15;
        benchmark::DoNotOptimize(vm_tick(now, 0));
    }
    state.SetItemsProcessed(state.iterations() * (3 * LOOP_ROUNDS + 3));
    state.counters["instructions/s"] =
        benchmark::Counter((double)state.iterations() * (3 * LOOP_ROUNDS + 3), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_vm_tight_loop);

// The same instruction bytes copied once per frame: the bound of merely
// reading through them.
static void BM_memcpy_loop_bytes(benchmark::State &state)
{
    std::vector<uint8_t> from((size_t)LOOP_BYTES * LOOP_ROUNDS, 1), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)from.size());
}
BENCHMARK(BM_memcpy_loop_bytes);
