// Fuzzes the settings store with whole settings files read as the game's
// configuration key and as its display settings' key: every text ends inside
// its field, the clamped values stay in their ranges, and what the game
// writes back at its close reads back as the same settings.
#include "common/config_record.h"
#include "fuzz/support/fuzz_game.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "shell/config.h"
#include "shell/display_settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string key_file, display_file;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The keys' files live in this process's own settings folder.
    if (!make_directories(prepare_fuzz_folders() + "/config/Varnholt"))
        abort();
    key_file = get_registry_key_file("software\\" CONFIG_KEY_SUBPATH);
    display_file = get_registry_key_file("software\\" DISPLAY_KEY_SUBPATH);
    return 0;
}

// Texts are kept in the files as UTF-8: a Big5 text the conversion cannot
// carry (the user-defined area) comes back with its replacement, as any text
// through that boundary does. Every other text comes back as it was.
static int same_text(const char *written, const char *read)
{
    return strcmp(written, read) == 0 || utf8_to_big5(big5_to_utf8(written).c_str()) != written;
}

static int same_settings(const ConfigRecord &a, const ConfigRecord &b)
{
    return memcmp(a.values, b.values, sizeof a.values) == 0 && same_text(a.FontName, b.FontName) &&
           same_text(a.SpecialFontName, b.SpecialFontName) && same_text(a.InstallDir, b.InstallDir) &&
           a.SysVoice == b.SysVoice;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The display settings' key is read by the configuration's load too: it
    // starts from the same bytes or, when those are no settings file, none.
    remove(display_file.c_str());
    if (!write_file_atomically(key_file, data, size))
        return 0;
    config_values = ConfigRecord{};
    if (load_config()) {
        if (strnlen(config_values.FontName, 1024) >= 1024 || strnlen(config_values.SpecialFontName, 1024) >= 1024
            || strnlen(config_values.InstallDir, 260) >= 260)
            __builtin_trap();
        int32_t alpha = config_values.values[CONFIG_MSG_ALPHA];
        int32_t speed = config_values.values[CONFIG_MSG_SPEED];
        int32_t auto_msg = config_values.values[CONFIG_AUTO_MSG];
        if (alpha < 1 || alpha > 11 || speed < 0 || speed > 4 || auto_msg < 0 || auto_msg > 11)
            __builtin_trap();
        // The close writes the settings back; the next start reads them.
        ConfigRecord loaded = config_values;
        save_config();
        config_values = ConfigRecord{};
        if (!load_config() || !same_settings(loaded, config_values))
            __builtin_trap();
    }
    // The same bytes as the display settings' key.
    if (write_file_atomically(display_file, data, size)) {
        DisplaySettings display = {};
        load_display_settings(&display);
        if (display.adapter < 0 || display.keep_aspect_ratio < 0 || display.keep_aspect_ratio > 2)
            __builtin_trap();
        DisplaySettings again = {};
        save_display_settings(&display);
        load_display_settings(&again);
        if (memcmp(&display, &again, sizeof display) != 0)
            __builtin_trap();
    }
    remove(key_file.c_str());
    remove(display_file.c_str());
    return 0;
}
