// End to end: the player closes the game window, the quit question comes up
// over the dimmed scene in the presented frame, and the answer is carried
// out: yes by a click ends the program, the cancel key keeps it running. A
// script that runs on without yielding still lets the window's close and the
// termination signals end the program, with the system save written.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "graphics/device.h"
#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// The test game with the dialog's images, the Dialog setting on and no fade.
static void install_dialog_game(const char *name, const std::string &script_text = "")
{
    std::string dir = make_test_game(name, script_text);
    pack_chip_archive(dir, yesno_files());
    install_test_game(dir);
    enable_dialog_without_fades();
}

TEST(CloseGame, YesByClickEndsTheProgram)
{
    install_dialog_game("close-yes");
    ASSERT_TRUE(start_game());
    run_game_frames(3);
    request_window_close();
    run_game_frames(3);
    ASSERT_TRUE(game_running());
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(presented_pixel(200, 190), xrgb(YESNO_BASE_COLOUR));
    EXPECT_EQ(presented_pixel(300, 370), xrgb(YESNO_YES_COLOUR));
    EXPECT_EQ(presented_pixel(100, 100), 0u); // the black scene around it

    // The cursor over yes selects it; the click answers.
    move_mouse(300, 370);
    run_game_frames(2);
    EXPECT_EQ(yesno_dialog.selection, YESNO_YES);
    EXPECT_EQ(presented_pixel(300, 370), xrgb(YESNO_YES_SELECTED_COLOUR));
    press_mouse_button(1, 300, 370);
    release_mouse_button(1, 300, 370);
    run_game_frames(5);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(game_exit_code(), 0);
}

TEST(CloseGame, CancelKeyKeepsThePlayerInTheGame)
{
    install_dialog_game("close-cancel");
    ASSERT_TRUE(start_game());
    run_game_frames(2);
    request_window_close();
    run_game_frames(3);
    ASSERT_TRUE(yesno_dialog.open);
    press_key(SDL_SCANCODE_SPACE);
    run_game_frames(1);
    release_key(SDL_SCANCODE_SPACE);
    run_game_frames(3);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(yesno_visible());
    EXPECT_EQ(presented_pixel(200, 190), 0u);
    // A second close asks again.
    request_window_close();
    run_game_frames(3);
    EXPECT_TRUE(yesno_dialog.open);
    EXPECT_EQ(stop_game(), 0);
}

// The player's answer to the quit question: yes, by a click.
static void answer_yes_by_click()
{
    move_mouse(300, 370);
    run_game_frames(2);
    press_mouse_button(1, 300, 370);
    release_mouse_button(1, 300, 370);
}

// Scripts that set a persistent variable and then never give the frame back.
TEST(CloseGame, AScriptThatNeverYieldsStillEndsByTheWindowAndBySignals)
{
    const struct {
        const char *name;
        const char *script;
    } loops[] = {
        {"jump to itself", "    var 1 1000 0 7\nspin:\n    jump spin\n"},
        {"goto_script of itself", "    var 1 1000 0 7\n    goto_script \"START\"\n"},
    };
    const struct {
        const char *name;
        std::function<void()> end; // done from another thread while the script runs
        int asks;                  // the window's close goes through the quit question
    } endings[] = {
        {"window close", [] { request_window_close(); }, 1},
        {"SIGTERM", [] { kill(getpid(), SIGTERM); }, 0},
        {"SIGINT", [] { kill(getpid(), SIGINT); }, 0},
    };
    int game = 0;
    for (const auto &loop : loops) {
        for (const auto &ending : endings) {
            std::string name = std::string(loop.name) + ", " + ending.name;
            SCOPED_TRACE(name);
            install_dialog_game(("runaway-" + std::to_string(game++)).c_str(), loop.script);
            ASSERT_TRUE(start_game());
            std::string native;
            resolve_game_path((std::string(save_folder) + "\\save000").c_str(), &native);
            remove(native.c_str());
            {
                HangGuard guard(name, 60);
                std::thread later([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ending.end();
                });
                run_game_frames(1); // spins until the close is noticed
                later.join();
                run_game_frames(3);
                if (ending.asks) {
                    EXPECT_TRUE(yesno_dialog.open);
                    answer_yes_by_click();
                }
                run_game_frames(5);
            }
            EXPECT_FALSE(game_running());
            EXPECT_EQ(game_exit_code(), 0);
            // The shut-down wrote the system save with the variable set.
            std::string saved = read_test_file(native);
            ASSERT_EQ(saved.size(), (size_t)SYSTEM_SAVE_BYTES);
            EXPECT_EQ(read_u16_le((const uint8_t *)saved.data() + 4), 7);
            if (game_running())
                stop_game();
        }
    }
}

// Without a close waiting, a long run of instructions stays in its frame.
TEST(CloseGame, ALongRunOfInstructionsWithoutACloseStaysInOneFrame)
{
    install_dialog_game("long-run", "    var 1 100 0 0\ncount:\n    var 2 100 0 1\n    if 6 100 30000 done\n"
                                    "    jump count\ndone:\n    yield\nidle:\n    yield\n    jump idle\n");
    ASSERT_TRUE(start_game());
    run_game_frames(1);
    EXPECT_EQ(script_vars[100], 30000);
    EXPECT_EQ(stop_game(), 0);
}
