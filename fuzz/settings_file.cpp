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

static std::string key_file;

// The settings live in a folder of their own beside the fuzz target (inside
// the build tree), made afresh at every start.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        abort();
    std::filesystem::path folder = exe.parent_path() / "settings_file-config";
    std::filesystem::remove_all(folder, error);
    if (!make_directories((folder / "Varnholt").string()))
        abort();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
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
