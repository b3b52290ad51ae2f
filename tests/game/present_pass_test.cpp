// The demo played in the real program, headless on the virtual clock, with
// every pass's presented frame checked against the same pass redrawn whole:
// still frames, text revealed, the window's fades, transitions, a system
// screen opened and closed, the full screen of F5 and back (the device made
// again, the frame scaled) and a reset of the renderer's device.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/registry.h"
#include "screens/save_load_screen.h"
#include "shell/config.h"
#include "shell/program.h"
#include "tests/support/full_redraw.h"
#include "tests/support/game_driver.h"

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
