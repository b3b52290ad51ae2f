// End to end: the player closes the game window, the quit question comes up
// over the dimmed scene in the presented frame, and the answer is carried
// out: yes by a click ends the program, the cancel key keeps it running.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "graphics/device.h"
#include "platform/registry.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// The test game with the dialog's images, the Dialog setting on and no fade.
static void install_dialog_game(const char *name)
{
    std::string dir = make_test_game(name);
    pack_chip_archive(dir, yesno_files());
    install_test_game(dir);
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    uint32_t one = 1;
    write_registry_value(key, "Dialog", REGISTRY_BINARY, &one, 4);
    write_registry_value(key, "EffectSkip", REGISTRY_BINARY, &one, 4);
    close_registry_key(key);
}

static uint32_t frame_pixel(int x, int y)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!read_game_frame(&pixels, &w, &h) || x >= w || y >= h)
        return 0xFFFFFFFF;
    return pixels[(size_t)y * w + x] & 0xFFFFFF;
}

// XRGB of a 0x00BBGGRR colour.
static uint32_t xrgb(uint32_t bbggrr)
{
    return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF);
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
    EXPECT_EQ(frame_pixel(200, 190), xrgb(YESNO_BASE_COLOUR));
    EXPECT_EQ(frame_pixel(300, 370), xrgb(YESNO_YES_COLOUR));
    EXPECT_EQ(frame_pixel(100, 100), 0u); // the black scene around it

    // The cursor over yes selects it; the click answers.
    move_mouse(300, 370);
    run_game_frames(2);
    EXPECT_EQ(yesno_dialog.selection, YESNO_YES);
    EXPECT_EQ(frame_pixel(300, 370), xrgb(YESNO_YES_SELECTED_COLOUR));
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
    EXPECT_EQ(frame_pixel(200, 190), 0u);
    // A second close asks again.
    request_window_close();
    run_game_frames(3);
    EXPECT_TRUE(yesno_dialog.open);
    EXPECT_EQ(stop_game(), 0);
}
