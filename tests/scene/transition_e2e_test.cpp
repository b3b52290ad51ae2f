// End to end: screen transitions of the script in the presented frames of
// the real program, headless on the virtual clock: a rule fade through the
// game's "SaveEf.msk" checked pixel by pixel at a known step, the shatter
// drawn by the renderer, ending with the new picture on screen, and the
// script's screen flash and tint pulse.
#include <gtest/gtest.h>

#include <vector>

#include <SDL2/SDL.h>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/effect_renderer.h"
#include "platform/font.h"
#include "scene/screen_effect.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_start_pictures.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"
#include "text/message_window.h"

namespace {

// The old picture shows bg01 from column 100, the new one from column 0: at
// x in 400..499 the old is the right colour and the new the left one.
const char *const two_pictures_script =
    "    bg 100 0 0 0 \"bg01\"\n"
    "    transition 0 0 0\n"
    "    yield\n"
    "    rule_mask \"SaveEf\"\n"
    "    bg 0 0 0 0 \"bg01\"\n"
    "    transition %d %d 0\n"
    "    var 1 7 0 1\n"
    "idle:\n"
    "    yield\n"
    "    jump idle\n";

std::string script_with(int type, int duration)
{
    char text[512];
    snprintf(text, sizeof text, two_pictures_script, type, duration);
    return text;
}

// 1 when every channel of a and b differs by at most tolerance.
int colours_near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return 0;
    }
    return 1;
}

uint32_t frame_pixel(int x, int y)
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
    if (w != 800 || h != 600)
        return 0xFFFFFFFF;
    return frame[(size_t)y * 800 + x] & 0xFFFFFF;
}

// old + (new - old) x a / 256 per channel, a the mask alpha (m + 1, 0 for 0).
uint32_t mixed(uint32_t old_rgb, uint32_t new_rgb, int m)
{
    int a = m ? m + 1 : 0;
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        int o = (old_rgb >> shift) & 0xFF, n = (new_rgb >> shift) & 0xFF;
        out |= (uint32_t)((o * (256 - a) + n * a) >> 8) << shift;
    }
    return out;
}

void start_two_picture_game(int type, int duration)
{
    ASSERT_TRUE(start_scene_script(script_with(type, duration)));
    // The first picture goes on screen at once; the second transition starts.
    for (int i = 0; i < 10 && !(transition_state.active && transition_state.type == type); i++)
        run_game_frames(1);
    ASSERT_EQ(transition_state.active, 1);
    ASSERT_EQ(transition_state.type, type);
}

TEST(TransitionEndToEnd, RuleFadeThroughTheMaskAtItsStep)
{
    start_two_picture_game(42, 1000);
    // Run to about the middle; every frame shows the step it computed.
    for (int i = 0; i < 30; i++)
        run_game_frames(1);
    ASSERT_EQ(transition_state.active, 1);
    int s = transition_state.step;
    ASSERT_GT(s, 150);
    ASSERT_LT(s, 511);
    for (int x : {0, 200, 400, 430, 470, 499, 500, 799}) {
        int level = s - test_rule_mask_value(x);
        int m = level < 0 ? 0 : level > 255 ? 255 : level;
        uint32_t old_rgb = x + 100 < 500 ? FIXTURE_LEFT : FIXTURE_RIGHT;
        uint32_t new_rgb = x < 500 ? FIXTURE_LEFT : FIXTURE_RIGHT;
        EXPECT_EQ(frame_pixel(x, 300), mixed(old_rgb, new_rgb, m)) << "x " << x << " step " << s;
    }
    EXPECT_EQ(script_vars[7], 0);
    // At its end the new picture and the script runs on.
    while (transition_state.active)
        run_game_frames(1);
    run_game_frames(1);
    EXPECT_EQ(frame_pixel(450, 300), FIXTURE_LEFT);
    EXPECT_EQ(script_vars[7], 1);
    stop_game();
}

TEST(TransitionEndToEnd, ShatterBreaksTheOldScreenOverTheNewOne)
{
    start_two_picture_game(TRANSITION_SHATTER, 600);
    ASSERT_NE(effect_renderer, nullptr);
    ASSERT_EQ(effect_running(), 1);
    int front = transition_state.front_plane;
    run_game_frames(1);
    // Early on only the centre has broken away: the corners are the old picture.
    EXPECT_EQ(frame_pixel(450, 5), FIXTURE_RIGHT);
    EXPECT_EQ(frame_pixel(450, 594), FIXTURE_RIGHT);
    // Halfway the centre has broken away and shows the new picture through.
    for (int i = 0; i < 19; i++)
        run_game_frames(1);
    EXPECT_NE(frame_pixel(450, 300), FIXTURE_RIGHT);
    EXPECT_EQ(script_vars[7], 0);
    // 600 ms in steps of 15, the first taken in the frame that started it.
    int frames = 20;
    while (effect_running() && frames < 100)
        frames += run_game_frames(1);
    EXPECT_EQ(frames, 39);
    EXPECT_EQ(effect_running(), 0);
    EXPECT_EQ(transition_state.active, 0);
    EXPECT_EQ(transition_state.back_plane, front);  // exchanged once
    run_game_frames(2);
    EXPECT_EQ(frame_pixel(450, 5), FIXTURE_LEFT);
    EXPECT_EQ(frame_pixel(450, 300), FIXTURE_LEFT);
    EXPECT_EQ(script_vars[7], 1);
    stop_game();
}

TEST(TransitionEndToEnd, ScreenFlashHoldsTheScriptThenATintPulses)
{
    ASSERT_TRUE(start_scene_script("    bg 0 0 0 0 \"bg01\"\n"
                                   "    transition 0 0 0\n"
                                   "    yield\n"
                                   "    screen_effect 4 1 0 0 0 0 0\n"
                                   "    var 1 7 0 1\n"
                                   "    tint_pulse 10 200 0 0x000000FF\n"
                                   "idle:\n"
                                   "    yield\n"
                                   "    jump idle\n"));
    for (int i = 0; i < 10 && screen_effect.effect_type == SCREEN_EFFECT_NONE; i++)
        run_game_frames(1);
    ASSERT_EQ(screen_effect.effect_type, SCREEN_EFFECT_FLASH);
    // Four ticks of the inverted picture while the script waits.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(frame_pixel(10, 300), ~FIXTURE_LEFT & 0xFFFFFFu) << i;
        EXPECT_EQ(script_vars[7], 0);
        run_game_frames(1);
    }
    EXPECT_EQ(frame_pixel(10, 300), ~FIXTURE_LEFT & 0xFFFFFFu);
    run_game_frames(1);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    EXPECT_EQ(script_vars[7], 1);
    // The tint then rises toward red and falls back within its second.
    int red_at_start = (int)(frame_pixel(10, 300) >> 16);
    run_game_frames(33);  // about half the period
    int red_at_peak = (int)(frame_pixel(10, 300) >> 16);
    EXPECT_GT(red_at_peak, red_at_start + 100);
    run_game_frames(33);
    EXPECT_LT((int)(frame_pixel(10, 300) >> 16), red_at_start + 20);
    stop_game();
}

// Variable 996 keeps the window up through a cross-fade: every frame the
// window's base is blended over the transition's picture under it, and the
// face over that, also on the frame that ends it and while the script then
// waits. The old picture shows bg01 from column 500 (x 0..499 the right
// colour, black beyond), the new one from column 0.
TEST(TransitionEndToEnd, AKeptWindowAndItsFaceFollowTheTransitionsPicture)
{
    const uint32_t FACE = 0xE02020;
    std::string game = make_test_game("keep-window", "    bg 500 0 0 0 \"bg01\"\n"
                                                     "    transition 0 0 0\n"
                                                     "    yield\n"
                                                     "    face \"face01\"\n"
                                                     "    var 1 996 0 1\n"
                                                     "    message 1 0 15 \"a\"\n"
                                                     "    bg 0 0 0 0 \"bg01\"\n"
                                                     "    transition 25 1000 0\n"
                                                     "    wait_ms 300\n"
                                                     "    var 1 7 0 1\n"
                                                     "idle:\n"
                                                     "    yield\n"
                                                     "    jump idle\n");
    add_scene_archives(game);
    // The face in the patch archive: its colour at half strength.
    std::string faces = make_test_folder("keep-window-faces"), sources = make_test_folder("keep-window-sources");
    write_fixture_png(sources + "/face.png", 172, 172, 0, [&](int, int) { return FACE; });
    write_fixture_png(sources + "/facem.png", 172, 172, 1, [](int, int) { return 128u; });
    run_fixture_tool({tool_path("gux"), "encode", faces + "/face01.gux", sources + "/face.png"});
    run_fixture_tool({tool_path("gux"), "encode", "--bits", "8", faces + "/face01.msk", sources + "/facem.png"});
    run_fixture_tool({tool_path("arc"), "pack", game + "/CHIP+.ARC", faces});
    install_test_game(game);
    use_fake_fonts(1);
    ASSERT_TRUE(start_game({}, 1000));
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    config_values.values[CONFIG_MSG_ALPHA] = 6;
    const int alpha = window_alpha();
    for (int i = 0; i < 20 && !(transition_state.active && transition_state.type == 25); i++)
        run_game_frames(1);
    ASSERT_EQ(transition_state.active, 1);
    ASSERT_EQ(transition_state.type, 25);
    // The window's base (grey 0x30) over the picture above it in the same
    // column (the pictures do not change down a column); the face over that.
    auto window_over = [&](uint32_t scene) { return mixed(scene, 0x303030, alpha - 1); };
    auto expect_window_follows = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int x : {200, 450, 650})
            EXPECT_TRUE(colours_near(frame_pixel(x, 450), window_over(frame_pixel(x, 300)), 3))
                << "x " << x << std::hex << ": " << frame_pixel(x, 450) << " over " << frame_pixel(x, 300);
        uint32_t under_face = window_over(frame_pixel(100, 300));
        EXPECT_TRUE(colours_near(frame_pixel(100, 560), mixed(under_face, FACE, 127), 3))
            << std::hex << frame_pixel(100, 560) << " over " << under_face;
    };
    int frames = 0, checked = 0;
    while (transition_state.active && frames < 100) {
        run_game_frames(1);
        frames++;
        if (transition_state.active && frames % 15 == 0) {
            expect_window_follows("during the transition");
            checked++;
        }
    }
    EXPECT_GE(checked, 3);
    expect_window_follows("the frame that ends it");
    EXPECT_EQ(frame_pixel(450, 300), FIXTURE_LEFT);
    run_game_frames(5);
    EXPECT_EQ(script_vars[7], 0) << "the script still waits";
    expect_window_follows("while the script waits after it");
    stop_game();
}

// Skip mode cuts a transition to an instant switch, but an ending script's
// runs its time: the frames show the cross-fade going from the old picture
// to the new one while the skip key is held.
TEST(TransitionEndToEnd, SkipModeLeavesAnEndingScriptsTransitionItsTime)
{
    struct {
        const char *script;
        int runs;
    } cases[] = {{"END_A", 1}, {"SCENE9", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        std::string game = make_test_game(std::string("skip-") + c.script,
                                          std::string("    goto_script \"") + c.script + "\"\n");
        write_test_file(game + "/scene.txt", "    bg 100 0 0 0 \"bg01\"\n"
                                             "    transition 0 0 0\n"
                                             "    yield\n"
                                             "    message 1 0 15 \"a%K\"\n"
                                             "    bg 0 0 0 0 \"bg01\"\n"
                                             "    transition 25 1000 0\n"
                                             "    var 1 7 0 1\n"
                                             "idle:\n"
                                             "    yield\n"
                                             "    jump idle\n");
        run_fixture_tool({tool_path("ryk"), "asm", game + "/scene.txt", game + "/" + c.script + ".ryk"});
        add_scene_archives(game);
        install_test_game(game);
        use_fake_fonts(1);
        ASSERT_TRUE(start_game({}, 1000));
        use_instant_text_settings();
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        for (int i = 0; i < 20 && !message_state.shown; i++)
            run_game_frames(1);
        ASSERT_EQ(message_state.shown, 1);
        EXPECT_EQ(ending_script, c.runs);
        EXPECT_EQ(frame_pixel(450, 300), FIXTURE_RIGHT);
        // Skipping starts once the window's show fade is over and ends the
        // message; the transition then starts and is stepped in its pass.
        press_key(SDL_SCANCODE_LCTRL);
        for (int i = 0; i < 40 && !transition_state.active && !script_vars[7]; i++)
            run_game_frames(1);
        EXPECT_EQ(message_state.skip_mode, 1);
        int frames = 0, mixed_seen = 0;
        do {
            uint32_t p = frame_pixel(450, 300);
            mixed_seen |= p != FIXTURE_RIGHT && p != FIXTURE_LEFT;
            frames++;
        } while (transition_state.active && frames < 100 && run_game_frames(1));
        EXPECT_EQ(frame_pixel(450, 300), FIXTURE_LEFT);
        if (c.runs) {
            EXPECT_GE(frames, 60);
            EXPECT_EQ(mixed_seen, 1);
        } else {
            EXPECT_LE(frames, 1);
            EXPECT_EQ(mixed_seen, 0);
        }
        release_key(SDL_SCANCODE_LCTRL);
        stop_game();
    }
}

}  // namespace
