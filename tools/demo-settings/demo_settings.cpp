// demo-settings: the demo game's first settings, written into the
// configuration key that install-game made, only where the key holds no value
// yet (a player's own settings stay). The play command runs it after the
// installer so that the demo starts with its window at the bottom, sound on
// and the confirmations shown. Exit 0, or 1 with one line on standard error.
#include "platform/registry.h"
#include "shell/config.h"

#include <cstdint>
#include <cstdio>

// The first settings: the message window at the bottom of the screen, the
// volumes, the text and auto speeds, the window's opacity, the confirmations
// and the other switches that start on; every value not listed starts at 0.
struct FirstSetting {
    const char *name;
    int32_t values[14]; // binary, little-endian i32 each, count of them
    int count;
};

static const FirstSetting first_settings[] = {
    {"MsgPos", {0, 400}, 2},
    // Indices 13..26: ten character voices, the other voices, music, effects, movies.
    {"Volume", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 400, 800, 1000}, 14},
    {"MsgSpeed", {2}, 1},
    {"AutoMsg", {7}, 1},
    {"SkipType", {1}, 1},
    {"DeactivePlay", {1}, 1},
    {"MsgAlpha", {9}, 1},
    {"CursorHide", {1}, 1},
    {"SkipIcon", {1}, 1},
    {"Dialog", {1}, 1},
};

static int write_first_settings(RegistryKey *key)
{
    for (const FirstSetting &s : first_settings) {
        uint32_t size = 0;
        if (read_registry_value(key, s.name, nullptr, nullptr, 0, &size) != REGISTRY_MISSING)
            continue;
        uint8_t bytes[sizeof s.values];
        for (int i = 0; i < s.count; i++)
            for (int b = 0; b < 4; b++)
                bytes[4 * i + b] = (uint8_t)((uint32_t)s.values[i] >> (8 * b));
        if (!write_registry_value(key, s.name, REGISTRY_BINARY, bytes, (uint32_t)(4 * s.count)))
            return 0;
    }
    uint32_t size = 0;
    static const char face[] = "MingLiu";
    return read_registry_value(key, "FontName", nullptr, nullptr, 0, &size) != REGISTRY_MISSING ||
           write_registry_value(key, "FontName", REGISTRY_SZ, face, sizeof face);
}

int main(int argc, char **)
{
    if (argc != 1) {
        fprintf(stderr, "usage: demo-settings\n");
        return 1;
    }
    if (!registry_key_exists("software\\Varnholt\\sorvane_c")) {
        fprintf(stderr, "demo-settings: the game is not installed (run install-game first)\n");
        return 1;
    }
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    if (!key || !write_first_settings(key)) {
        close_registry_key(key);
        fprintf(stderr, "demo-settings: cannot open the settings of the game\n");
        return 1;
    }
    if (!close_registry_key(key)) {
        fprintf(stderr, "demo-settings: cannot write the settings of the game\n");
        return 1;
    }
    return 0;
}
