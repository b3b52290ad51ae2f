// load_config and save_config over one table of the configuration's values,
// the settings-key helpers, and the save folder.
#include "shell/config.h"

#include "common/config_record.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "script/vm.h"
#include "shell/display_settings.h"
#include "shell/game_window.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

WindowPoint message_window_home;
char save_folder[260];
char save_file_extension[256];

enum ConfigValueKind {
    CONFIG_NUMBERS, // little-endian i32s, REG_BINARY
    CONFIG_TEXT,    // NUL-terminated text, REG_SZ
};

struct ConfigValueInfo {
    const char *name;
    size_t offset;   // into ConfigRecord
    uint32_t bytes;  // read limit and written size
    int kind;
    int clamped;     // the value indexes a table or gives an alpha: kept in low..high
    int32_t low, high;
};

#define AT_INDEX(i) (offsetof(ConfigRecord, values) + (i) * sizeof(int32_t))
#define AT_FIELD(f) offsetof(ConfigRecord, f)

// The values in the order load_config reads them (the ones save_config
// writes back are listed below in its order).
static const ConfigValueInfo config_value_table[] = {
    {"AutoSkip", AT_INDEX(CONFIG_AUTO_SKIP), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"DisplayMode", AT_INDEX(CONFIG_DISPLAY_MODE), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"WndPos", AT_INDEX(CONFIG_WND_POS_X), 8, CONFIG_NUMBERS, 0, 0, 0},
    {"Volume", AT_INDEX(CONFIG_VOICE_VOLUME), 56, CONFIG_NUMBERS, 0, 0, 0},
    {"Mute", AT_INDEX(CONFIG_VOICE_MUTE), 92, CONFIG_NUMBERS, 0, 0, 0},
    {"MsgPos", AT_INDEX(CONFIG_MSG_POS_X), 8, CONFIG_NUMBERS, 0, 0, 0},
    {"MsgSpeed", AT_INDEX(CONFIG_MSG_SPEED), 4, CONFIG_NUMBERS, 1, 0, 4},
    {"FontEdge", AT_INDEX(CONFIG_FONT_EDGE), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"EffectSkip", AT_INDEX(CONFIG_EFFECT_SKIP), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"FontName", AT_FIELD(FontName), 1024, CONFIG_TEXT, 0, 0, 0},
    {"SpecialFontName", AT_FIELD(SpecialFontName), 1024, CONFIG_TEXT, 0, 0, 0},
    {"InstallDir", AT_FIELD(InstallDir), 260, CONFIG_TEXT, 0, 0, 0},
    {"AutoMsg", AT_INDEX(CONFIG_AUTO_MSG), 4, CONFIG_NUMBERS, 1, 0, 11},
    {"SkipType", AT_INDEX(CONFIG_SKIP_TYPE), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"UseFilt", AT_INDEX(CONFIG_USE_FILT), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"RButtonMode", AT_INDEX(CONFIG_RBUTTON_MODE), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"DeactivePlay", AT_INDEX(CONFIG_DEACTIVE_PLAY), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"DisableCursor", AT_INDEX(CONFIG_DISABLE_CURSOR), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"DisableQuick", AT_INDEX(CONFIG_DISABLE_QUICK), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"D3D.Tex16", AT_INDEX(CONFIG_D3D_TEX16), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"D3D.DisableTnL", AT_INDEX(CONFIG_D3D_DISABLE_TNL), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"DisablePan", AT_INDEX(CONFIG_DISABLE_PAN), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"MsgAlpha", AT_INDEX(CONFIG_MSG_ALPHA), 4, CONFIG_NUMBERS, 1, 1, 11},
    {"SelSkip", AT_INDEX(CONFIG_SEL_SKIP), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"SelAuto", AT_INDEX(CONFIG_SEL_AUTO), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"UseDefaultFont", AT_INDEX(CONFIG_USE_DEFAULT_FONT), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"VoiceSkip", AT_INDEX(CONFIG_VOICE_SKIP), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"CursorHide", AT_INDEX(CONFIG_CURSOR_HIDE), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"SkipIcon", AT_INDEX(CONFIG_SKIP_ICON), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"Dialog", AT_INDEX(CONFIG_DIALOG), 4, CONFIG_NUMBERS, 0, 0, 0},
    {"SysVoice", AT_FIELD(SysVoice), 4, CONFIG_NUMBERS, 0, 0, 0},
};

// The saved values in the order save_config writes them: the read order, but
// UseDefaultFont before MsgAlpha.
static const char *const config_write_order[] = {
    "AutoSkip", "DisplayMode", "WndPos", "Volume", "Mute", "MsgSpeed", "FontEdge", "EffectSkip",
    "FontName", "SpecialFontName", "AutoMsg", "SkipType", "UseFilt", "RButtonMode", "DeactivePlay",
    "DisableCursor", "DisableQuick", "DisablePan", "UseDefaultFont", "MsgAlpha", "SelSkip", "SelAuto",
    "VoiceSkip", "CursorHide", "SkipIcon", "Dialog", "SysVoice",
};

static const ConfigValueInfo *config_value_named(const char *name)
{
    for (const ConfigValueInfo &info : config_value_table)
        if (strcmp(info.name, name) == 0)
            return &info;
    return nullptr;
}

static uint8_t *config_target(const ConfigValueInfo &info)
{
    return reinterpret_cast<uint8_t *>(&config_values) + info.offset;
}

void settings_key_path(const char *subpath, char *out, unsigned size)
{
    snprintf(out, size, "software\\%s", subpath);
}

RegistryKey *open_settings_key(const char *subpath)
{
    char path[512];
    settings_key_path(subpath, path, sizeof path);
    RegistryKey *key = open_registry_key(path, 0);
    if (!key)
        key = open_registry_key(path, 1);
    return key;
}

void close_settings_key(RegistryKey *key)
{
    if (key)
        close_registry_key(key);
}

// The files of the game's two settings keys, the only ones of their folder
// whose temporaries the game removes (other programs may keep theirs there).
static const char *const settings_subpaths[] = {CONFIG_KEY_SUBPATH, DISPLAY_KEY_SUBPATH};

static std::string settings_key_file(const char *subpath)
{
    char path[512];
    settings_key_path(subpath, path, sizeof path);
    return get_registry_key_file(path);
}

static int is_settings_file_name(const char *name)
{
    for (const char *subpath : settings_subpaths) {
        std::string file = settings_key_file(subpath);
        if (equal_ignoring_ascii_case(file.substr(file.rfind('/') + 1), name))
            return 1;
    }
    return 0;
}

int remove_settings_temporaries()
{
    int removed = 0;
    for (const char *subpath : settings_subpaths) {
        std::string file = settings_key_file(subpath);
        size_t slash = file.rfind('/');
        if (slash != std::string::npos && slash > 0)
            removed += remove_write_temporaries(file.substr(0, slash), is_settings_file_name);
    }
    return removed;
}

// Without a stored position the window starts centred on the Adapter monitor
// (the window system adds its frame outside the client area).
static void centre_window_position()
{
    DisplaySettings display;
    load_display_settings(&display);
    MonitorList monitors;
    build_monitor_list(&monitors);
    MonitorRect rect = {0, 0, 0, 0};
    if (get_monitor_rect(display.adapter, &monitors, &rect) || get_monitor_rect(0, &monitors, &rect)) {
        int32_t width = rect.right - rect.left;
        int32_t height = rect.bottom - rect.top;
        config_values.values[CONFIG_WND_POS_X] = width / 2 + rect.left - GAME_WIDTH / 2;
        config_values.values[CONFIG_WND_POS_Y] = height / 2 + rect.top - GAME_HEIGHT / 2;
    }
    free_monitor_list(&monitors);
}

// The configuration key is only ever opened, never created: the game's
// installer makes it.
static RegistryKey *open_config_key()
{
    char path[512];
    settings_key_path(CONFIG_KEY_SUBPATH, path, sizeof path);
    return open_registry_key(path, 0);
}

int load_config()
{
    // 1.
    RegistryKey *key = open_config_key();
    if (!key)
        return 0;

    // 2. Each value straight into its target, whatever its type.
    int wnd_pos_read = 0;
    for (const ConfigValueInfo &info : config_value_table) {
        uint8_t *target = config_target(info);
        uint32_t size = 0;
        int read = read_registry_value(key, info.name, nullptr, target, info.bytes, &size) == REGISTRY_READ;
        if (info.offset == AT_INDEX(CONFIG_WND_POS_X))
            wnd_pos_read = read;
        if (info.kind == CONFIG_TEXT) {
            // A value without its terminator must still end inside the field.
            if (read && size < info.bytes)
                target[size] = '\0';
            target[info.bytes - 1] = '\0';
        }
        if (info.clamped) {
            int32_t *value = reinterpret_cast<int32_t *>(target);
            if (*value < info.low)
                *value = info.low;
            if (*value > info.high)
                *value = info.high;
        }
    }

    // 3. No position yet: centred.
    if (!wnd_pos_read)
        centre_window_position();

    // 4. The game controller comes from the display settings.
    DisplaySettings display;
    load_display_settings(&display);
    config_values.values[CONFIG_JOYPAD] = display.joy_pad;

    // 5. A MsgPos edited far off the screen is held at a bound where nothing
    //    of the window, its face picture or its jitter reaches the screen
    //    either, so that their offsets from it stay far from an int's ends.
    close_registry_key(key);
    for (int i : {CONFIG_MSG_POS_X, CONFIG_MSG_POS_Y}) {
        int32_t &v = config_values.values[i];
        v = v < -MSG_POS_LIMIT ? -MSG_POS_LIMIT : v > MSG_POS_LIMIT ? MSG_POS_LIMIT : v;
    }
    message_window_home.x = config_values.values[CONFIG_MSG_POS_X];
    message_window_home.y = config_values.values[CONFIG_MSG_POS_Y];
    return 1;
}

int save_config()
{
    // 1. Only into an existing key.
    RegistryKey *key = open_config_key();
    if (!key)
        return 1;

    // 2. The saved values; face names with their terminator.
    for (const char *name : config_write_order) {
        const ConfigValueInfo &info = *config_value_named(name);
        const uint8_t *source = config_target(info);
        if (info.kind == CONFIG_TEXT)
            write_registry_value(key, info.name, REGISTRY_SZ, source,
                                 (uint32_t)strnlen((const char *)source, info.bytes - 1) + 1);
        else
            write_registry_value(key, info.name, REGISTRY_BINARY, source, info.bytes);
    }

    // 3.
    return close_registry_key(key);
}

int get_message_speed()
{
    // While the script locks input the text runs at speed 2.
    if (input_locked)
        return 2;
    return config_values.values[CONFIG_MSG_SPEED];
}

WindowPoint get_message_window_position()
{
    WindowPoint p = {config_values.values[CONFIG_MSG_POS_X], config_values.values[CONFIG_MSG_POS_Y]};
    // Compared in 64 bits so that extreme stored values cannot overflow.
    if ((int64_t)p.x + 800 > 800)
        p.x = 0;
    if ((int64_t)p.y + 200 > 600)
        p.y = 400;
    return p;
}

int setup_save_folder()
{
    save_folder[0] = '\0';
    // 4. (first: it does not depend on the folder)
    snprintf(save_file_extension, sizeof save_file_extension, "%sSave-%s", "sorvane", "Varnholt");

    // 1.-3. The Saved Games branch: the data folder, then Varnholt, then sorvane.
    std::string data_home = get_data_home();
    if (data_home.empty())
        return 0;
    std::string native = data_home + "/Varnholt/sorvane";
    std::string big5 = utf8_to_big5(native.c_str());
    if (big5_to_utf8(big5.c_str()) != native || big5.size() + SAVE_NAME_ROOM > sizeof save_folder)
        return 0;
    if (!make_directories(native))
        return 0;
    memcpy(save_folder, big5.c_str(), big5.size() + 1);
    return 1;
}
