// Fuzzes the system save file ("save000": play time, persistent variables,
// read flags and their counts, glossary states) as a new game reads it. The
// input patches a file of zeros at the offset its first four bytes name. The
// file the game writes back holds what it read; then the game plays the fuzz
// game's script SYSSAVE over it, with read messages skipped.
#include "archive/little_endian.h"
#include "common/config_record.h"
#include "fuzz/support/fuzz_game.h"
#include "platform/files.h"
#include "screens/save_files.h"
#include "shell/config.h"

#include <cstdint>
#include <cstdlib>
#include <string>

static std::string system_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game();
    system_path = std::string(save_folder) + "/save000";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    std::string file(SYSTEM_SAVE_BYTES, '\0');
    size_t at = read_u32_le(data) % SYSTEM_SAVE_BYTES;
    size_t n = size - 4 < SYSTEM_SAVE_BYTES - at ? size - 4 : SYSTEM_SAVE_BYTES - at;
    file.replace(at, n, reinterpret_cast<const char *>(data + 4), n);
    if (!write_file_atomically(system_path, file.data(), file.size()))
        abort();
    if (restart_fuzz_game("SYSSAVE")) {
        std::string written;
        if (!write_system_save() || read_checked_file(system_path, SYSTEM_SAVE_BYTES, &written) != FILE_CHECK_OK ||
            written != file)
            __builtin_trap();
        config_values.values[CONFIG_AUTO_SKIP] = 1;
        run_fuzz_frames(8);
    }
    end_fuzz_game();
    return 0;
}
