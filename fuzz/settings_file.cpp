// Fuzzes the settings store with whole settings files read as the game's
// configuration key: every text ends inside its field and the clamped values
// stay in their ranges.
#include "common/config_record.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "shell/config.h"
#include "shell/display_settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

static std::string folder_made;
static std::string key_file;

static void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_made, ignored);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/sorvane-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    folder_made = folder;
    atexit(remove_folder);
    setenv("XDG_CONFIG_HOME", folder, 1);
    make_directories(std::string(folder) + "/Varnholt");
    key_file = get_registry_key_file("software\\" CONFIG_KEY_SUBPATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
    }
    // The same bytes as the display settings' key.
    std::string display_file = get_registry_key_file("software\\" DISPLAY_KEY_SUBPATH);
    if (write_file_atomically(display_file, data, size)) {
        DisplaySettings display;
        load_display_settings(&display);
        if (display.adapter < 0 || display.keep_aspect_ratio < 0 || display.keep_aspect_ratio > 2)
            __builtin_trap();
    }
    return 0;
}
