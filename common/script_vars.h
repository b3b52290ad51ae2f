// The script variables: 3000 signed 16-bit values the script reads and writes,
// some of which the engine reads as settings. Owns `script_vars`.
// 0..999 belong to one play-through (cleared by the script, saved in slots),
// 1000..2999 persist across play-throughs (kept in the system save file).
#pragma once
#include <cstdint>

enum {
    SCRIPT_VAR_COUNT = 3000,
    PLAY_VAR_COUNT = 1000, // 0..999: one play-through
};

// Variables the engine reads or writes itself.
enum ScriptVar {
    VAR_FULL_REDRAW = 930,         // a change forces a full message redraw
    VAR_SYS_VOICE = 931,           // status: the SysVoice setting
    VAR_VOICE_SAMPLE_BUSY = 932,   // status: the voice-sample channel plays
    VAR_FROM_PATCH = 933,          // status: the script came from the patch archive
    VAR_LIGHTS = 940,              // 940..951: light k on, x, y at 940 + 3k
    VAR_MOTION_HURRY = 954,        // hurry mode of the "%W" motion slots
    VAR_MOTION_EASING = 955,       // easing of the "%W" motion slots
    VAR_MOTION_A_RUNS = 956,       // motion status: slot A runs
    VAR_MOTION_B_RUNS = 957,       // motion status: slot B runs
    VAR_FAIRY_PATH = 960,          // 960..967 fairy dust path points
    VAR_FAIRY_MIRROR = 968,
    VAR_INSET_MOVIE_X = 970,
    VAR_INSET_MOVIE_Y = 971,
    VAR_WINDOW_FADE_MS = 972,
    VAR_NO_FOG = 975,
    VAR_MOVIE_NO_REWIND = 977,
    VAR_WINDOW_SKIN = 978,
    VAR_SPECIAL_FONT = 979,
    VAR_TINT_MODE = 980,           // 980..983 tint mode and colour of filter 5
    VAR_SCENE_ZOOM = 984,          // 984..986 zoom per mille, centre x, y
    VAR_WEATHER_FADE = 987,
    VAR_RAIN_PICTURE = 988,
    VAR_RAIN_INTERVAL = 989,
    VAR_SCREEN_FRAME = 991,
    VAR_ASK_BEFORE_QUIT = 992,
    VAR_VOICE_REVEAL_MS = 993,
    VAR_MENUS_RESTRICTED = 994,
    VAR_NO_SAVING = 995,
    VAR_KEEP_WINDOW = 996,
    VAR_SAVE_LOAD_SWITCH = 997,
    VAR_SKIP_STATUS = 998,         // status: skip held or skip mode
    VAR_SCENE_FILTER = 999,
};

extern int16_t script_vars[SCRIPT_VAR_COUNT];

// Indices come from scripts and save files: reads outside 0..2999 give 0 and
// writes there are dropped, so no access leaves the array.
inline int is_script_var_index(int32_t index) { return index >= 0 && index < SCRIPT_VAR_COUNT; }
inline int16_t read_script_var(int32_t index) { return is_script_var_index(index) ? script_vars[index] : 0; }
inline void write_script_var(int32_t index, int32_t value)
{
    if (is_script_var_index(index))
        script_vars[index] = (int16_t)(uint16_t)value; // wraps at 16 bits
}
