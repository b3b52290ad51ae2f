// The yes/no dialog and the actions it confirms: image sets by kind, the hit
// test, drawing and fading over plane 1, the selection rules, the decision,
// the window-close question and the Dialog setting.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/audio.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "screens/clock_pause.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "media/sound_system.h"
#include "screens/yesno_dialog.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

class YesNo : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        install_game_files("yesno", yesno_files());
        close_allowed = 0;
        close_requested = 0;
        input_locked = 0;
        WindowMessage m;
        while (take_window_message(&m)) {
        }
    }
    // 1 when a close message was posted (and takes the queue).
    static int close_posted()
    {
        int posted = 0;
        WindowMessage m;
        while (take_window_message(&m))
            posted |= m.type == WINDOW_MESSAGE_CLOSE;
        return posted;
    }
};

TEST_F(YesNo, HitTestFollowsTheMapPlacedAt191And180)
{
    ASSERT_EQ(open_yesno(YESNO_NONE, YESNO_QUIT), 1);
    EXPECT_EQ(yesno_dialog.hit_width, 418);
    EXPECT_EQ(yesno_dialog.hit_height, 240);
    struct {
        int x, y, button;
    } cases[] = {
        {190, 360, -1}, {250, 179, -1}, {191, 180, -1}, {250, 350, 0}, {349, 389, 0},
        {350, 360, -1}, {450, 360, 1},  {549, 389, 1},  {550, 360, -1}, {609, 419, -1}, {700, 360, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(yesno_button_at(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(YesNo, DrawsTheBaseAndTheSelectedButtonOverPlaneOne)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 1; // no fade
    fill(1, 0x00808080);
    ASSERT_EQ(open_yesno(YESNO_NONE, YESNO_QUIT), 1);
    EXPECT_FALSE(yesno_dialog.fade_active);
    draw_yesno(1);
    EXPECT_EQ(pixel(1, 190, 200), colour_to_pixel(0x00808080));
    EXPECT_EQ(pixel(1, 191, 180), colour_to_pixel(YESNO_BASE_COLOUR));
    EXPECT_EQ(pixel(1, 608, 419), colour_to_pixel(YESNO_BASE_COLOUR));
    EXPECT_EQ(pixel(1, 300, 370), colour_to_pixel(YESNO_YES_COLOUR));
    EXPECT_EQ(pixel(1, 500, 370), colour_to_pixel(YESNO_NO_COLOUR));
    EXPECT_EQ(yesno_dialog.dirty, 0);

    hover_yesno(500, 370);
    EXPECT_EQ(yesno_dialog.selection, YESNO_NO);
    EXPECT_EQ(yesno_dialog.dirty, 1);
    draw_yesno(1);
    EXPECT_EQ(pixel(1, 300, 370), colour_to_pixel(YESNO_YES_COLOUR));
    EXPECT_EQ(pixel(1, 500, 370), colour_to_pixel(YESNO_NO_SELECTED_COLOUR));
}

TEST_F(YesNo, FadesInOverTenTenthsOnCopiesOfTheMasks)
{
    fill(1, 0);
    ASSERT_EQ(open_yesno(0, YESNO_QUIT), 1);
    ASSERT_TRUE(yesno_dialog.fade_active);
    // Step 1 of 10: about a tenth of the base over black.
    draw_yesno(8);
    uint32_t partial = pixel(1, 200, 190), full = colour_to_pixel(YESNO_BASE_COLOUR);
    EXPECT_NE(partial, full);
    EXPECT_NE(partial, 0u);
    EXPECT_EQ(yesno_dialog.fade_step, 9);
    // With 8 ticks a frame the fade ends on its second frame.
    EXPECT_TRUE(yesno_dialog.fade_active);
    draw_yesno(8);
    EXPECT_FALSE(yesno_dialog.fade_active);
    EXPECT_EQ(yesno_dialog.masks[0].bytes[0], 255); // the dialog's own masks stay whole
    fill(1, 0);
    draw_yesno(1);
    EXPECT_EQ(pixel(1, 200, 190), full);

    // Under the script's input lock it fades even with EffectSkip.
    free_yesno();
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    input_locked = 1;
    ASSERT_EQ(open_yesno(0, YESNO_QUIT), 1);
    EXPECT_TRUE(yesno_dialog.fade_active);
}

TEST_F(YesNo, KindsChooseTheirImageSets)
{
    // Without set 6 the quick-slot load question cannot open; without set 4
    // neither can the title question while variable 995 is set.
    install_game_files("yesno-partial", [] {
        auto files = yesno_files();
        std::vector<std::pair<std::string, std::string>> kept;
        for (auto &f : files)
            if (f.first.rfind("yesno6", 0) != 0 && f.first.rfind("yesno4", 0) != 0)
                kept.push_back(f);
        return kept;
    }());
    system_requests.load = 1;
    system_requests.load_slot = 12;
    EXPECT_EQ(open_yesno(YESNO_NONE, YESNO_LOAD), 1);
    free_yesno();
    system_requests.load = 1;
    system_requests.load_slot = 103;
    EXPECT_EQ(open_yesno(YESNO_NONE, YESNO_LOAD), 0);
    // A dialog that cannot be shown drops its request.
    EXPECT_EQ(system_requests.load, 0);

    EXPECT_EQ(open_yesno(YESNO_NONE, YESNO_TITLE), 1);
    free_yesno();
    write_script_var(VAR_NO_SAVING, 1);
    EXPECT_EQ(open_yesno(YESNO_NONE, YESNO_TITLE), 0);
    write_script_var(VAR_NO_SAVING, 0);
}

TEST_F(YesNo, SelectionStepsAndTheDirectionKeys)
{
    ASSERT_EQ(open_yesno(YESNO_NONE, YESNO_QUIT), 1);
    struct {
        int start, toward_no, result;
    } cases[] = {{-1, 0, 0}, {-1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}};
    for (const auto &c : cases) {
        yesno_dialog.selection = c.start;
        yesno_dialog.dirty = 0;
        step_yesno_selection(c.toward_no);
        EXPECT_EQ(yesno_dialog.selection, c.result);
        EXPECT_EQ(yesno_dialog.dirty, c.start != c.result);
    }
    // Off the buttons the hover clears the selection.
    hover_yesno(100, 100);
    EXPECT_EQ(yesno_dialog.selection, YESNO_NONE);
}

TEST_F(YesNo, DecisionSoundsAndTheirExceptions)
{
    EXPECT_EQ(confirmed_action_sound(YESNO_CANCELLED, 0), SOUND_CANCEL);
    EXPECT_EQ(confirmed_action_sound(YESNO_CANCELLED, 1), SOUND_CANCEL);
    EXPECT_EQ(confirmed_action_sound(YESNO_YES, 0), SOUND_CLICK);
    EXPECT_EQ(confirmed_action_sound(YESNO_NO, 1), SOUND_CLICK);
    EXPECT_EQ(confirmed_action_sound(YESNO_YES, 1), -1);
}

TEST_F(YesNo, WindowCloseAsksAndYesCloses)
{
    close_requested = 1;
    run_confirmed_actions(nullptr);
    EXPECT_EQ(close_requested, 0);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(system_requests.quit, 1);
    EXPECT_EQ(yesno_dialog.selection, YESNO_NONE);
    EXPECT_TRUE(clock_pause.paused); // asked from the story
    end_transition();

    // A second close while it is open is dropped.
    close_requested = 1;
    run_confirmed_actions(nullptr);
    EXPECT_EQ(close_requested, 0);
    EXPECT_FALSE(close_posted());

    // Yes to the quit question closes at once, without a fade.
    hover_yesno(300, 370);
    decide_yesno();
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_FALSE(yesno_dialog.fade_active);
    EXPECT_EQ(yesno_dialog.masks[0].bytes, nullptr);
    EXPECT_FALSE(close_posted());
    run_confirmed_actions(nullptr);
    EXPECT_EQ(close_allowed, 1);
    EXPECT_TRUE(close_posted());
    EXPECT_EQ(system_requests.quit, 0);
    EXPECT_EQ(yesno_dialog.finished, 0);
}

TEST_F(YesNo, NoAndCancelKeepTheGameAndFadeOut)
{
    for (int cancel : {0, 1}) {
        end_transition();
        close_requested = 1;
        run_confirmed_actions(nullptr);
        ASSERT_TRUE(yesno_dialog.open);
        if (cancel) {
            cancel_yesno();
            EXPECT_EQ(yesno_dialog.selection, YESNO_CANCELLED);
        } else {
            hover_yesno(500, 370);
            decide_yesno();
        }
        EXPECT_TRUE(yesno_dialog.fade_active);
        EXPECT_EQ(yesno_dialog.fade_direction, 0);
        run_confirmed_actions(nullptr);
        EXPECT_EQ(close_allowed, 0);
        EXPECT_FALSE(close_posted());
        EXPECT_EQ(system_requests.quit, 0);
        // The fade-out frees the dialog at its end.
        draw_yesno(8);
        draw_yesno(8);
        EXPECT_FALSE(yesno_visible());
        EXPECT_EQ(yesno_dialog.masks[0].bytes, nullptr);
    }
}

TEST_F(YesNo, DialogOffQuitsOnTheNextPassWithoutADialog)
{
    config_values.values[CONFIG_DIALOG] = 0;
    close_requested = 1;
    run_confirmed_actions(nullptr);
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_EQ(yesno_dialog.finished, 1);
    EXPECT_FALSE(close_posted());
    run_confirmed_actions(nullptr);
    EXPECT_TRUE(close_posted());
    EXPECT_EQ(close_allowed, 1);
}

TEST_F(YesNo, CloseWaitsForATransitionAndClosesWhenTheQuestionCannotBeShown)
{
    transition_state.active = 1;
    close_requested = 1;
    run_confirmed_actions(nullptr);
    EXPECT_EQ(close_requested, 1);
    EXPECT_FALSE(yesno_dialog.open);
    transition_state.active = 0;

    // Without its images the question cannot be asked: the game closes.
    install_game_files("no-dialog", {});
    run_confirmed_actions(nullptr);
    EXPECT_FALSE(yesno_dialog.open);
    EXPECT_EQ(system_requests.quit, 0);
    EXPECT_EQ(close_allowed, 1);
    EXPECT_TRUE(close_posted());
}

TEST_F(YesNo, DecisionGivesBackTheClockPausedFromTheStory)
{
    pause_game_clock();
    menu_snapshot_taken = 1;
    ASSERT_EQ(open_yesno(YESNO_NONE, YESNO_QUIT), 1);
    system_requests.quit = 1;
    cancel_yesno();
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_EQ(menu_snapshot_taken, 0);
}

// A game without the menus' tint mask takes no background for the question;
// its answer still gives the clock back, or the game stood still for good.
TEST_F(YesNo, TheWindowCloseQuestionGivesTheClockBackWithoutTheMenusTint)
{
    ASSERT_EQ(menu_tint_mask.bytes, nullptr);
    close_requested = 1;
    run_confirmed_actions(nullptr);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_TRUE(clock_pause.paused);
    EXPECT_EQ(menu_snapshot_taken, 0);
    end_transition();
    hover_yesno(500, 370);
    ASSERT_EQ(yesno_dialog.selection, YESNO_NO);
    decide_yesno();
    EXPECT_FALSE(clock_pause.paused);
    EXPECT_EQ(yesno_dialog.paused_clock, 0);
}

TEST_F(YesNo, QuestionFromTheStoryStandsOverTheTintedScene)
{
    // The tint picture white through a half mask, over a black scene.
    ASSERT_TRUE(create_plane(PLANE_MENU_TINT, 800, 600));
    fill(PLANE_MENU_TINT, 0x00FFFFFF);
    ASSERT_TRUE(create_mask_buffer(&menu_tint_mask, 800, 600));
    memset(menu_tint_mask.bytes, 127, 800 * 600);
    fill(9, 0);
    fill(10, 0);
    close_requested = 1;
    run_confirmed_actions(nullptr);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(menu_snapshot_taken, 1);
    end_transition();
    // The tinted scene is on screen (the cross-fade's end) and kept in 2028.
    uint32_t tinted = pixel(transition_state.front_plane, 10, 10);
    EXPECT_EQ(tinted, pixel(PLANE_MENU_BACKGROUND, 10, 10));
    EXPECT_EQ(tinted, colour_to_pixel(0x007F7F7F)); // 255 x (127 + 1) / 256
    // Variable 992 leaves the scene as it is.
    cancel_yesno();
    write_script_var(VAR_ASK_BEFORE_QUIT, 1);
    menu_snapshot_taken = 0;
    snapshot_menu_background();
    EXPECT_EQ(pixel(transition_state.front_plane, 10, 10), 0u);
    write_script_var(VAR_ASK_BEFORE_QUIT, 0);
}

// End to end: the question the script asks under its input lock holds the
// music paused until the answer, also when the window loses the focus and
// gets it back meanwhile; the answer gives it back.
TEST(YesNoSound, TheLockedScriptsQuestionKeepsTheMusicPausedThroughAnActivation)
{
    std::string game = make_test_game("question-sound", "    bgm 0 0 10 -1 0 \"theme\"\n"
                                                        "    lock_input 1\n"
                                                        "    wait_ms 300\n"
                                                        "    quit_question\n"
                                                        "idle:\n"
                                                        "    yield\n"
                                                        "    jump idle\n");
    const std::string music = make_test_folder("question-sound-bgm");
    for (const char *track : {"/theme.ogg", "/theme.sub"})
        ASSERT_EQ(run_command({tool_path("oggtone"), music + track, "440:10"}), 0);
    ASSERT_EQ(run_command({"arc", "pack", game + "/bgm.arc", music}), 0);
    pack_chip_archive(game, yesno_files());
    install_test_game(game);
    enable_dialog_without_fades();
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t volumes[14];
    for (int32_t &v : volumes)
        v = 1000;
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    close_registry_key(key);
    begin_audio_capture();
    ASSERT_TRUE(start_game());
    // The music's level over the next passes.
    auto music_heard = [](int passes) {
        Capture heard;
        for (int i = 0; i < passes; i++) {
            run_game_frames(1);
            std::vector<int16_t> out(2 * 662);
            mix_captured_audio(sound_system->manager->device, out.data(), 662);
            heard.samples.insert(heard.samples.end(), out.begin(), out.end());
        }
        return tone_amplitude(heard, 0, 0, heard.frames(), 440);
    };
    run_game_frames(2);
    // The stream fills its ring while the clock and the mix stand still.
    let_streams_catch_up(300);
    EXPECT_GT(music_heard(10), 0.2);
    for (int n = 0; n < 60 && !yesno_dialog.open; n++)
        run_game_frames(1);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_LT(music_heard(10), 0.01) << "the question pauses the music";
    set_window_focus(0);
    run_game_frames(2);
    set_window_focus(1);
    EXPECT_LT(music_heard(10), 0.01) << "the question still stands";
    press_key(SDL_SCANCODE_SPACE);
    run_game_frames(1);
    release_key(SDL_SCANCODE_SPACE);
    EXPECT_GT(music_heard(10), 0.2) << "the answer gives the music back";
    stop_game();
    end_audio_capture();
}
