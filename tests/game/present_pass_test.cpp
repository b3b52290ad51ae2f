// The demo played in the real program, headless on the virtual clock, with
// every pass's presented frame checked against the same pass redrawn whole:
// still frames, text revealed, the window's fades, transitions, a system
// screen opened and closed, the full screen of F5 and back (the device made
// again, the frame scaled), a reset of the renderer's device, and the skip
// mode running through messages, a choice and new backgrounds.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/registry.h"
#include "scene/layer.h"
#include "screens/save_load_screen.h"
#include "script/key_dispatch.h"
#include "shell/config.h"
#include "shell/program.h"
#include "tests/support/full_redraw.h"
#include "tests/support/game_driver.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/message_state.h"

namespace {

void start_demo()
{
    install_test_game(SORVANE_BINARY_DIR "/game");
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t position[2] = {0, 400};
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    close_registry_key(key);
    ASSERT_TRUE(start_game());
}

void tap(const PassRunner &pass, int scancode)
{
    press_key(scancode);
    pass(1);
    release_key(scancode);
    pass(1);
}

} // namespace

TEST(PresentPass, EveryPassOfTheDemoShowsWhatAFullRedrawShows)
{
    int screen_opened = 0, full_screen_seen = 0;
    EXPECT_TRUE(passes_match_full_redraws([&](const PassRunner &pass) {
        start_demo();
        // The title's cross-fade, the window fading in, its line revealed
        // and then still; the second line; the lake and its lines.
        pass(150);
        for (int line = 0; line < 3; line++) {
            tap(pass, SDL_SCANCODE_RETURN);
            pass(120);
        }
        // The save screen opens over the story and closes by a right click.
        tap(pass, SDL_SCANCODE_F2);
        pass(40);
        screen_opened = save_load_screen.open;
        press_mouse_button(SDL_BUTTON_RIGHT, 400, 300);
        pass(1);
        release_mouse_button(SDL_BUTTON_RIGHT, 400, 300);
        pass(40);
        tap(pass, SDL_SCANCODE_RETURN);
        pass(100);
        // Full screen (the frame scaled onto the dummy display's 1024 x 768)
        // and back, each a new device.
        tap(pass, SDL_SCANCODE_F5);
        pass(30);
        full_screen_seen = full_screen;
        tap(pass, SDL_SCANCODE_RETURN);
        pass(80);
        tap(pass, SDL_SCANCODE_F5);
        pass(30);
        // The renderer's device is reset: its surfaces come back.
        SDL_Event reset = {};
        reset.type = SDL_RENDER_DEVICE_RESET;
        inject_sdl_event(&reset);
        pass(20);
        tap(pass, SDL_SCANCODE_RETURN);
        pass(80);
    }));
    EXPECT_TRUE(screen_opened);
    EXPECT_TRUE(full_screen_seen);
}

// Ctrl held from the first scene on: each pass shows the next message whole
// over the last one (longer and shorter lines, a name plate coming and
// going, ruby), the sprites and backgrounds change under it, the choice
// stops the skip and is taken with the keys, and the skip goes on across the
// lake. With smooth text, and with the plain text drawn when outlines cannot
// be had, whose text plane shows wherever it is not cleared.
class SkipModePass : public testing::TestWithParam<int> {};

TEST_P(SkipModePass, EveryPassShowsWhatAFullRedrawShows)
{
    const int smooth = GetParam();
    std::set<std::string> skipped, backgrounds;
    int choices = 0;
    EXPECT_TRUE(passes_match_full_redraws([&](const PassRunner &pass) {
        skipped.clear();
        backgrounds.clear();
        choices = 0;
        start_demo();
        smooth_text_enabled = smooth;
        pass(150);
        tap(pass, SDL_SCANCODE_RETURN);
        pass(20);
        press_key(SDL_SCANCODE_LCTRL);
        for (int n = 0; n < 600 && pass(1) == 1;) {
            n++;
            if (skip_key_held && message_state.shown)
                skipped.insert(message_state.text);
            backgrounds.insert(layers[0].name);
            if (choice_state.shown && choices == 0) {
                choices++;
                pass(40);
                tap(pass, SDL_SCANCODE_DOWN);
                tap(pass, SDL_SCANCODE_RETURN);
            }
            if (backgrounds.count("bg_tower") && skipped.size() >= 14)
                break;
        }
        release_key(SDL_SCANCODE_LCTRL);
        pass(30);
    }));
    EXPECT_GE(skipped.size(), 14u) << "messages shown while the skip runs";
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(backgrounds.count("bg_pier") && backgrounds.count("bg_tower"));
}

INSTANTIATE_TEST_SUITE_P(PresentPass, SkipModePass, testing::Values(1, 0),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param ? "smooth_text" : "plain_text");
                         });
