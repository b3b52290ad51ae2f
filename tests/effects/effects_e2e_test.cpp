// End to end: a script starts a crosshair, the fog, an effect animation, the
// ticker, the chapter-title and clock captions, rain and the letterbox bars;
// the presented frames show them, a quick save keeps them, the script stops
// them, and the quick load brings every one of them back. The real program
// runs headless on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "common/script_vars.h"
#include "platform/font.h"
#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/fog_effect.h"
#include "scene/mat_animation.h"
#include "scene/screen_frame.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/save_files.h"
#include "script/effect_instructions.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/choice_window.h"

static const char *const effects_script = R"(    var 1 991 0 1
    crosshair 0 200 150
    fog 255 0 0 128 128 0 0 0 0 0
    mat_load 0 "spark"
    mat_start 0 0 600 400 0 0
    ticker 0 560 12 24 15 2 0 800 "TICKER"
    chapter_title "Chapter"
    chapter_show
    weather 2 1 1
    clock 13 5
    wait_ms 600
    quick_save
    if 3 1500 0 idle
    var 1 1500 0 1
    crosshair_hide 0
    fog_stop
    weather 0 0 0
    ticker_stop
    mat_stop 0 0 0
    wait_ms 100
    quick_load
idle:
    yield
    jump idle
)";

class EffectsEndToEnd : public testing::Test {
protected:
    std::vector<uint32_t> frame;
    uint32_t at(int x, int y) const { return frame[(size_t)y * 800 + x] & 0xFFFFFF; }
    void read_frame()
    {
        int w = 0, h = 0;
        ASSERT_EQ(read_game_frame(&frame, &w, &h), 1);
        ASSERT_EQ(w, 800);
        ASSERT_EQ(h, 600);
    }
    // What the running effects put into the frame.
    void expect_effects_shown()
    {
        read_frame();
        EXPECT_EQ(at(10, 150), 0x00E100u) << "the crosshair's line";
        EXPECT_EQ(at(200, 300), 0x00E100u);
        uint32_t fog = at(300, 300);
        EXPECT_GE(fog >> 16, 100u) << "red fog at half strength over black";
        EXPECT_LE(fog >> 16, 140u);
        EXPECT_EQ(fog & 0xFFFF, 0u);
        EXPECT_GE(at(605, 405) & 0xFF, 240u) << "the animation's blue frame";
        EXPECT_LE(at(400, 40), 0x010101u) << "the top bar";
        EXPECT_LE(at(400, 560), 0x010101u) << "the bottom bar (the ticker's row lies in it)";
    }
};

TEST_F(EffectsEndToEnd, EffectsShowAndComeBackWithAQuickLoad)
{
    std::string game = make_test_game("game", effects_script);
    // The fog's mask in CHIP.ARC; the animation in effect.arc.
    write_test_file(game + "/chip/fog.msk", make_container({{800, 600, [](int, int) { return 255u; }}}, 1));
    std::string err;
    ASSERT_EQ(run_command({"arc", "pack", game + "/CHIP.ARC", game + "/chip"}, nullptr, &err), 0) << err;
    std::string effect = make_test_folder("effect");
    write_test_file(effect + "/spark.gux", make_container({{10, 10, [](int, int) { return 0x0000FFu; }}}, 0));
    write_test_file(effect + "/spark.mat", make_mat_file("loops -1\nframe 0 1000\n"));
    ASSERT_EQ(run_command({"arc", "pack", game + "/effect.arc", effect}, nullptr, &err), 0) << err;
    install_test_game(game);
    ASSERT_TRUE(start_game({}, 1000));

    ASSERT_EQ(run_game_frames(20), 20);
    ASSERT_NE(fog_effect, nullptr);
    EXPECT_EQ(fog_effect->running, 1);
    EXPECT_EQ(weather_state.active, 1);
    EXPECT_EQ(weather_state.type, 2);
    EXPECT_EQ(screen_frame.frame, 1);
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->active, 1);
    EXPECT_STREQ(chapter_title, "Chapter");
    EXPECT_EQ(chapter_title_label.active, 1);
    EXPECT_STREQ(clock_text, "\xA2\xDE\xA2\xDB\xA2\xAF\xA2\xB0:\xA2\xAF\xA2\xB4");
    EXPECT_EQ(clock_label.active, 1);
    expect_effects_shown();

    // Saved after 600 ms, stopped, loaded back 100 ms later.
    ASSERT_EQ(run_game_frames(40), 40);
    EXPECT_EQ(script_vars[1500], 1) << "the script stopped its effects and loaded";
    ASSERT_EQ(run_game_frames(5), 5);
    EXPECT_EQ(crosshairs[0].shown, 1);
    EXPECT_EQ(fog_effect->running, 1);
    EXPECT_EQ(weather_state.active, 1);
    EXPECT_EQ(ticker->active, 1);
    ASSERT_NE(mat_animator, nullptr);
    EXPECT_EQ(mat_animator->instances[0].playing, 1);
    ASSERT_NE(mat_animator->slots[0], nullptr);
    EXPECT_STREQ(mat_animator->slots[0]->name, "spark");
    EXPECT_EQ(chapter_title_label.active, 0) << "a load stops the captions";
    expect_effects_shown();
    stop_game();
}

// An effect animation that changes its picture behind a shown choice: the part
// of the choice it touched is built again over the new picture, with its item
// texts kept, and so is the window behind the choice.
static const char *const choice_script = R"(    mat_load 0 "flash"
    mat_start 0 0 100 130 0 0
    mat_start 1 0 700 560 0 0
    message 1 0 15 "ab%K"
    choice 2
        item 10 "left" 0 1 6 left
        item 11 "right" 0 1 6 left
    end
left:
idle:
    yield
    jump idle
)";

static int is_red(uint32_t rgb)
{
    return (rgb >> 16) >= 0xF0 && (rgb & 0xFFFF) <= 0x1010;
}

static int is_blue(uint32_t rgb)
{
    return (rgb & 0xFF) >= 0xF0 && (rgb >> 8) <= 0x1010;
}

TEST_F(EffectsEndToEnd, AnAnimationBehindAChoiceShowsThroughIt)
{
    use_fake_fonts(1);
    std::string game = make_test_game("game", choice_script);
    std::string effect = make_test_folder("effect");
    // Red for 300 ms, then blue for good.
    write_test_file(effect + "/flash.gux", make_container({{10, 10, [](int, int) { return 0xFF0000u; }},
                                                           {10, 10, [](int, int) { return 0x0000FFu; }}},
                                                          0));
    write_test_file(effect + "/flash.mat", make_mat_file("loops 1\nend_mode 2\nframe 0 300\nframe 1 300\n"));
    std::string err;
    ASSERT_EQ(run_command({"arc", "pack", game + "/effect.arc", effect}, nullptr, &err), 0) << err;
    install_test_game(game);
    ASSERT_TRUE(start_game({}, 1000));
    use_instant_text_settings();
    ASSERT_EQ(run_game_frames(3), 3);
    press_mouse_button(1, 400, 500);
    run_game_frames(1);
    release_mouse_button(1, 400, 500);
    ASSERT_EQ(run_game_frames(3), 3);
    ASSERT_EQ(choice_state.shown, 1);
    read_frame();
    EXPECT_TRUE(is_red(at(105, 135))) << "the first picture inside the choice area, above its bars";
    EXPECT_TRUE(is_red(at(705, 565))) << "the first picture under the window";
    // The animation turns blue: the choice and the window show it.
    ASSERT_EQ(run_game_frames(30), 30);
    read_frame();
    EXPECT_TRUE(is_blue(at(105, 135))) << std::hex << at(105, 135);
    EXPECT_TRUE(is_blue(at(705, 565))) << std::hex << at(705, 565);
    // The items' texts (full-ink fake glyphs in white) stay on their bars:
    // "left" is 4 bytes wide from x 332 - 24 of the area, 22 rows into its bar.
    int bar_top = CHOICE_AREA_Y + choice_bar_y(2, 0);
    EXPECT_EQ(at(CHOICE_AREA_X + 332 - 24 + 2, bar_top + 22 + 4), 0xFFFFFFu);
    EXPECT_EQ(at(CHOICE_AREA_X + 332 - 30 + 2, bar_top + 22 + 4 + 66), 0xFFFFFFu) << "\"right\"";
    stop_game();
}
