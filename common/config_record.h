// The registry-backed configuration: one global record, loaded once at
// start-up (shell/config), read everywhere, changed in memory by the config
// screen and written back once at close. Settings are named by index.
#pragma once
#include <cstdint>

enum ConfigIndex {
    CONFIG_VOICE_VOLUME = 13,      // 13..22 voice volume by speaker slot (22: all voices)
    CONFIG_OTHER_VOICE_VOLUME = 23,
    CONFIG_BGM_VOLUME = 24,
    CONFIG_SE_VOLUME = 25,
    CONFIG_MOVIE_VOLUME = 26,
    CONFIG_MSG_SPEED = 27,         // 0 slowest .. 3 fastest, 4 instant
    CONFIG_AUTO_MSG = 28,          // auto-mode delay step 0..11
    CONFIG_MSG_ALPHA = 29,         // 1..11
    CONFIG_SKIP_TYPE = 30,
    CONFIG_RBUTTON_MODE = 31,
    CONFIG_SEL_SKIP = 32,
    CONFIG_SEL_AUTO = 33,
    CONFIG_USE_DEFAULT_FONT = 34,
    CONFIG_USE_FILT = 35,
    CONFIG_AUTO_SKIP = 36,
    CONFIG_DISPLAY_MODE = 37,      // 0 windowed, 1 full screen
    CONFIG_VOICE_MUTE = 38,        // 38..47 voice mute by speaker slot
    CONFIG_OTHER_VOICE_MUTE = 48,
    CONFIG_BGM_MUTE = 49,
    CONFIG_SE_MUTE = 50,
    CONFIG_MOVIE_MUTE = 51,        // 52..60 reserved, kept as read
    CONFIG_FONT_EDGE = 61,
    CONFIG_JOYPAD = 62,            // copied from the display settings
    CONFIG_EFFECT_SKIP = 63,       // 0..2
    CONFIG_DEACTIVE_PLAY = 64,
    CONFIG_DISABLE_PAN = 65,
    CONFIG_VOICE_SKIP = 66,
    CONFIG_CURSOR_HIDE = 67,
    CONFIG_SKIP_ICON = 68,
    CONFIG_DIALOG = 69,
    CONFIG_DISABLE_CURSOR = 70,
    CONFIG_DISABLE_QUICK = 71,
    CONFIG_D3D_TEX16 = 72,
    CONFIG_D3D_DISABLE_TNL = 73,
    CONFIG_WND_POS_X = 74,
    CONFIG_WND_POS_Y = 75,
    CONFIG_MSG_POS_X = 76,
    CONFIG_MSG_POS_Y = 77,
    CONFIG_VALUE_COUNT = 78,
};

struct ConfigRecord {
    int32_t values[CONFIG_VALUE_COUNT];
    char FontName[1024];
    char SpecialFontName[1024];
    char InstallDir[260];
    int32_t SysVoice; // -1 for none
};

extern ConfigRecord config_values;
