// The program end to end: started headless in this process, run on the
// virtual clock, closed; the start-up failures; the real binary's exits.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "common/config_record.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

static std::string config_file()
{
    char path[512];
    settings_key_path(CONFIG_KEY_SUBPATH, path, sizeof path);
    return get_registry_key_file(path);
}

TEST(Program, RunsFramesOnTheVirtualClockAndClosesCleanly)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game({}, 1000));
    ASSERT_NE(main_window, nullptr);
    EXPECT_STREQ(start_options.start_label, "START");
    EXPECT_EQ(start_options.explicit_label, 0);
    EXPECT_EQ(app_active, 1);

    // Each pass takes exactly 15 ms of the virtual clock.
    EXPECT_EQ(run_game_frames(40), 40);
    EXPECT_EQ(get_clock_ms(), 1000u + 40 * 15);

    // Every pass presents the 800 x 600 frame: black before a game draws into it.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(read_game_frame(&pixels, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    size_t lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xffffff) != 0;
    EXPECT_EQ(lit, 0u);

    // The player's close goes to the game's quit question; a fresh
    // configuration has the Dialog setting off, which answers yes at once:
    // taken on the first pass, asked on the second, closed on the third.
    request_window_close();
    EXPECT_EQ(run_game_frames(2), 2);
    EXPECT_TRUE(game_running());
    run_game_frames(1);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(game_exit_code(), 0);
    EXPECT_EQ(main_window, nullptr);
    EXPECT_EQ(quit_requested, 1);

    // The settings were written back at the close.
    std::string ini = read_test_file(config_file());
    EXPECT_NE(ini.find("AutoSkip = hex:00,00,00,00"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("MsgPos"), std::string::npos);

    // Minimised, a close is not asked about: the window closes as it comes.
    ASSERT_TRUE(start_game());
    minimise_window();
    request_window_close();
    run_game_frames(1);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(close_requested, 0);
}

TEST(Program, ForcedAndSignalledClosesAreNotAskedAbout)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    run_game_frames(2);
    // A termination signal arrives as SDL_QUIT.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    inject_sdl_event(&quit);
    run_game_frames(3);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(close_requested, 0);

    ASSERT_TRUE(start_game());
    close_after_device_failure();
    run_game_frames(3);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(close_requested, 0);
}

TEST(Program, FirstStartWithoutTheKeyShowsRegistryError)
{
    begin_message_box_capture();
    EXPECT_FALSE(start_game());
    EXPECT_EQ(game_exit_code(), 0);
    EXPECT_EQ(main_window, nullptr);
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Registry error\r\n");
    EXPECT_EQ(boxes[0].caption, window_title);
    EXPECT_EQ(boxes[0].type, (unsigned)(BOX_OK | BOX_ICON_ERROR));
    // Nothing was created in its place.
    EXPECT_FALSE(registry_key_exists("software\\" CONFIG_KEY_SUBPATH));
    // The lock was given up with the failed start.
    EXPECT_EQ(acquire_instance_lock(window_title), INSTANCE_FIRST);
    release_instance_lock();
}

TEST(Program, StartOptionsReachTheGame)
{
    install_test_game(make_test_game("game"));
    // The save named by /l reaches the game's start-up; slot 3 has no file,
    // so string 10 ends the program.
    begin_message_box_capture();
    EXPECT_FALSE(start_game({"/w", "/l\"save003\"", "/n"}));
    EXPECT_STREQ(start_options.start_label, "save003");
    EXPECT_EQ(start_options.explicit_label, 1);
    EXPECT_EQ(ignore_wheel_option, 1);
    EXPECT_EQ(unused_n_option, 1);
    EXPECT_EQ(show_dialog_option, 0);
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Application formatting error\r\n");
}

TEST(Program, BinaryExitsQuietlyOrWithItsMessage)
{
    std::string err;
    // No configuration key: the message on standard error, exit 0.
    EXPECT_EQ(run_command({tool_path("sorvane")}, nullptr, &err), 0);
    EXPECT_NE(err.find("Registry error"), std::string::npos) << err;
    // A lone "/" and a "/l" without a name end before the configuration is read.
    for (const char *option : {"/", "/l", "/s /l"}) {
        EXPECT_EQ(run_command({tool_path("sorvane"), option}, nullptr, &err), 0) << option;
        EXPECT_EQ(err, "") << option;
    }
}

TEST(Program, SecondInstanceRaisesTheFirstAndExits)
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game());
    run_game_frames(1);
    std::string err;
    EXPECT_EQ(run_command({tool_path("sorvane")}, nullptr, &err), 0);
    EXPECT_EQ(err, "");
    // The request waits for the first instance's message pump.
    EXPECT_EQ(take_raise_request(), 1);
    EXPECT_EQ(take_raise_request(), 0);
    EXPECT_EQ(stop_game(), 0);
}
