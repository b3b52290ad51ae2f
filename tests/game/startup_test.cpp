// Game start-up and shut-down through the real program: the fixed planes and
// masks, plane 2002's colour in the 32- and 16-bit screen formats, the
// failures that end the start with string 10, a start without a save folder,
// and the display settings written at the close.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <fstream>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "scene/sprite_draw.h"
#include "screens/save_files.h"
#include "script/script_file.h"
#include "shell/display_scaler.h"
#include "shell/config.h"
#include "shell/display_settings.h"
#include "shell/program.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

static void expect_start_fails(const std::vector<std::string> &args)
{
    begin_message_box_capture();
    EXPECT_FALSE(start_game(args));
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Application formatting error\r\n");
    EXPECT_EQ(boxes[0].caption, window_title);
    EXPECT_EQ(main_window, nullptr);
}

TEST(GameStartUp, CreatesTheFixedPlanesAndStartsTheScript)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    struct Size {
        int plane, width, height;
    };
    const Size sizes[] = {{1, 800, 600},    {2, 800, 200},    {4, 800, 200},    {9, 800, 600},
                          {10, 800, 600},   {2035, 172, 172}, {2032, 664, 261}, {1125, 800, 600},
                          {1132, 800, 600}, {7, 800, 600},    {2028, 800, 600}, {2015, 800, 600},
                          {2002, 800, 600}, {0, 1024, 1024}};
    for (const Size &s : sizes) {
        int w = 0, h = 0;
        EXPECT_TRUE(get_plane_size(s.plane, &w, &h)) << s.plane;
        EXPECT_EQ(w, s.width) << s.plane;
        EXPECT_EQ(h, s.height) << s.plane;
    }
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(message_state.size_percent, 100);
    EXPECT_NE(chat_frame_mask.bytes, nullptr) << "chatwnd.msk";
    ASSERT_NE(display_scaler, nullptr);
    EXPECT_EQ(display_scaler->output_width, 800);
    run_game_frames(3);
    EXPECT_EQ(stop_game(), 0);
    EXPECT_EQ(display_scaler, nullptr);
    EXPECT_EQ(script_file.buffer, nullptr);
    EXPECT_EQ(chat_frame_mask.bytes, nullptr);
}

// Plane 2002 is filled with blue 0x40, green 0x20, red 0 in the screen's format.
TEST(GameStartUp, TintPlaneColourIn32And16Bits)
{
    struct Case {
        const SurfaceFormat *format;
        uint32_t pixel;
    };
    const Case cases[] = {{&FORMAT_XRGB8888, 0x00002040}, {&FORMAT_RGB565, (0x20 >> 2) << 5 | 0x40 >> 3}};
    for (const Case &c : cases) {
        install_test_game(make_test_game("game"));
        force_screen_format(c.format);
        ASSERT_TRUE(start_game());
        EXPECT_EQ(graphics_device.bits_per_pixel, c.format->bits_per_pixel);
        Surface *s = plane_surface(2002);
        ASSERT_NE(s, nullptr);
        for (int y : {0, 299, 599})
            for (int x : {0, 400, 799})
                EXPECT_EQ(read_surface_pixel(s, x, y), c.pixel) << c.format->bits_per_pixel << " bits";
        stop_game();
        force_screen_format(nullptr);
    }
}

TEST(GameStartUp, FailuresEndTheStartWithString10)
{
    // No start script.
    install_test_game(make_test_folder("empty"));
    expect_start_fails({});
    // A slot named by /l that has no file, and names that are no slot.
    install_test_game(make_test_game("game"));
    expect_start_fails({"/lsave012.sorvaneSave-Varnholt"});
    expect_start_fails({"/lsave"});
    expect_start_fails({"/lasave9"});
    // A malformed game data file.
    std::string dir = make_test_game("bad-data");
    write_test_file(dir + "/gamedata.txt", "script_rotation 9\n");
    install_test_game(dir);
    expect_start_fails({});
    // A game without its interface pictures, or without the chat frame's mask.
    dir = make_test_game("no-pictures");
    remove((dir + "/CHIP.ARC").c_str());
    install_test_game(dir);
    expect_start_fails({});
    dir = make_test_game("no-chat-frame-mask");
    remove((dir + "/chip/chatwnd.msk").c_str());
    std::string err;
    ASSERT_EQ(run_command({"arc", "pack", dir + "/CHIP.ARC", dir + "/chip"}, nullptr, &err), 0) << err;
    install_test_game(dir);
    expect_start_fails({});
    // An install folder that is not there.
    install_test_game(test_root() + "/missing");
    expect_start_fails({});
}

// A data folder where no save folder can be made: the game starts, says so
// on standard error, and refuses every save instead of writing elsewhere.
TEST(GameStartUp, WithoutASaveFolderTheGameRunsAndSavesNothing)
{
    const std::string original = getenv("XDG_DATA_HOME");
    write_test_file(test_root() + "/blocked-file", "x");
    const struct {
        const char *name;
        std::string data_home;
    } cases[] = {
        {"too long", test_root() + "/" + std::string(200, 'd')},
        {"blocked", test_root() + "/blocked-file"},
    };
    install_test_game(make_test_game("game"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XDG_DATA_HOME", c.data_home.c_str(), 1);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(start_game());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("No save folder can be made under the data folder \"" + c.data_home +
                           "\": games are not saved or loaded\n"),
                  std::string::npos)
            << err;
        EXPECT_STREQ(save_folder, "");
        run_game_frames(2);
        EXPECT_FALSE(save_game(1, 0));
        EXPECT_FALSE(save_game(1, 1));
        EXPECT_FALSE(write_system_save());
        EXPECT_EQ(find_newest_slot(0, 0), -1);
        EXPECT_FALSE(std::ifstream("/save001." + std::string(save_file_extension)).good());
        EXPECT_FALSE(std::ifstream("/save000").good());
        EXPECT_EQ(stop_game(), 0);
    }
    setenv("XDG_DATA_HOME", original.c_str(), 1);
}

// What writes killed mid-way left in the save folder and beside the settings
// files is gone after a start; files that only look alike stay.
TEST(GameStartUp, AStartRemovesTheTemporariesOfKilledWrites)
{
    install_test_game(make_test_game("game"));
    const std::string saves = test_root() + "/data/Varnholt/sorvane";
    const std::string settings = test_root() + "/config/Varnholt";
    make_directories(saves);
    const struct {
        std::string path;
        int removed;
    } files[] = {
        {saves + "/save000.tmp-Qw3rty", 1},
        {saves + "/save012.sorvaneSave-Varnholt.tmp-a1B2c3", 1},
        {saves + "/ASAVE2.sorvaneSave-Varnholt.tmp-000000", 1},
        {saves + "/save012.sorvaneSave-Varnholt", 0},
        {saves + "/notes.txt.tmp-abcdef", 0},
        {saves + "/save12.sorvaneSave-Varnholt.tmp-abcdef", 0},
        {settings + "/sorvane_c.ini.tmp-xYz123", 1},
        {settings + "/sorvane_c_Disp.ini.tmp-xYz123", 1},
        {settings + "/another_game.ini.tmp-xYz123", 0},
    };
    for (const auto &f : files)
        write_test_file(f.path, "stale");
    ASSERT_TRUE(start_game());
    for (const auto &f : files)
        EXPECT_EQ(std::ifstream(f.path).good(), !f.removed) << f.path;
    EXPECT_EQ(stop_game(), 0);
}

TEST(GameStartUp, ShutDownWritesTheWindowModeAndZoom)
{
    install_test_game(make_test_game("game"));
    DisplaySettings display;
    load_display_settings(&display);
    display.full_screen = 1;
    display.keep_aspect_ratio = 0;
    save_display_settings(&display);
    ASSERT_TRUE(start_game());
    EXPECT_EQ(full_screen, 1);
    // Played full screen, then back in a window (F5) and with the next zoom
    // mode (F10).
    post_window_message(WINDOW_MESSAGE_COMMAND, COMMAND_TOGGLE_FULL_SCREEN);
    run_game_frames(2);
    press_key(SDL_SCANCODE_F10);
    run_game_frames(2);
    release_key(SDL_SCANCODE_F10);
    run_game_frames(2);
    EXPECT_EQ(full_screen, 0);
    ASSERT_NE(display_scaler, nullptr);
    EXPECT_EQ(display_scaler->mode, 1);
    stop_game();
    load_display_settings(&display);
    EXPECT_EQ(display.full_screen, 0);
    EXPECT_EQ(display.keep_aspect_ratio, 1);
}
