// install-game: the configuration key with InstallDir, as the game's
// installer made it; demo-settings: the demo's first settings beside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/test_support.h"

// The file is read afresh on each call, so a check sees what the last command left on disk. A key
// that was never written reads back as an empty string.
static std::string config_ini()
{
    return read_test_file(get_registry_key_file("software\\Varnholt\\sorvane_c"));
}

TEST(InstallGame, WritesOnlyInstallDirAsAnAbsolutePath)
{
    std::string game = make_test_folder("games/demo");
    std::string err;
    // The dots leave the folder and enter it again, and must be gone from the stored path.
    EXPECT_EQ(run_command({"install-game", game + "/../demo/."}, nullptr, &err), 0) << err;
    EXPECT_EQ(config_ini(), "; software\\Varnholt\\sorvane_c\nInstallDir = sz:" + game + "\n");

    // A folder that does not exist yet, given relative to the current folder.
    std::string cwd;
    ASSERT_TRUE(get_current_directory(&cwd));
    // Neither folder exists, so ".." has to be worked out on the text of the path:
    // "not/yet/../there" becomes "not/there" under the current folder.
    EXPECT_EQ(run_command({"install-game", "not/yet/../there"}, nullptr, &err), 0) << err;
    EXPECT_NE(config_ini().find("InstallDir = sz:" + cwd + "/not/there\n"), std::string::npos) << config_ini();
}

TEST(DemoSettings, WritesTheFirstSettingsBesideInstallDir)
{
    std::string err;
    EXPECT_EQ(run_command({"demo-settings"}, nullptr, &err), 1) << "needs the installed key";
    std::string game = make_test_folder("games/demo");
    ASSERT_EQ(run_command({"install-game", game}, nullptr, &err), 0) << err;
    EXPECT_EQ(run_command({"demo-settings"}, nullptr, &err), 0) << err;
    // A backward search from position 0 can match only at the start, so this checks that the file
    // still begins with the installed key.
    EXPECT_EQ(config_ini().rfind("; software\\Varnholt\\sorvane_c\nInstallDir = sz:" + game + "\n", 0), 0u);
    // The window at the bottom, the confirmations on, the music at 400.
    for (const char *line : {"MsgPos = hex:00,00,00,00,90,01,00,00\n", "Dialog = hex:01,00,00,00\n",
                             "MsgAlpha = hex:09,00,00,00\n", "FontName = sz:MingLiu\n"})
        EXPECT_NE(config_ini().find(line), std::string::npos) << line << config_ini();
    // The numbers are stored as 32-bit values, low byte first: 90,01 is 400, 20,03 is 800 and
    // e8,03 is 1000.
    EXPECT_NE(config_ini().find("90,01,00,00,20,03,00,00,e8,03,00,00"), std::string::npos) << config_ini();
}

TEST(DemoSettings, KeepsThePlayersSettings)
{
    RegistryKey *key = open_registry_key("software\\Varnholt\\sorvane_c", 1);
    int32_t speed = 3;
    write_registry_value(key, "MsgSpeed", REGISTRY_BINARY, &speed, 4);
    close_registry_key(key);
    EXPECT_EQ(run_command({"install-game", make_test_folder("g")}), 0);
    EXPECT_EQ(run_command({"demo-settings"}), 0);
    EXPECT_NE(config_ini().find("MsgSpeed = hex:03,00,00,00"), std::string::npos) << "kept, not the first 2";
    EXPECT_NE(config_ini().find("InstallDir = sz:"), std::string::npos);
}

TEST(InstallGame, RefusesWithOneLine)
{
    std::string err;
    // An argument missing, one too many, a path of 301 bytes, and an emoji, for which Big5 has no
    // code.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"install-game"},
             {"install-game", "a", "b"},
             {"install-game", "/" + std::string(300, 'x')},
             {"install-game", "/games/\xF0\x9F\x98\x80"},
         }) {
        EXPECT_EQ(run_command(args, nullptr, &err), 1) << args.size();
        // A count of one also fails on a silent refusal.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_EQ(config_ini(), "");
}
