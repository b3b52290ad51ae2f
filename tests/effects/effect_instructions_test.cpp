// The effect instructions run by the interpreter: their operands reach the
// effects, the skip rules of the effect animations and the skip captions,
// the chapter title's length check, and the boxes of files that are missing.
#include <gtest/gtest.h>

#include <cstring>

#include "common/script_vars.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/mat_animation.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/save_files.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

// Each test runs a piece of script text against a small packed game and then reads the effects'
// global state. SetUp creates the objects that the instructions write to and starts capturing
// message boxes, and run assembles, loads and ticks the script once. A test may call run several
// times: whatever one script leaves behind is where the next begins, which is how the stop
// instructions and skip rules are reached. TearDown unloads the script before it destroys the
// effects, and the base class releases the device last.
class EffectInstructions : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        std::vector<FixturePicture> one = {{6, 6, [](int, int) { return 0x336699u; }}};
        std::vector<FixturePicture> mask = {{800, 600, [](int, int) { return 255u; }}};
        // spark has no mask and two 100 ms frames that both show image 0. bg01 is the only picture
        // with a ".fil" beside it, so the name bg02 finds nothing.
        dir = make_effects_game("game", {{"effect.arc",
                                          {{"spark.gux", make_container(one, 0)},
                                           {"spark.mat", make_mat_file("end_mode 2\nframe 0 100\nframe 0 100\n")},
                                           {"fairy.gux", make_container(one, 0)},
                                           {"fairy.msk", make_container({{6, 6, [](int, int) { return 255u; }}}, 1)}}},
                                         {"CHIP.ARC",
                                          {{"fog.msk", make_container(mask, 1)},
                                           {"bg01.gux", make_container(one, 0)},
                                           {"bg01.fil", make_fil_file(6, 6, [](int, int) { return 1; })}}}});
        // These globals outlive a test, so each one starts from cleared variables, message state
        // and weather.
        memset(script_vars, 0, sizeof script_vars);
        message_state = MessageState{};
        weather_state = WeatherState{};
        reset_transition_state(); // a game run before may have left one running
        memset(chapter_title, 0, sizeof chapter_title);
        init_crosshairs();
        close_allowed = 0;
        create_mat_animator();
        create_ticker();
        create_fog_effect();
        create_fairy_effect();
        begin_message_box_capture();
    }
    void TearDown() override
    {
        unload_script();
        destroy_fairy_effect();
        destroy_fog_effect();
        destroy_ticker();
        destroy_mat_animator();
        free_weather_mask();
        stop_caption_label(&chapter_title_label);
        stop_caption_label(&clock_label);
        close_allowed = 0;
        // A close the script asked for must not reach the next test's game.
        WindowMessage message;
        while (take_window_message(&message)) {
        }
        EffectsTest::TearDown();
    }
    // Appends yield and end, so a test gives only the instructions it is about. A failed ASSERT
    // here returns from run alone; the calling test carries on with its own checks.
    void run(const std::string &text)
    {
        write_test_file(dir + "/START.txt", text + "    yield\n    end\n");
        std::string err;
        ASSERT_EQ(run_command({"ryk", "asm", dir + "/START.txt", dir + "/START.ryk"}, nullptr, &err), 0) << err;
        ASSERT_TRUE(load_script("START"));
        vm_tick(get_clock_ms_for_test(), 0);
    }
    // The same 1000 ms at which EffectsTest::SetUp starts the virtual clock, so the tick's time
    // and the clock agree.
    static uint32_t get_clock_ms_for_test() { return 1000; }
    std::string dir;
};

TEST_F(EffectInstructions, OperandsReachTheirEffects)
{
    // The fairy instruction takes its path and mirror setting from script variables, so they must
    // be written before the script runs. A mirror value of 5 ends up as 1.
    write_script_var(VAR_FAIRY_PATH, 123);
    write_script_var(VAR_FAIRY_MIRROR, 5);
    run("    weather 12 3 0\n"
        "    crosshair 2 -40 70\n"
        "    crosshair_lock 3 500 250\n"
        "    fog 10 20 30 40 50 -1000 60 3000 -70 4000\n"
        "    fairy 2 1000 250\n"
        "    ticker 10 20 14 28 9 3 1 300 \"News\"\n"
        "    clock 0 59\n");
    EXPECT_EQ(weather_state.type, 12);
    EXPECT_EQ(weather_state.burst, 3);
    EXPECT_EQ(crosshairs[2].shown, 1);
    EXPECT_EQ(crosshairs[2].x, -40);
    EXPECT_EQ(crosshairs[3].circle, 1);
    EXPECT_EQ(crosshairs[3].move.active, 1);
    EXPECT_EQ(fog_effect->colour[0], 30);  // blue first
    EXPECT_EQ(fog_effect->colour[2], 10);
    // The sixth, ninth and tenth operands of fog. The negative ones, -1000 and -70, must arrive
    // with their sign.
    EXPECT_EQ(fog_effect->alpha_period, -1000);
    EXPECT_EQ(fog_effect->y_amplitude, -70);
    EXPECT_EQ(fog_effect->y_period, 4000);
    EXPECT_EQ(fairy_effect->count, 4);
    EXPECT_EQ(fairy_effect->path[0], 123);
    EXPECT_EQ(fairy_effect->mirror, 1);
    EXPECT_EQ(fairy_effect->cell_column, 2);
    EXPECT_EQ(ticker->x, 10);
    EXPECT_EQ(ticker->glyph_h, 28);
    EXPECT_EQ(ticker->one_pass, 1);
    EXPECT_STREQ(ticker->text, "News");
    EXPECT_EQ(clock_label.active, 1);
    EXPECT_EQ(clock_label.x, 482);

    // The effects are still on from the first script, so the zeros below come from these
    // instructions. Weather is turned off by type 0.
    run("    crosshair_hide 2\n    fog_stop\n    fairy_stop\n    ticker_stop\n    weather 0 0 0\n");
    EXPECT_EQ(crosshairs[2].shown, 0);
    EXPECT_EQ(fog_effect->running, 0);
    EXPECT_EQ(fairy_effect->running, 0);
    EXPECT_EQ(ticker->active, 0);
    EXPECT_EQ(weather_state.active, 0);
    EXPECT_EQ(message_state.full_redraw, 1);
}

TEST_F(EffectInstructions, ChapterTitleDropsItsRubyAndRefusesMoreThan120Bytes)
{
    // The braces hold base text and its ruby: of {CD:ef} only CD stays, which gives ABCDG.
    run("    chapter_title \"AB{CD:ef}G\"\n    chapter_show\n");
    EXPECT_STREQ(chapter_title, "ABCDG");
    EXPECT_EQ(chapter_title_label.active, 1);
    EXPECT_EQ(chapter_title_label.x, 32);
    // One byte over the limit of 120. The line is marked .unchecked so that the long title gets as
    // far as the interpreter, whose own length check is tested here.
    std::string long_title(121, 'x');
    run("    .unchecked chapter_title \"" + long_title + "\"\n");
    // A refused title leaves the buffer empty; the earlier ABCDG is not kept.
    EXPECT_EQ(chapter_title[0], 0);
    EXPECT_EQ(chapter_title_label.active, 0) << "a new title stops the caption";
    auto boxes = take_captured_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("章タイトルが長すぎます"), std::string::npos);
    // Exactly 120 bytes is still accepted.
    run("    chapter_title \"" + std::string(120, 'y') + "\"\n");
    EXPECT_EQ(strlen(chapter_title), 120u);
}

TEST_F(EffectInstructions, AnimationsStartAndStopByTheSkipRules)
{
    // mat_start takes the instance, the slot, x, y, the delay and the mode. The mode matters while
    // skipping; here skipping is off and mode 0 plays normally.
    run("    mat_load 1 \"spark\"\n"
        "    mat_start 4 1 10 20 0 0\n");
    ASSERT_NE(mat_animator->slots[1], nullptr);
    EXPECT_EQ(message_state.full_redraw, 1);
    EXPECT_EQ(mat_animator->instances[4].playing, 1);
    EXPECT_EQ(mat_animator->instances[4].hold, 0);
    // With skipping on, the last operand decides: mode 0 does not start, mode 2 starts held on the
    // last frame, and mode 1 leaves the hold flag clear. The stop asks for a 500 ms fade but takes
    // effect at once.
    message_state.skip_mode = 1;
    run("    mat_start 5 1 0 0 0 0\n"
        "    mat_start 6 1 0 0 0 2\n"
        "    mat_start 7 1 0 0 0 1\n"
        "    mat_stop 4 1 500\n");
    EXPECT_EQ(mat_animator->instances[5].playing, 0) << "mode 0 starts nothing while skipping";
    EXPECT_EQ(mat_animator->instances[6].hold, 1) << "mode 2 shows the last frame";
    EXPECT_EQ(mat_animator->instances[7].hold, 0);
    EXPECT_EQ(mat_animator->instances[4].playing, 0) << "a fade is cut short while skipping";
    EXPECT_EQ(mat_animator->instances[4].finished, 1);
    message_state.skip_mode = 0;
    // With skipping off, the same kind of stop only begins the fade. Slot 2 is empty, and
    // unloading it leaves instance 6, which plays from slot 1, alone.
    run("    mat_stop 6 1 500\n    mat_unload 2\n");
    EXPECT_EQ(mat_animator->instances[6].fading_out, 1);
    // Unloading the slot that instance 6 uses ends it in the middle of its fade.
    run("    mat_unload 1\n");
    EXPECT_EQ(mat_animator->instances[6].playing, 0);
}

TEST_F(EffectInstructions, AMissingAnimationClosesTheGame)
{
    // The var instruction is a marker: it would set variable 5 to 1, so a 0 afterwards shows that
    // the script never got past the failed load.
    run("    mat_load 0 \"nothing\"\n    var 1 5 0 1\n");
    EXPECT_EQ(script_vars[5], 0) << "the script stopped";
    EXPECT_EQ(close_allowed, 1);
    auto boxes = take_captured_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("nothing.mat"), std::string::npos);
}

TEST_F(EffectInstructions, WeatherMaskLoadsByThePicturesArchiveOrShowsItsBox)
{
    run("    weather_mask \"bg01\"\n");
    EXPECT_STREQ(weather_state.fil_name, "bg01");
    EXPECT_TRUE(take_captured_message_boxes().empty());
    run("    weather_mask_free\n");
    EXPECT_EQ(weather_state.fil_bits, nullptr);
    // The same marker as for a missing animation, with the opposite result: a missing mask shows a
    // box but does not stop the script.
    run("    weather_mask \"bg02\"\n    var 1 5 0 1\n");
    EXPECT_EQ(script_vars[5], 1) << "the script goes on";
    // Taking the boxes also empties the capture, so the last check of this test sees only what the
    // final script adds.
    auto boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("File[bg02] could not be opened"), std::string::npos);
    // Not while the game is already closing.
    close_allowed = 1;
    run("    weather_mask \"bg02\"\n");
    EXPECT_TRUE(take_captured_message_boxes().empty());
}

TEST_F(EffectInstructions, SkipCaptionsNeverShow)
{
    run("    skip_captions\n");
    // Both fades are started, yet drawing the first label returns 0.
    EXPECT_EQ(skip_labels[0].fade.active, 1);
    EXPECT_EQ(skip_labels[1].fade.active, 1);
    EXPECT_EQ(draw_caption_label(&skip_labels[0], 15), 0);
    // With read_skip set, the same instruction leaves the first label's fade inactive.
    message_state.read_skip = 1;
    run("    skip_captions\n");
    EXPECT_EQ(skip_labels[0].fade.active, 0);
}
