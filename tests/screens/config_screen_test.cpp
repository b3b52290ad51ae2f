// The config screen: values in force cannot be chosen again, the input
// lock's view of EffectSkip and DeactivePlay, the decide key's stepping and
// wrapping, the defaults, the title context, the voice samples' enabling,
// the hover's control groups and the sliders' painting.
#include <gtest/gtest.h>

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/key_dispatch.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"
#include "text/fonts.h"

// Drives the config screen's functions directly, without running game frames. The base fixture is
// set up first, then the pictures are installed and the shared globals (config_values,
// config_screen, input_locked, full_screen) are put in a known state. A test opens a page, sends
// decisions through hover and click, activate_config_button or dispatch_keys, and reads the
// outcome back from the same globals. Because that state outlives a test, SetUp has to restore
// whatever a test may leave changed.
class Config : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto files = config_files();
        // The title button can bring up the yes/no question over this screen, so the dialog's
        // pictures are installed as well.
        for (auto &f : yesno_files())
            files.push_back(f);
        install_game_files("config", files);
        // This clears only the numbered values; FontName and SysVoice are separate members and are
        // not touched here.
        memset(config_values.values, 0, sizeof config_values.values);
        config_values.values[CONFIG_MSG_ALPHA] = 5;
        config_values.values[CONFIG_DIALOG] = 1;
        config_values.values[CONFIG_EFFECT_SKIP] = 1;
        input_locked = 0;
        full_screen = 0;
        config_screen = ConfigScreen{};
        write_script_var(VAR_MENUS_RESTRICTED, 0);
    }
    void TearDown() override
    {
        // This also runs after tests that have already closed the screen themselves.
        close_config_screen(0);
        ScreenTest::TearDown();
    }
    // A failed ASSERT_TRUE returns only from this helper: the failure is recorded, but the calling
    // test runs on.
    void open(int page, int restricted = 0) { ASSERT_TRUE(open_config_screen(page, restricted)); }
    // Goes through the hit test with a point of the control instead of setting hovered_id, so a
    // disabled control leaves hovered_id at 0.
    static void hover(int id)
    {
        int x, y;
        config_id_point(id, &x, &y);
        hover_config_screen(x, y);
    }
    // The activation acts on whatever hover left selected, so clicking a disabled control changes
    // nothing. The argument 0 is the mouse's way; 1 is the decide key's, which steps sliders.
    static void click(int id)
    {
        hover(id);
        activate_config_button(0);
    }
};

TEST_F(Config, ValuesInForceCannotBeChosenAgain)
{
    open(1);
    EXPECT_FALSE(config_button_enabled(1)); // windowed now
    EXPECT_TRUE(config_button_enabled(2));
    hover(1);
    EXPECT_EQ(config_screen.hovered_id, 0);
    click(4); // EffectSkip 1 already
    EXPECT_EQ(config_values.values[CONFIG_EFFECT_SKIP], 1);
    EXPECT_EQ(config_screen.hovered_id, 0);
    // Ids 3 to 5 stand for EffectSkip 0 to 2, so id 5 stores 2.
    click(5);
    EXPECT_EQ(config_values.values[CONFIG_EFFECT_SKIP], 2);
    EXPECT_TRUE(config_screen.dirty);
    click(9); // SkipIcon off
    EXPECT_EQ(config_values.values[CONFIG_SKIP_ICON], 0);
    // The face buttons only while the default font is used.
    EXPECT_FALSE(config_button_enabled(31));
    config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
    EXPECT_TRUE(config_button_enabled(32));

    // Under the input lock EffectSkip and DeactivePlay count as 0.
    config_values.values[CONFIG_DEACTIVE_PLAY] = 1;
    // The stored values stay 2 and 1. Seen as 0, EffectSkip makes id 3 the one in force and frees
    // id 5, although 2 is stored; in the same way DeactivePlay makes id 17 (off) the one in force
    // and frees id 16 (on).
    input_locked = 1;
    EXPECT_FALSE(config_button_enabled(3));
    EXPECT_TRUE(config_button_enabled(5));
    EXPECT_FALSE(config_button_enabled(17));
    EXPECT_TRUE(config_button_enabled(16));
    input_locked = 0;
}

TEST_F(Config, DecideKeyStepsTheGroupAndWraps)
{
    open(1);
    // A slider rises by its step and wraps to its lowest value.
    config_values.values[CONFIG_MSG_ALPHA] = 11;
    // On this slider the id is 17 plus the value: 11 is id 28, the wrap to 1 gives id 18, and the
    // next step to 2 gives id 19.
    config_screen.hovered_id = 28;
    activate_config_button(1);
    EXPECT_EQ(config_values.values[CONFIG_MSG_ALPHA], 1);
    EXPECT_EQ(config_screen.hovered_id, 18);
    activate_config_button(1);
    EXPECT_EQ(config_values.values[CONFIG_MSG_ALPHA], 2);
    EXPECT_EQ(config_screen.hovered_id, 19);
    // A choice takes the hovered value; the cursor goes on to the next id.
    config_screen.hovered_id = 5;
    // Id 5 is the last of its group, so going on wraps to id 3 and takes the cursor from column 2
    // back to 0.
    config_screen.cursor = {2, 2};
    activate_config_button(1);
    EXPECT_EQ(config_values.values[CONFIG_EFFECT_SKIP], 2);
    EXPECT_EQ(config_screen.hovered_id, 3);
    EXPECT_EQ(config_screen.cursor.column, 0);

    ASSERT_TRUE(switch_config_page(2));
    // The step starts from the stored value, not from the hovered segment: id 30 lies inside the
    // slider, yet 1000 still wraps to 0 and the hover moves to the first id, 25.
    config_values.values[CONFIG_BGM_VOLUME] = 1000;
    config_screen.hovered_id = 30;
    activate_config_button(1);
    EXPECT_EQ(config_values.values[CONFIG_BGM_VOLUME], 0);
    EXPECT_EQ(config_screen.hovered_id, 25);
    // The lowest value here is 1, not 0.
    config_values.values[CONFIG_AUTO_MSG] = 11;
    config_screen.hovered_id = 12;
    activate_config_button(1);
    EXPECT_EQ(config_values.values[CONFIG_AUTO_MSG], 1);
}

TEST_F(Config, DefaultsRestoreEveryValue)
{
    open(2);
    int32_t *v = config_values.values;
    // Each number checked after the click starts away from its default, set here or left at 0 by
    // SetUp, so a value the button missed would show.
    v[CONFIG_MSG_ALPHA] = 3;
    v[CONFIG_AUTO_MSG] = 1;
    v[CONFIG_BGM_VOLUME] = 100;
    v[CONFIG_SE_VOLUME] = 0;
    v[CONFIG_MOVIE_VOLUME] = 0;
    v[CONFIG_DIALOG] = 0;
    v[CONFIG_DISABLE_QUICK] = 1;
    v[CONFIG_VOICE_MUTE + 3] = 1;
    v[CONFIG_VOICE_VOLUME + 2] = 100;
    v[CONFIG_MSG_SPEED] = 4;
    click(107);
    EXPECT_EQ(v[CONFIG_MSG_ALPHA], 9);
    EXPECT_EQ(v[CONFIG_AUTO_MSG], 7);
    EXPECT_EQ(v[CONFIG_BGM_VOLUME], 400);
    EXPECT_EQ(v[CONFIG_SE_VOLUME], 800);
    EXPECT_EQ(v[CONFIG_MOVIE_VOLUME], 1000);
    EXPECT_EQ(v[CONFIG_DIALOG], 1);
    EXPECT_EQ(v[CONFIG_SKIP_ICON], 1);
    EXPECT_EQ(v[CONFIG_MSG_SPEED], 2);
    EXPECT_EQ(v[CONFIG_DISABLE_QUICK], 0);
    EXPECT_EQ(v[CONFIG_VOICE_MUTE + 3], 0);
    EXPECT_EQ(v[CONFIG_VOICE_VOLUME + 2], 1000);
    EXPECT_EQ(v[CONFIG_OTHER_VOICE_VOLUME], 1000);
    EXPECT_STREQ(config_values.FontName, load_string_resource(STRING_DEFAULT_FONT));
}

// The defaults are the stored values, also of the settings the input lock
// shows otherwise; the sound system is made again once, and only when
// DeactivePlay was off or taken as off.
TEST_F(Config, DefaultsUnderTheInputLockAndOneNewSoundSystem)
{
    begin_audio_capture();
    ASSERT_TRUE(create_sound_system(nullptr, 0));
    // The third number is how often the click opens the audio device. In {1, 1, 1} the stored 1 is
    // taken as 0 under the lock, so switching it on makes a new system; in {0, 1, 0} it is already
    // on and nothing is opened.
    struct {
        int locked, deactive_play, recreated;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 1}};
    int32_t *v = config_values.values;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "locked " << c.locked << ", DeactivePlay " << c.deactive_play);
        open(2);
        v[CONFIG_EFFECT_SKIP] = 2;
        v[CONFIG_MSG_SPEED] = 4;
        v[CONFIG_DEACTIVE_PLAY] = c.deactive_play;
        input_locked = c.locked;
        // Cleared right before the click, so that the opening by create_sound_system is not
        // counted.
        reset_audio_device_open_count();
        click(107);
        EXPECT_EQ(v[CONFIG_EFFECT_SKIP], 0);
        EXPECT_EQ(v[CONFIG_MSG_SPEED], 2);
        EXPECT_EQ(v[CONFIG_DEACTIVE_PLAY], 1);
        EXPECT_EQ(audio_device_open_count(), c.recreated);
        EXPECT_TRUE(sound_channels_available());
        // The lock is global and would otherwise still hold when the next round opens the screen.
        input_locked = 0;
        close_config_screen(0);
    }
    free_sound_system();
    end_audio_capture();
}

TEST_F(Config, TheWayToTheShortcutMenuClicksOnTheCursorsChannel)
{
    auto files = config_files();
    for (auto &f : shortcut_files())
        files.push_back(f);
    // Installs a second game in place of SetUp's, because this test also needs the shortcut menu's
    // pictures and a sound archive.
    std::string dir = install_game_files("config_click", files);
    std::string se = make_test_folder("se"), err;
    ASSERT_EQ(run_command({"oggtone", se + "/sysse02.ogg", "600:0.3"}, nullptr, &err), 0) << err;
    ASSERT_EQ(run_command({"arc", "pack", dir + "/se.arc", se}, nullptr, &err), 0) << err;
    begin_audio_capture();
    ASSERT_TRUE(create_sound_system(nullptr, 0));
    config_values.values[CONFIG_SE_VOLUME] = 1000;
    struct {
        const char *name;
        uint32_t key_bits, pad_bits;
    } cases[] = {{"F12", KEY_F12, 0}, {"button 10 on the first page", 0, PAD_BUTTON_10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(1);
        // Input is not taken while the opening transition runs, so it is ended before the key is
        // dispatched.
        end_transition();
        ButtonInput key = {0, 0, c.key_bits, c.key_bits, 0}, pad = {0, 0, c.pad_bits, c.pad_bits, 0};
        dispatch_keys(nullptr, 5000, &key, &pad);
        EXPECT_FALSE(config_screen.open);
        EXPECT_TRUE(shortcut_menu_open);
        EXPECT_NE(get_slot_channel(6), nullptr);
        EXPECT_EQ(get_slot_channel(5), nullptr);
        // Stopped here so that a channel left from this round cannot satisfy the next round's
        // check of slot 6.
        stop_se(6);
        close_shortcut_menu(1, 0);
    }
    free_sound_system();
    end_audio_capture();
}

TEST_F(Config, TitleContextHasNoBackAndTitleLeavesWithoutAQuestion)
{
    write_script_var(VAR_MENUS_RESTRICTED, 1);
    open(1, 1);
    int x, y;
    config_id_point(CONFIG_BACK, &x, &y);
    EXPECT_EQ(config_button_at(x, y), 0);
    config_id_point(CONFIG_SAVE, &x, &y);
    EXPECT_EQ(config_button_at(x, y), 0); // saving is not offered either
    click(CONFIG_TITLE);
    EXPECT_FALSE(config_screen.open);
    EXPECT_FALSE(yesno_dialog.open);
    // Over the story the screen holds a clock pause; leaving by the title button must not leave
    // one behind.
    EXPECT_FALSE(clock_pause.paused);
    write_script_var(VAR_MENUS_RESTRICTED, 0);

    // Outside it the title button asks.
    open(1);
    click(CONFIG_TITLE);
    EXPECT_TRUE(yesno_dialog.open);
    EXPECT_TRUE(config_screen.open);
    // The question is still unanswered, and this class's TearDown closes only the config screen,
    // so the dialog is released and reset here.
    free_yesno();
    yesno_dialog = YesNoDialog{};
}

TEST_F(Config, VoicePageSamplesCharactersAndGroups)
{
    open(3);
    EXPECT_TRUE(config_button_enabled(66));
    // Character 0 is selected after the reset in SetUp, so the flag that changes is the first mute
    // entry. A muted character's sample cannot be played.
    click(54); // the selected character's voice off
    EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE], 1);
    EXPECT_FALSE(config_button_enabled(66));
    EXPECT_FALSE(config_button_enabled(54));
    // Mute flags are kept per character, so selecting one that is not muted enables the sample
    // again.
    click(22); // character 2
    EXPECT_EQ(config_screen.selected_character, 2);
    EXPECT_TRUE(config_button_enabled(66));
    EXPECT_FALSE(config_button_enabled(22));
    // The button toggles: the first click stores the selected character, the second puts SysVoice
    // back to -1.
    click(69);
    EXPECT_EQ(config_values.SysVoice, 2);
    click(69);
    EXPECT_EQ(config_values.SysVoice, -1);
    // The all-voice volume.
    click(8);
    // The bound 22 is an index into values, not a count of voices.
    for (int i = CONFIG_VOICE_VOLUME; i <= 22; i++)
        EXPECT_EQ(config_values.values[i], 500) << i;
    // The group of speaker 5: muted and shown as off.
    click(17);
    EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE + 5], 1);
    EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE + 4], 0);
}

TEST_F(Config, HoverSoundGroups)
{
    // Pages count from 0 here but from 1 in open: ids 18 to 28, the message alpha slider of
    // open(1), are on page 0. A control need not be a plain id range: on page 2, ids 20 and 38
    // belong together in either order, while 21 and 38 do not.
    struct {
        int page, a, b, same;
    } cases[] = {
        {0, 18, 28, 1}, {0, 17, 18, 0}, {1, 25, 35, 1}, {1, 35, 38, 0}, {1, 51, 61, 1},
        {2, 3, 13, 1},  {2, 55, 65, 1}, {2, 20, 38, 1}, {2, 38, 20, 1}, {2, 21, 38, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(config_same_control(c.page, c.a, c.b), c.same) << c.page << " " << c.a << " " << c.b;
}

TEST_F(Config, SliderShowsItsFilledSegments)
{
    config_values.values[CONFIG_MSG_ALPHA] = 5; // four of ten segments (x 0..95)
    open(1);
    // Ends the opening transition first, so that the front plane holds the finished screen.
    end_transition();
    int front = transition_state.front_plane;
    // The slider starts at x 100. Values begin at 1, so 5 fills 5 - 1 = 4 segments, 96 pixels in
    // all: offset 90 is still filled, 96 is the first empty pixel, and 236 lies near the far end.
    EXPECT_EQ(pixel(front, 100 + 90, 310), colour_to_pixel(CFG_FILLED));
    EXPECT_EQ(pixel(front, 100 + 96, 310), colour_to_pixel(CFG_EMPTY));
    EXPECT_EQ(pixel(front, 100 + 236, 310), colour_to_pixel(CFG_EMPTY));
}
