// Fuzzes the game data parser ("gamedata.txt" of the install folder): a
// refused text leaves the tables as they were, and an accepted one leaves the
// rotation within 0..7 and every name terminated inside its field.
#include "common/game_data.h"

#include <cstdint>
#include <cstring>
#include <string>

static void check_name(const char *field, size_t bytes)
{
    if (strnlen(field, bytes) >= bytes)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GameData before;
    reset_game_data(&before);
    GameData parsed = before;
    std::string error;
    if (!parse_game_data(std::string(reinterpret_cast<const char *>(data), size), &parsed, &error)) {
        if (memcmp(&parsed, &before, sizeof parsed) != 0 || error.empty())
            __builtin_trap();
        return 0;
    }
    if (parsed.script_rotation < 0 || parsed.script_rotation > 7)
        __builtin_trap();
    auto check_names = [](const auto &names) {
        for (const auto &name : names)
            check_name(name, sizeof name);
    };
    check_names(parsed.ending_scripts);
    check_names(parsed.character_prefixes_a);
    check_names(parsed.character_prefixes_b);
    check_name(parsed.character_prefix_exception, sizeof parsed.character_prefix_exception);
    check_names(parsed.petal_images);
    check_names(parsed.speaker_prefixes);
    check_names(parsed.sample_prefixes);
    return 0;
}
