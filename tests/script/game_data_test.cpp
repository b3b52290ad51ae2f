// The game data file: defaults, the keys it sets, and the lines it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "common/game_data.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

// Checks the game data from its defaults through parsing to loading from disk. Most tests parse
// into a local GameData, so the global game_data can serve as the reference for the defaults. That
// holds only while game_data still has its defaults, which is why the one test that loads into it
// resets it at its end.
TEST(GameData, DefaultsAreTheDemoGames)
{
    GameData data;
    reset_game_data(&data);
    EXPECT_EQ(data.script_rotation, 3);
    EXPECT_STREQ(data.ending_scripts[0], "END_A");
    EXPECT_STREQ(data.ending_scripts[3], "END_D");
    EXPECT_STREQ(data.character_prefix_exception, "corin");
    EXPECT_STREQ(data.speaker_prefixes[5], "fin_");
    EXPECT_EQ(memcmp(&data, &game_data, sizeof data), 0);
}

TEST(GameData, ParsesEveryKey)
{
    GameData data;
    reset_game_data(&data);
    std::string error;
    ASSERT_EQ(parse_game_data("# the game\n"
                              "script_rotation 5\r\n"
                              "\n"
                              "ending_scripts E1 E2 結局 E4   # one per ending\n"
                              "  character_prefixes_a  aaa bbb\n"
                              "character_prefixes_b ccc ddd\n"
                              "character_prefix_exception cccxx\n"
                              "petal_images p1 p2 p3\n"
                              "speaker_prefixes v_a_ v_b_ v_c_ v_d_ v_e_ v_f_\n"
                              "sample_prefixes s1 s2 s3 s4 s5 s6\n",
                              &data, &error),
              1)
        << error;
    EXPECT_EQ(data.script_rotation, 5);
    EXPECT_STREQ(data.ending_scripts[1], "E2");
    // Names are kept in Big5, so these two characters take four bytes here.
    EXPECT_STREQ(data.ending_scripts[2], "\xB5\xB2\xA7\xBD"); // Big5
    EXPECT_STREQ(data.character_prefixes_b[1], "ddd");
    EXPECT_STREQ(data.character_prefix_exception, "cccxx");
    EXPECT_STREQ(data.petal_images[2], "p3");
    EXPECT_STREQ(data.speaker_prefixes[0], "v_a_");
    EXPECT_STREQ(data.sample_prefixes[5], "s6");
}

TEST(GameData, RefusesMalformedLinesWithoutTouchingTheData)
{
    // Each text breaks one rule: a value out of range, a missing value, too few or too many names,
    // a name too long, a path, prefixes of the wrong length, an unknown key.
    const char *bad[] = {
        "script_rotation 8\n",
        "script_rotation\n",
        "ending_scripts A B C\n",
        "ending_scripts A B C D E\n",
        "ending_scripts A B C ABCDEFGHIJKLMNOPQ\n", // 17 bytes
        "ending_scripts A B C ../x\n",
        "character_prefixes_a ab cde\n",
        "speaker_prefixes a b c d e f\n",
        "\nwindow_size 3\n",
    };
    for (const char *text : bad) {
        GameData data;
        reset_game_data(&data);
        std::string error;
        EXPECT_EQ(parse_game_data(text, &data, &error), 0) << text;
        EXPECT_EQ(memcmp(&data, &game_data, sizeof data), 0) << text;
        // A text that begins with a newline has its bad line second, so blank lines count in the
        // reported number.
        EXPECT_NE(error.find("line " + std::string(text[0] == '\n' ? "2" : "1")), std::string::npos) << error;
    }
}

TEST(GameData, LoadsTheFileOrKeepsTheDefaults)
{
    std::string dir = make_test_folder("gamedata");
    std::string error;
    EXPECT_EQ(load_game_data((dir + "/gamedata.txt").c_str(), &error), 1); // absent: defaults
    EXPECT_EQ(game_data.script_rotation, 3);
    // The name on disk differs in case from the one asked for, and the load must find it anyway.
    write_test_file(dir + "/GameData.TXT", "script_rotation 1\n");
    EXPECT_EQ(load_game_data((dir + "/gamedata.txt").c_str(), &error), 1);
    EXPECT_EQ(game_data.script_rotation, 1);
    write_test_file(dir + "/GameData.TXT", "script_rotation x\n");
    // A refused file returns 0 and leaves the rotation at 1 from the load before; it does not fall
    // back to the default of 3.
    EXPECT_EQ(load_game_data((dir + "/gamedata.txt").c_str(), &error), 0);
    EXPECT_EQ(game_data.script_rotation, 1);
    // The global is shared with the other tests, which compare against its defaults.
    reset_game_data(&game_data);
}
