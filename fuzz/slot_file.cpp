// Fuzzes the load of a slot into a running game. The input patches a slot
// saved from the demo (the fuzz game's scene SLOTBASE under way: pictures,
// sounds, effects, a motion and a message) at the offset its first four
// bytes name; with bit 31 of the offset set, the patch goes before the
// records as a thumbnail instead. Each input starts a new game at the demo's
// title, loads the patched slot into it (the checks, then the restore) and
// plays a few frames of what the load brought back.
#include "archive/little_endian.h"
#include "fuzz/support/fuzz_game.h"
#include "platform/files.h"
#include "screens/save_files.h"
#include "shell/config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

enum { BASE_SLOT = 1, INPUT_SLOT = 2 };

static std::string input_path;
static std::string base;

static std::string slot_file_path(int slot)
{
    char name[32];
    snprintf(name, sizeof name, "/save%03d.", slot);
    return std::string(save_folder) + name + save_file_extension;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game();
    if (!restart_fuzz_game("SLOTBASE"))
        abort();
    run_fuzz_frames(20);
    if (!save_game(BASE_SLOT, 0) || read_checked_file(slot_file_path(BASE_SLOT), SLOT_FILE_MAX_BYTES, &base) != FILE_CHECK_OK ||
        base.size() != SLOT_RECORDS_BYTES)
        abort();
    end_fuzz_game();
    input_path = slot_file_path(INPUT_SLOT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t where = read_u32_le(data);
    const char *patch = reinterpret_cast<const char *>(data + 4);
    size_t n = size - 4;
    std::string file;
    if (where & 0x80000000u) {
        file.assign(patch, n);
        file += base;
    } else {
        file = base;
        size_t at = where % SLOT_RECORDS_BYTES;
        file.replace(at, n < SLOT_RECORDS_BYTES - at ? n : SLOT_RECORDS_BYTES - at, patch,
                     n < SLOT_RECORDS_BYTES - at ? n : SLOT_RECORDS_BYTES - at);
    }
    if (restart_fuzz_game("START")) {
        run_fuzz_frames(1);
        if (write_file_atomically(input_path, file.data(), file.size()) && load_game(INPUT_SLOT, 0))
            run_fuzz_frames(2);
    }
    end_fuzz_game();
    return 0;
}
