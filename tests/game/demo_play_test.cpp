// The demo game played from its title to an ending in the real program,
// headless on the virtual clock: by mouse clicks, by the decide key and by a
// controller button, each ending with the program's own close. Frames are read
// back at known points of the story.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/big5.h"
#include "platform/registry.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/display_settings.h"
#include "shell/program.h"
#include "tests/game/demo_frames.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_pad.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/message_state.h"
#include "text/message_window.h"

namespace {

enum { MAX_FRAMES = 6000, WINDOW_Y = 400 };
// Where the first scene shows Ali (its sprite instruction).
enum { SPRITE_X = 250, SPRITE_Y = 80 };

// How the player gives the decide input and picks a choice item.
enum Player { BY_CLICKS, BY_KEYS, BY_CONTROLLER };

// The player's controller, attached before the start.
struct DemoPad {
    VirtualPad pad;
    int started = 0;
    bool attach()
    {
        // SDL holds controller events back while no window has the keyboard
        // focus, which the dummy video driver never gives; a player's window
        // has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return false;
        started = 1;
        if (!pad.attach(false))
            return false;
        // Triggers rest at the bottom of their travel.
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        return true;
    }
    void button(SDL_GameControllerButton b, bool down) { pad.button(b, down); }
    void detach()
    {
        pad.detach();
        if (started)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started = 0;
    }
};

class DemoPlay : public testing::Test {
protected:
    void SetUp() override
    {
        install_test_game(SORVANE_BINARY_DIR "/game");
        // The message window at the bottom of the screen, as the game's own
        // installer would leave it.
        RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
        int32_t position[2] = {0, WINDOW_Y};
        write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
        close_registry_key(key);
    }
    void TearDown() override
    {
        if (game_running())
            stop_game();
        pad.detach();
    }

    // One tap of the decide input of the player, or a click at (x, y).
    void decide(Player player, int x = 400, int y = 300)
    {
        switch (player) {
        case BY_CLICKS:
            move_mouse(x, y);
            press_mouse_button(SDL_BUTTON_LEFT, x, y);
            run_game_frames(1);
            release_mouse_button(SDL_BUTTON_LEFT, x, y);
            break;
        case BY_KEYS:
            press_key(SDL_SCANCODE_RETURN);
            run_game_frames(1);
            release_key(SDL_SCANCODE_RETURN);
            break;
        case BY_CONTROLLER:
            pad.button(SDL_CONTROLLER_BUTTON_A, true);
            run_game_frames(1);
            pad.button(SDL_CONTROLLER_BUTTON_A, false);
            break;
        }
        run_game_frames(1);
    }

    // Picks item k of the shown choice: a click on its bar, or the keyboard
    // or controller walk down to it and the decide input.
    void choose(Player player, int k)
    {
        if (player == BY_CLICKS) {
            int n = choice_state.enabled_count;
            int y = CHOICE_AREA_Y + choice_bar_y(n, k) + CHOICE_BAR_HEIGHT / 2;
            move_mouse(400, y);
            run_game_frames(2);
            decide(player, 400, y);
            return;
        }
        for (int i = 0; i <= k; i++) {
            if (player == BY_KEYS)
                press_key(SDL_SCANCODE_DOWN);
            else
                pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
            run_game_frames(1);
            if (player == BY_KEYS)
                release_key(SDL_SCANCODE_DOWN);
            else
                pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
            // Two frames: the release is read before the next press.
            run_game_frames(2);
        }
        decide(player);
    }

    // Plays until the program quits: the player's input whenever the story
    // waits for it, item `item` at the choice. `at_frame` sees every frame.
    // With watch_credits the player lets the ending script run by itself.
    void play(Player player, int item, const std::function<void()> &at_frame)
    {
        for (int frame = 0; frame < MAX_FRAMES && game_running(); frame++) {
            run_game_frames(1);
            if (!game_running())
                break;
            scripts_seen.insert(script_file.name);
            at_frame();
            // A choice is answered once it is up, its items drawn (a click
            // while it fades in would pick whatever lies under the cursor).
            if (choice_state.shown) {
                if (!choice_fade.running && !choice_state.items_dirty)
                    choose(player, item);
            } else if (frame % 4 == 0 && !message_window_state.fading && !(watch_credits && ending_script)) {
                // The player reads once the window is up: a transition hides
                // it and it fades in again with the next message.
                decide(player);
            }
        }
    }

    // 1 when the shown message's visible text begins with the UTF-8 text.
    static int message_begins_with(const char *utf8)
    {
        std::string big5 = utf8_to_big5(utf8);
        return message_state.shown && strncmp(message_state.text, big5.c_str(), big5.size()) == 0;
    }

    void play_to_an_ending(Player player, int item, const char *ending_script)
    {
        ASSERT_TRUE(start_game());
        int text_checked = 0, choice_checked = 0, credits_checked = 0, scene_checked = 0, sprite_checked = 0;
        play(player, item, [&] {
            // The first scene's background above the message window, once
            // its transition has ended; then Ali's face over it.
            if (!scene_checked && message_begins_with("清晨的湖面上") && !transition_state.active) {
                DemoFrame frame, lake;
                ASSERT_TRUE(read_demo_frame(&frame));
                ASSERT_TRUE(read_demo_picture("bg_lake", &lake));
                EXPECT_TRUE(close_colours(frame.at(20, 20), lake.at(20, 20), 2));
                EXPECT_TRUE(close_colours(frame.at(700, 300), lake.at(700, 300), 2));
                scene_checked = 1;
            }
            if (!sprite_checked && message_begins_with("你也聽見了嗎") && !transition_state.active) {
                DemoFrame frame, ali;
                ASSERT_TRUE(read_demo_frame(&frame));
                ASSERT_TRUE(read_demo_picture("ali01", &ali));
                EXPECT_TRUE(close_colours(frame.at(SPRITE_X + 120, SPRITE_Y + 110), ali.at(120, 110), 2));
                sprite_checked = 1;
            }
            // A line of the first scene, complete: its text is on the frame.
            if (!text_checked && message_begins_with("清晨的湖面上") && message_state.complete) {
                DemoFrame frame;
                ASSERT_TRUE(read_demo_frame(&frame));
                EXPECT_GT(count_text_pixels(frame, 49, WINDOW_Y + 86, 750, WINDOW_Y + 150), 60);
                text_checked = 1;
            }
            // The choice, once its fade has ended: both bars, the hovered one
            // in its own picture, each with its item's text. The bars' rim is
            // drawn at full ink, so it shows the bar picture's own colour.
            if (!choice_checked && choice_state.shown && !choice_fade.running && !choice_state.items_dirty) {
                DemoFrame frame, bars[2];
                ASSERT_TRUE(read_demo_frame(&frame));
                ASSERT_TRUE(read_demo_picture("SelWnd00", &bars[0]));
                ASSERT_TRUE(read_demo_picture("SelWnd01", &bars[1]));
                for (int k = 0; k < 2; k++) {
                    int top = CHOICE_AREA_Y + choice_bar_y(2, k);
                    const DemoFrame &bar = bars[choice_state.items[k].hovered ? 1 : 0];
                    EXPECT_TRUE(close_colours(frame.at(CHOICE_AREA_X + 100, top), bar.at(100, 0), 2)) << "item " << k;
                    EXPECT_TRUE(close_colours(frame.at(CHOICE_AREA_X + 1, top + 30), bar.at(1, 30), 2)) << "item " << k;
                    EXPECT_GT(count_text_pixels(frame, CHOICE_AREA_X, top, CHOICE_AREA_X + CHOICE_AREA_WIDTH,
                                                top + CHOICE_BAR_HEIGHT),
                              20)
                        << "item " << k;
                }
                choice_checked = 1;
            }
            // The credits of the ending stay on screen while they run.
            if (watch_credits && !credits_checked && ending_script && message_state.shown &&
                message_state.complete) {
                DemoFrame frame;
                ASSERT_TRUE(read_demo_frame(&frame));
                EXPECT_GT(count_text_pixels(frame, 49, WINDOW_Y + 86, 750, WINDOW_Y + 150), 60);
                credits_checked = 1;
            }
        });
        EXPECT_FALSE(game_running());
        EXPECT_EQ(game_exit_code(), 0);
        EXPECT_TRUE(text_checked);
        EXPECT_TRUE(scene_checked);
        EXPECT_TRUE(sprite_checked);
        EXPECT_TRUE(choice_checked);
        if (watch_credits) {
            EXPECT_TRUE(credits_checked);
        }
        for (const char *name : {"START", "SCENE1", "SCENE2", ending_script})
            EXPECT_TRUE(scripts_seen.count(name)) << name;
    }

    DemoPad pad;
    std::set<std::string> scripts_seen;
    int watch_credits = 0;
};

TEST_F(DemoPlay, ByClicksToTheLighthouse)
{
    play_to_an_ending(BY_CLICKS, 0, "END_A");
    EXPECT_TRUE(scripts_seen.count("SCENE3A"));
}

TEST_F(DemoPlay, ByTheDecideKeyToTheShore)
{
    play_to_an_ending(BY_KEYS, 1, "END_B");
    EXPECT_TRUE(scripts_seen.count("SCENE3B"));
}

TEST_F(DemoPlay, ByAControllerButton)
{
    DisplaySettings display;
    load_display_settings(&display);
    display.joy_pad = 2;
    save_display_settings(&display);
    ASSERT_TRUE(pad.attach());
    watch_credits = 1;
    play_to_an_ending(BY_CONTROLLER, 0, "END_A");
}

} // namespace
