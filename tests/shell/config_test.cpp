// The registry configuration, the display settings and the save folder: what
// is read, clamped, written back or never written, and where saves go.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/config_record.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/display_settings.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "tests/support/test_support.h"

namespace {

// settings_key_path turns the subpath into the full key path, and get_registry_key_file names the
// file that stands for that key. Tests read this file as text to see what was really stored,
// without going through load_config, and one of them removes it to start from an empty key.
std::string key_file(const char *subpath)
{
    char path[512];
    settings_key_path(subpath, path, sizeof path);
    return get_registry_key_file(path);
}

// Stores one value and closes the key, so the file is up to date when the next load or read
// happens. The size is in bytes and must include the terminator when a text is meant to have one.
// A failed ASSERT leaves this helper but not the test that called it: the test goes on, already
// marked as failed.
void write_value(const char *subpath, const char *name, uint32_t type, const void *data, uint32_t size)
{
    RegistryKey *key = open_settings_key(subpath);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(write_registry_value(key, name, type, data, size));
    ASSERT_TRUE(close_registry_key(key));
}

// The configuration keeps its numbers as 4-byte binary values, not as DWORDs. The bytes go in as
// they lie in memory, lowest first, so 4 is stored as 04,00,00,00.
void write_i32(const char *name, int32_t value)
{
    write_value(CONFIG_KEY_SUBPATH, name, REGISTRY_BINARY, &value, 4);
}

// Each test starts from a zeroed record, so a value that load_config leaves untouched reads as 0
// and not as a remnant of the test before. message_window_home is not reset here; tests that check
// it load a MsgPos first.
class Config : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs load_config without the
    // window system. TearDown still runs.
    void SetUp() override
    {
        config_values = ConfigRecord{};
        safe_mode = 0;
        // The monitor list centres the window: the dummy display is 1024 x 768.
        ASSERT_TRUE(start_window_system(WINDOW_CLASS_NAME));
    }
    void TearDown() override { stop_window_system(); }
};

} // namespace

TEST_F(Config, MissingKeyFails)
{
    // Nothing here removes the key, so the test depends on none being there when it starts.
    EXPECT_FALSE(load_config());
    // save_config never creates the key.
    EXPECT_TRUE(save_config());
    EXPECT_EQ(read_test_file(key_file(CONFIG_KEY_SUBPATH)), "");
}

TEST_F(Config, KeyWithOnlyInstallDir)
{
    // The 11 characters and the terminator make 12 bytes. This one value is enough for the key to
    // exist, and so for load_config to succeed.
    write_value(CONFIG_KEY_SUBPATH, "InstallDir", REGISTRY_SZ, "/games/demo", 12);
    ASSERT_TRUE(load_config());
    EXPECT_STREQ(config_values.InstallDir, "/games/demo");
    // Index 13 is where the first number of Volume lands, as the next test shows. The three
    // skipped entries get a computed default instead of 0 and are checked on their own below.
    for (int i = 13; i < CONFIG_VALUE_COUNT; i++) {
        if (i == CONFIG_WND_POS_X || i == CONFIG_WND_POS_Y || i == CONFIG_MSG_ALPHA)
            continue;
        EXPECT_EQ(config_values.values[i], 0) << i;
    }
    // MsgAlpha 0 would give a negative alpha: the lowest opacity step instead.
    EXPECT_EQ(config_values.values[CONFIG_MSG_ALPHA], 1);
    // Half the display less half of the 800 x 600 window: 512 - 400 = 112 and 384 - 300 = 84.
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], 1024 / 2 - 400);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_Y], 768 / 2 - 300);
    EXPECT_EQ(config_values.SysVoice, 0);
}

TEST_F(Config, ShortAndLongValuesAndTerminators)
{
    // Two little-endian numbers, 10 and 20, for a value that holds more than two.
    unsigned char volume8[8] = {10, 0, 0, 0, 20, 0, 0, 0};
    write_value(CONFIG_KEY_SUBPATH, "Volume", REGISTRY_BINARY, volume8, 8);
    // Three numbers where the window position takes two. The first two would be usable, yet the
    // whole value is refused.
    unsigned char wnd12[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    write_value(CONFIG_KEY_SUBPATH, "WndPos", REGISTRY_BINARY, wnd12, 12);
    std::string face(2000, 'f');
    write_value(CONFIG_KEY_SUBPATH, "FontName", REGISTRY_SZ, face.c_str(), (uint32_t)face.size() + 1);
    // Exactly 1024 bytes: the value is accepted, but its last byte gives way to the terminator,
    // which leaves 1023 characters. The 2001 bytes of the face name above are too many, and that
    // field stays empty.
    std::string special(1024, 's'); // binary, without a terminator
    write_value(CONFIG_KEY_SUBPATH, "SpecialFontName", REGISTRY_BINARY, special.data(), 1024);
    // Texts are taken from binary values too. Here the terminator is not among the 4 stored bytes
    // and has to come from the loader.
    write_value(CONFIG_KEY_SUBPATH, "InstallDir", REGISTRY_BINARY, "/abc", 4);
    ASSERT_TRUE(load_config());
    // A short value fills the leading bytes.
    EXPECT_EQ(config_values.values[13], 10);
    EXPECT_EQ(config_values.values[14], 20);
    EXPECT_EQ(config_values.values[15], 0);
    // A long one is not taken: the position is centred as if missing.
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], 112);
    EXPECT_STREQ(config_values.FontName, "");
    // Texts always end inside their fields.
    EXPECT_EQ(strlen(config_values.SpecialFontName), 1023u);
    EXPECT_STREQ(config_values.InstallDir, "/abc");
}

TEST_F(Config, ClampedValues)
{
    // The rows probe both ends of each range: MsgAlpha 1 to 11, AutoMsg 0 to 11, MsgSpeed 0 to 4.
    // Values inside a range, such as 7 or 3, must come through unchanged.
    struct {
        const char *name;
        int index;
        int32_t stored, loaded;
    } cases[] = {
        {"MsgAlpha", CONFIG_MSG_ALPHA, 0, 1},     {"MsgAlpha", CONFIG_MSG_ALPHA, 12, 11},
        {"MsgAlpha", CONFIG_MSG_ALPHA, 7, 7},     {"AutoMsg", CONFIG_AUTO_MSG, -3, 0},
        {"AutoMsg", CONFIG_AUTO_MSG, 99, 11},     {"AutoMsg", CONFIG_AUTO_MSG, 11, 11},
        {"MsgSpeed", CONFIG_MSG_SPEED, INT_MIN, 0}, {"MsgSpeed", CONFIG_MSG_SPEED, 5, 4},
        {"MsgSpeed", CONFIG_MSG_SPEED, 3, 3},
        // Values that index nothing are kept as stored.
        {"EffectSkip", CONFIG_EFFECT_SKIP, 7, 7},
    };
    for (const auto &c : cases) {
        // Without this reset, a load that skipped the value could pass on what the previous row
        // left behind.
        config_values = ConfigRecord{};
        write_i32(c.name, c.stored);
        ASSERT_TRUE(load_config());
        EXPECT_EQ(config_values.values[c.index], c.loaded) << c.name << " " << c.stored;
    }
}

TEST_F(Config, MessageWindowPositionIsHeldFarOffTheScreen)
{
    // A moderately negative position is valid and kept. The last row goes one step past the lower
    // limit, to show that the clamp starts exactly there.
    struct {
        int32_t stored_x, stored_y, x, y;
    } cases[] = {
        {-50, -20, -50, -20},
        {INT_MIN, INT_MAX, -MSG_POS_LIMIT, MSG_POS_LIMIT},
        {INT_MAX, -MSG_POS_LIMIT - 1, MSG_POS_LIMIT, -MSG_POS_LIMIT},
    };
    for (const auto &c : cases) {
        config_values = ConfigRecord{};
        // Both coordinates live in a single 8-byte value, x first.
        int32_t msg_pos[2] = {c.stored_x, c.stored_y};
        write_value(CONFIG_KEY_SUBPATH, "MsgPos", REGISTRY_BINARY, msg_pos, 8);
        ASSERT_TRUE(load_config());
        EXPECT_EQ(config_values.values[CONFIG_MSG_POS_X], c.x) << c.stored_x;
        EXPECT_EQ(config_values.values[CONFIG_MSG_POS_Y], c.y) << c.stored_y;
        // The home position must receive the clamped numbers too, not the raw ones from the key.
        EXPECT_EQ(message_window_home.x, c.x);
        EXPECT_EQ(message_window_home.y, c.y);
    }
}

TEST_F(Config, RoundTripLeavesTheReadOnlyValuesAlone)
{
    int32_t msg_pos[2] = {30, 450};
    write_value(CONFIG_KEY_SUBPATH, "MsgPos", REGISTRY_BINARY, msg_pos, 8);
    write_value(CONFIG_KEY_SUBPATH, "InstallDir", REGISTRY_SZ, "/games/demo", 12);
    write_i32("D3D.Tex16", 1);
    write_i32("D3D.DisableTnL", 1);
    write_i32("MsgSpeed", 2);
    // Eight non-ASCII bytes and a terminator. They must survive the save and the reload unchanged,
    // which the comparison with the earlier record checks below.
    write_value(CONFIG_KEY_SUBPATH, "FontName", REGISTRY_SZ, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", 9);
    ASSERT_TRUE(load_config());
    EXPECT_EQ(message_window_home.x, 30);
    EXPECT_EQ(message_window_home.y, 450);

    // Changes in memory to values that are only read are not written; an edit
    // of them in the key survives the run.
    config_values.values[CONFIG_MSG_POS_X] = 1;
    config_values.values[CONFIG_D3D_TEX16] = 0;
    strcpy(config_values.InstallDir, "/elsewhere");
    config_values.values[CONFIG_MSG_SPEED] = 4;
    config_values.values[CONFIG_VOICE_MUTE + 14] = 1; // a reserved mute, kept and written back
    config_values.SysVoice = -1;
    // Three different positions are now in play: 30, 450 was loaded, x is 1 in memory, and -50,
    // -20 is in the key. Only the last may be there after the save, so a save that wrote either of
    // the others would show up.
    int32_t edited[2] = {-50, -20};
    write_value(CONFIG_KEY_SUBPATH, "MsgPos", REGISTRY_BINARY, edited, 8);
    ASSERT_TRUE(save_config());

    // The text shows which side won for each value: MsgSpeed has the 4 from memory, while
    // D3D.Tex16 and InstallDir keep what the key held, despite the changes in memory.
    std::string ini = read_test_file(key_file(CONFIG_KEY_SUBPATH));
    EXPECT_NE(ini.find("MsgSpeed = hex:04,00,00,00"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SysVoice = hex:ff,ff,ff,ff"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FontName = sz:"), std::string::npos) << ini;
    EXPECT_NE(ini.find("D3D.Tex16 = hex:01,00,00,00"), std::string::npos) << ini;
    EXPECT_NE(ini.find("InstallDir = sz:/games/demo"), std::string::npos) << ini;

    // The copy keeps what was saved, then the live record is cleared, so that whatever the second
    // load yields must come from the key.
    ConfigRecord before = config_values;
    config_values = ConfigRecord{};
    ASSERT_TRUE(load_config());
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_X], -50);
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_Y], -20);
    EXPECT_EQ(config_values.values[CONFIG_D3D_TEX16], 1);
    EXPECT_STREQ(config_values.InstallDir, "/games/demo");
    EXPECT_STREQ(config_values.FontName, before.FontName);
    EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE + 14], 1);
    EXPECT_EQ(config_values.SysVoice, -1);
    EXPECT_EQ(config_values.values[CONFIG_WND_POS_X], before.values[CONFIG_WND_POS_X]);
}

TEST_F(Config, SavedValuesAreWrittenInTheirOrder)
{
    // Starts from no file, so lines left by earlier saves cannot affect the order. A missing file
    // is fine, and the result of remove is ignored.
    remove(key_file(CONFIG_KEY_SUBPATH).c_str());
    write_value(CONFIG_KEY_SUBPATH, "InstallDir", REGISTRY_SZ, "/g", 3);
    ASSERT_TRUE(load_config());
    ASSERT_TRUE(save_config());
    // A key holding only InstallDir gets every saved value, in the write
    // order (the face-font switch before the window's opacity), one a line.
    std::string ini = read_test_file(key_file(CONFIG_KEY_SUBPATH));
    const char *const order[] = {
        "AutoSkip", "DisplayMode", "WndPos", "Volume", "Mute", "MsgSpeed", "FontEdge", "EffectSkip",
        "FontName", "SpecialFontName", "AutoMsg", "SkipType", "UseFilt", "RButtonMode", "DeactivePlay",
        "DisableCursor", "DisableQuick", "DisablePan", "UseDefaultFont", "MsgAlpha", "SelSkip", "SelAuto",
        "VoiceSkip", "CursorHide", "SkipIcon", "Dialog", "SysVoice",
    };
    size_t last = 0;
    for (const char *name : order) {
        // The leading line break ties the match to a whole name. Without it, FontName would also
        // be found inside SpecialFontName.
        size_t at = ini.find("\n" + std::string(name) + " = ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << ini;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    for (const char *unsaved : {"MsgPos", "D3D.Tex16", "D3D.DisableTnL"})
        EXPECT_EQ(ini.find("\n" + std::string(unsaved) + " = "), std::string::npos) << unsaved;
}

TEST_F(Config, JoyPadComesFromTheDisplaySettings)
{
    // load_config fails without its own key, even though the value under test lives in the display
    // key.
    write_value(CONFIG_KEY_SUBPATH, "InstallDir", REGISTRY_SZ, "/g", 3);
    uint32_t joypad = 2;
    write_value(DISPLAY_KEY_SUBPATH, "JoyPad", REGISTRY_DWORD, &joypad, 4);
    ASSERT_TRUE(load_config());
    EXPECT_EQ(config_values.values[CONFIG_JOYPAD], 2);
}

TEST(MessageWindow, PositionAndSpeed)
{
    // Here the position is capped at 0 across and 400 down, so 30, 450 becomes 0, 400. There is no
    // lower bound: INT_MIN passes through, as the limit on far negative positions is applied when
    // the configuration is loaded.
    struct {
        int32_t x, y, want_x, want_y;
    } cases[] = {
        {30, 450, 0, 400}, {-50, -20, -50, -20}, {0, 400, 0, 400}, {1, 401, 0, 400},
        {INT_MAX, INT_MAX, 0, 400}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const auto &c : cases) {
        config_values.values[CONFIG_MSG_POS_X] = c.x;
        config_values.values[CONFIG_MSG_POS_Y] = c.y;
        WindowPoint p = get_message_window_position();
        EXPECT_EQ(p.x, c.want_x) << c.x;
        EXPECT_EQ(p.y, c.want_y) << c.y;
    }
    config_values.values[CONFIG_MSG_SPEED] = 3;
    EXPECT_EQ(get_message_speed(), 3);
}

TEST(DisplaySettings, DefaultsTypesAndClamps)
{
    DisplaySettings d;
    // No key: every default, and the key is created.
    EXPECT_EQ(load_display_settings(&d), 0);
    EXPECT_EQ(d.vsync, 1);
    EXPECT_EQ(d.adapter, 0);
    EXPECT_EQ(d.window_width, 0);
    EXPECT_TRUE(registry_key_exists("software\\" DISPLAY_KEY_SUBPATH));

    // Only REG_DWORD counts.
    write_value(DISPLAY_KEY_SUBPATH, "Adapter", REGISTRY_BINARY, "\x01\0\0\0", 4);
    // If the text counted, VSync would become 0; it stays at its default of 1. The key exists by
    // now, but the load still returns 0.
    write_value(DISPLAY_KEY_SUBPATH, "VSync", REGISTRY_SZ, "0", 2);
    EXPECT_EQ(load_display_settings(&d), 0);
    EXPECT_EQ(d.adapter, 0);
    EXPECT_EQ(d.vsync, 1);

    // Both lie outside their ranges: -3 is raised to 0 and 9 is lowered to 2. Writing Adapter as a
    // DWORD replaces the binary value from above, and the load now returns 1.
    int32_t adapter = -3, zoom = 9;
    write_value(DISPLAY_KEY_SUBPATH, "Adapter", REGISTRY_DWORD, &adapter, 4);
    write_value(DISPLAY_KEY_SUBPATH, "KeepAspectRatio", REGISTRY_DWORD, &zoom, 4);
    EXPECT_EQ(load_display_settings(&d), 1);
    EXPECT_EQ(d.adapter, 0);
    EXPECT_EQ(d.keep_aspect_ratio, 2);
}

TEST(DisplaySettings, RoundTripAndSafeMode)
{
    // The numbers follow the field order of DisplaySettings, so a field inserted in the middle
    // shifts the rest. memcmp then compares the whole struct, which also covers fields not named
    // here.
    DisplaySettings d = {1, 2, 1920, 1080, 864, 648, 1, 1024, 1024, 1, 3, 0, 0, 1, 1};
    safe_mode = 0;
    save_display_settings(&d);
    DisplaySettings back;
    EXPECT_EQ(load_display_settings(&back), 1);
    EXPECT_EQ(memcmp(&d, &back, sizeof d), 0);
    std::string ini = read_test_file(key_file(DISPLAY_KEY_SUBPATH));
    // 1920 is 780 in hexadecimal.
    EXPECT_NE(ini.find("Size_Full.Width = dword:00000780"), std::string::npos) << ini;

    // Safe mode reads the game's own size without a controller and writes nothing.
    safe_mode = 1;
    EXPECT_EQ(load_display_settings(&back), 1);
    EXPECT_EQ(back.full_width, 800);
    EXPECT_EQ(back.full_height, 600);
    EXPECT_EQ(back.window_width, 800);
    EXPECT_EQ(back.window_height, 600);
    EXPECT_EQ(back.joy_pad, 0);
    EXPECT_EQ(back.use_cv, 1);
    // All zeros, so a save that did go through would be noticed: the load after safe mode must
    // still find the width of 1920.
    DisplaySettings other = {};
    save_display_settings(&other);
    safe_mode = 0;
    EXPECT_EQ(load_display_settings(&back), 1);
    EXPECT_EQ(back.full_width, 1920);

    EXPECT_EQ(window_size_for_step(0).width, 800);
    EXPECT_EQ(window_size_for_step(0).height, 600);
    // Each step adds 32 x 24 pixels, which keeps the 4:3 shape: 800 + 3 x 32 = 896 and 600 + 3 x
    // 24 = 672.
    EXPECT_EQ(window_size_for_step(3).width, 896);
    EXPECT_EQ(window_size_for_step(3).height, 672);
}

TEST(SaveFolder, MadeUnderTheDataFolder)
{
    ASSERT_TRUE(setup_save_folder());
    std::string want = test_root() + "/data/Varnholt/sorvane";
    EXPECT_EQ(std::string(save_folder), want);
    EXPECT_STREQ(save_file_extension, "sorvaneSave-Varnholt");
    std::string ignored;
    EXPECT_TRUE(resolve_game_path(want.c_str(), &ignored));
}

TEST(SaveFolder, UnusableDataFoldersAreErrors)
{
    // Copied into a string because setenv may invalidate the pointer from getenv. The variable
    // must be set before the test runs.
    const std::string original = getenv("XDG_DATA_HOME");
    struct {
        const char *name;
        std::string data_home;
    } cases[] = {
        // Leaves no room for "\save105.sorvaneSave-Varnholt".
        {"too long", test_root() + "/" + std::string(200, 'd')},
        // Has no Big5 form.
        {"not Big5", test_root() + "/\xC3\xA9t\xC3\xA9"},
        // A file stands where a folder must be made.
        {"blocked", test_root() + "/blocked-file"},
    };
    // Must exist before the loop reaches the last case, where the data folder has the same path as
    // this file.
    write_test_file(test_root() + "/blocked-file", "x");
    for (const auto &c : cases) {
        setenv("XDG_DATA_HOME", c.data_home.c_str(), 1);
        // A failed setup must clear the folder, not leave the previous one in place for later
        // saves.
        strcpy(save_folder, "stale");
        EXPECT_FALSE(setup_save_folder()) << c.name;
        EXPECT_STREQ(save_folder, "") << c.name;
    }
    setenv("XDG_DATA_HOME", original.c_str(), 1);
    // Just short enough: the folder fills 230 bytes, the longest name the rest.
    std::string fits = test_root() + "/";
    // The fixed tail is 17 bytes, so the filler brings the whole path to 230. The longest name
    // with its backslash takes 29 more, 259 in all, or 260 with the terminator. The subtraction is
    // unsigned: the test root has to be short enough to leave room for the tail.
    fits += std::string(230 - fits.size() - strlen("/Varnholt/sorvane"), 'e');
    setenv("XDG_DATA_HOME", fits.c_str(), 1);
    EXPECT_TRUE(setup_save_folder());
    EXPECT_EQ(strlen(save_folder), 230u);
    // Later tests in the same process read this variable as well.
    setenv("XDG_DATA_HOME", original.c_str(), 1);
}
