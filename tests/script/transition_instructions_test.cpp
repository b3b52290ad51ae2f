// The transition, rule-mask, screen-effect and tint instructions through the
// interpreter: what they start, when the script waits, and what closes.
#include "tests/script/script_fixture.h"

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/layer.h"
#include "scene/screen_effect.h"
#include "screens/save_files.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/game_window.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"
#include "text/message_window.h"

// Runs short scripts against a real windowed device and checks engine state and screen pixels
// after each step. The fixture adds the device, three 800 x 600 planes and cleared layer, message
// and effect state to the script fixture. frame() runs the timers and the interpreter, while the
// tests call transition_step and run_screen_effect themselves, so they decide exactly how far a
// transition or effect has come when the script gets its next turn.
class TransitionInstructions : public ScriptTest {
protected:
    void SetUp() override
    {
        // Comes first because it creates the folder that InstallDir is set to below.
        ScriptTest::SetUp();
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        for (int p : {1, 9, 10})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        memset(layers, 0, sizeof layers);
        memset(parts_image_flags, 0, sizeof parts_image_flags);
        message_state = MessageState{};
        message_window_state = MessageWindowState{};
        reset_screen_effects();
        config_values.values[CONFIG_EFFECT_SKIP] = 0;
        snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", folder.c_str());
    }
    void TearDown() override
    {
        // Graphics resources go in reverse order of their making: the transition's buffers while
        // the device still exists, then the device, then the script state.
        free_transition_buffers();
        release_device();
        ScriptTest::TearDown();
    }
    // CHIP.ARC in the game folder holding an 800 x 600 mask "wipe.msk".
    void add_wipe_mask()
    {
        std::string src = make_test_folder("wipe_src");
        // A one-channel picture filled with 90, a value the mask test looks for again after
        // loading.
        write_test_png(src + "/wipe.png", solid_picture(800, 600, 1, 90));
        encode_test_container({"--bits", "8", src + "/wipe.msk", src + "/wipe.png"});
        pack_test_archive("chip", {{"wipe.msk", read_test_file(src + "/wipe.msk")}}, folder + "/CHIP.ARC");
    }
};

TEST_F(TransitionInstructions, TransitionComposesStartsAndHoldsTheScript)
{
    layers[0].backdrop = 0x00FFFFFF;  // the background hidden: its backdrop is the new picture
    load("START", "    transition 25 300 0\n    var 1 5 0 1\n    yield\n    end\n");
    // The transition ends this frame's run, so the var behind it has not been executed yet.
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(transition_state.active, 1);
    EXPECT_EQ(transition_state.type, 25);
    EXPECT_EQ(parts_image_flags[0], 1);
    // The new picture is already complete in the back plane before the first transition step; the
    // mask drops the top byte, leaving the colour.
    EXPECT_EQ(read_surface_pixel(plane_surface(transition_state.back_plane), 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    // The script waits while it runs.
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[5], 0);
    // No frame() is called here, so variable 5 can't change until the transition has ended.
    while (transition_state.active) {
        advance_virtual_clock(15);
        transition_step();
    }
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[5], 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// Skipping, or a time of 0, switches to the new picture on the driver's first
// pass, with no time gone; an ending script's transition runs its time even
// while skipping.
TEST_F(TransitionInstructions, SkipModeAndAZeroDurationSwitchAtOnce)
{
    auto screen = [] { return read_surface_pixel(plane_surface(1), 5, 5) & 0xFFFFFF; };
    layers[0].backdrop = 0x00FFFFFF; // the new picture white, over the black screen
    message_state.skip_mode = 1;
    load("START", "    transition 25 300 0\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    // The clock has not moved since frame() started the transition, so this pass sees no elapsed
    // time and must still finish it.
    transition_step();
    EXPECT_EQ(transition_state.active, 0);
    EXPECT_EQ(screen(), 0xFFFFFFu);

    // With a time of 0 the shown window goes at once too, without its fade.
    message_state.skip_mode = 0;
    message_window_state.visible = 1;
    // Black is the new picture now, as the first part left the screen white and a switch to white
    // would not show.
    layers[0].backdrop = 0;
    load("START", "    transition 3 0 0\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(message_window_state.visible, 0);
    EXPECT_EQ(message_window_state.fading, 0);
    transition_step();
    EXPECT_EQ(transition_state.active, 0);
    EXPECT_EQ(screen(), 0u);

    message_state.skip_mode = 1;
    layers[0].backdrop = 0x00FFFFFF;
    load("START", "    transition 25 300 0\n    yield\n    end\n");
    // Set after load, because loading a script sets ending_script from its name.
    ending_script = 1;
    EXPECT_EQ(frame(), 1);
    // The passes fall at 0 and 150 ms of the 300, both before the end, and the screen must not be
    // fully white in either.
    for (int ms = 0; ms < 300; ms += 150) {
        transition_step();
        EXPECT_EQ(transition_state.active, 1) << ms;
        EXPECT_NE(screen(), 0xFFFFFFu) << ms;
        advance_virtual_clock(150);
    }
    // The loop has already moved the clock by 300 ms, so this makes 315, just past the end.
    advance_virtual_clock(15);
    transition_step();
    EXPECT_EQ(transition_state.active, 0);
    EXPECT_EQ(screen(), 0xFFFFFFu);
}

// One script in three frames: the first yield stops after loading the mask, the second after
// freeing it, and the third frame fails on a name that the archive does not hold.
TEST_F(TransitionInstructions, RuleMaskLoadsFreesAndClosesWhenMissing)
{
    add_wipe_mask();
    load("START", "    rule_mask \"wipe\"\n    yield\n    rule_mask_free\n    yield\n    rule_mask \"none\"\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_rule_mask.active, 1);
    EXPECT_STREQ(script_rule_mask.name, "wipe");
    ASSERT_NE(script_rule_mask.mask.bytes, nullptr);
    // The mask is 90 throughout, so this shows that decoded pixels arrived and not just an
    // allocated buffer.
    EXPECT_EQ(script_rule_mask.mask.bytes[1000], 90);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_rule_mask.active, 0);
    EXPECT_EQ(script_rule_mask.mask.bytes, nullptr);
    EXPECT_EQ(frame(), 0);
    std::vector<CapturedMessageBox> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("none.msk"), std::string::npos);
    EXPECT_EQ(close_allowed, 1);
}

TEST_F(TransitionInstructions, ScreenEffectWaitsWhileItsRepeatsRun)
{
    // The first operand picks the effect, 4 the flash and 6 the shake, and the second is the
    // repeat count, with -1 for endless. Only the counted flash holds back the var that follows
    // it.
    load("START", "    screen_effect 4 1 0 0 0 0 0\n    var 1 5 0 1\n    screen_effect 6 -1 0 0 0 0 0\n"
                  "    var 1 6 0 1\n    yield\n    screen_effect_stop\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_FLASH);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[5], 0);
    // Four passes use up the flash's single repeat, which releases the script.
    for (int i = 0; i < 4; i++)
        run_screen_effect(1);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    // The endless shake does not hold the script.
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[5], 1);
    EXPECT_EQ(script_vars[6], 1);
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_SHAKE);
    // A value unlike the home position, so that the check after screen_effect_stop shows the
    // stored position being put back.
    config_values.values[CONFIG_MSG_POS_Y] = 123;
    frame();
    EXPECT_EQ(screen_effect.effect_type, SCREEN_EFFECT_NONE);
    EXPECT_EQ(config_values.values[CONFIG_MSG_POS_Y], message_window_home.y);
}

TEST_F(TransitionInstructions, TintPulseStartsUpdatesAndStops)
{
    // Start and update run in the same frame, so the checks see only the update's operands: 20,
    // 100, 0 and 0x00445566 in place of 10, 200, 1 and 0x00112233.
    load("START", "    tint_pulse 10 200 1 0x00112233\n    tint_pulse_update 20 100 0 0x00445566\n    yield\n"
                  "    tint_pulse_stop\n    yield\n    end\n");
    // Set by hand so that the 0 expected after the stop is a real change.
    face_picture.drawn = 1;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(tint_pulse.active, 1);
    EXPECT_EQ(tint_pulse.period_tenths, 20u);
    EXPECT_EQ(tint_pulse.peak, 100);
    EXPECT_EQ(tint_pulse.tint_additive, 0);
    EXPECT_EQ(tint_pulse.colour, 0x00445566u);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(tint_pulse.active, 0);
    EXPECT_EQ(face_picture.drawn, 0);
}
