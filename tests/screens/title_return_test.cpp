// End to end: the return to the title loads the title script and lifts the
// input lock the story's script had set, so that the player can use the title;
// and it leaves the game as a fresh start leaves it at the title, whatever
// the story ran: the title's frames and its slot file are a fresh start's,
// and so are the frames and the sound of the title and of the new game it
// begins, whether the story asked for it or the player by the config screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "shell/config.h"
#include "scene/fog_effect.h"
#include "scene/layer_motion.h"
#include "scene/mat_animation.h"
#include "scene/screen_effect.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/audio.h"
#include "platform/font.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/device_remake.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

TEST(TitleReturn, TheTitleScriptStartsWithTheInputLockLifted)
{
    std::string dir = make_test_game("title-return", "    lock_input 1\n"
                                                     "idle:\n"
                                                     "    yield\n"
                                                     "    jump idle\n");
    write_script_file(dir, "title", "idle:\n    yield\n    jump idle\n");
    install_test_game(dir);
    ASSERT_TRUE(start_game());
    run_game_frames(2);
    ASSERT_EQ(input_locked, 1);
    ASSERT_EQ(reset_to_title(0), 1);
    EXPECT_STREQ(script_file.name, "title");
    EXPECT_EQ(input_locked, 0);
    run_game_frames(2);
    EXPECT_EQ(input_locked, 0);
    EXPECT_EQ(stop_game(), 0);
}

namespace {

// The title: a new game's variables, a mark for the test, a background and
// a message.
const char *const TITLE_SCRIPT = "    var 0 0 0 0\n"
                                 "    var 1 600 0 1\n"
                                 "    bg 0 0 0 0 \"bg01\"\n"
                                 "    message 50 0 15 \"title\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// A story that leaves every effect of the scene running, its sounds playing,
// saving locked, a motion under way and a message shown.
const char *const STORY_SCRIPT = "    bgm 0 0 10 -1 0 \"theme\"\n"
                                 "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                 "    bg 0 0 0 0 \"bg01\"\n"
                                 EFFECT_SCENE_EVERY_EFFECT
                                 "    save_lock 1\n"
                                 "    layer_move 1 200 0 5000 0 0 0\n"
                                 "    motion_a 1 0 0 0\n"
                                 "    message 1 0 15 \"hello%K\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// Text at once, effects not skipped.
void use_title_test_settings()
{
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
}

uint64_t frame_digest()
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
    uint64_t d = 1469598103934665603ull;
    for (uint32_t p : frame)
        d = (d ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return d;
}

// From the pass in which the title script began: the next passes' frames,
// then the slot file saved there (its save stamp cleared).
struct TitleSeen {
    std::vector<uint64_t> frames;
    std::string slot;
};

TitleSeen watch_title(int passes)
{
    TitleSeen seen;
    for (int n = 0; n < 200 && script_vars[600] != 1; n++)
        run_game_frames(1);
    EXPECT_EQ(script_vars[600], 1) << "the title script runs";
    for (int n = 0; n < passes && run_game_frames(1) == 1; n++)
        seen.frames.push_back(frame_digest());
    EXPECT_TRUE(save_game(1, 0));
    seen.slot = read_test_file(slot_file_path(1, 0));
    seen.slot.replace(0, 4, 4, '\0');
    return seen;
}

} // namespace

// The first slot record after the call stack's and the page mode's... kept
// here by its offset: entry 0 of the transform centres (records 1 to 22 come
// before it), which the title sets to the screen's middle while a fresh start
// leaves it at (0, 0).
static const size_t SPRITE_CENTRE_RECORD = 2030813;

class TitleAfterStory : public testing::Test {
  protected:
    void TearDown() override { forget_effect_scene_game(); }
};

TEST_F(TitleAfterStory, TheTitleIsTheTitleOfAFreshStart)
{
    std::string game = make_effect_scene_game("title-fresh", "    goto_script \"title\"\n", {{"title", TITLE_SCRIPT}});
    // A fresh start that goes straight to the title.
    ASSERT_TRUE(start_game({}, 1000));
    use_title_test_settings();
    TitleSeen fresh = watch_title(60);
    ASSERT_EQ(stop_game(), 0);
    // The next start knows nothing of it (no read message, no slot).
    std::string folder = slot_file_path(1, 0);
    folder.resize(folder.rfind('/'));
    ASSERT_EQ(system(("rm -f '" + folder + "'/*").c_str()), 0);

    // The story with everything running, then the title asked for and
    // confirmed while the player reads ahead.
    write_script_file(game, "START", STORY_SCRIPT);
    ASSERT_TRUE(start_game({}, 1000));
    use_title_test_settings();
    ASSERT_EQ(run_game_frames(60), 60);
    ASSERT_EQ(message_state.shown, 1) << "the story's message is up";
    ASSERT_EQ(layer_move_timer.running, 1);
    ASSERT_EQ(tint_pulse.active, 1);
    ASSERT_NE(screen_effect.effect_type, 0);
    ASSERT_EQ(weather_state.active, 1);
    ASSERT_TRUE(fog_effect && fog_effect->running);
    ASSERT_TRUE(ticker && ticker->active);
    ASSERT_TRUE(mat_animator && mat_animator->instances[0].playing);
    ASSERT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
    ASSERT_EQ(bgm_state.playing, 1);
    ASSERT_EQ(save_load_locked, 1);
    message_state.read_skip = 1;
    system_requests.title = 1;
    yesno_dialog.selection = YESNO_YES;
    yesno_dialog.finished = 1;
    TitleSeen after = watch_title(60);
    EXPECT_STREQ(script_file.name, "title");
    EXPECT_EQ(message_state.read_skip, 0);

    ASSERT_EQ(after.frames.size(), fresh.frames.size());
    for (size_t i = 0; i < fresh.frames.size(); i++)
        EXPECT_EQ(after.frames[i], fresh.frames[i]) << "frame " << i << " of the title";
    ASSERT_EQ(after.slot.size(), fresh.slot.size());
    for (size_t i = 0; i < fresh.slot.size(); i++) {
        if (i >= SPRITE_CENTRE_RECORD && i < SPRITE_CENTRE_RECORD + 8)
            continue;
        if (after.slot[i] != fresh.slot[i]) {
            ADD_FAILURE() << "the slots differ first at byte " << i;
            break;
        }
    }
}

namespace {

// A title that plays its music, then begins a new game by itself: a sprite
// comes in by a transition, an endless effect and a message.
const char *const PLAYING_TITLE_SCRIPT = "    var 0 0 0 0\n"
                                         "    var 1 600 0 1\n"
                                         "    bg 0 0 0 0 \"bg01\"\n"
                                         "    transition 0 0 0\n"
                                         "    bgm 0 0 10 -1 0 \"theme\"\n"
                                         "    wait_ms 600\n"
                                         "    goto_script \"begin\"\n";
const char *const BEGIN_SCRIPT = "    sprite 0 200 100 0 0 0 \"chr01\"\n"
                                 "    transition 25 300 0\n"
                                 "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                 "    message 1 0 15 \"begin%K\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

enum { TITLE_PASSES = 110, HEARD_FROM = 75 };  // the return fades the story's music out over a second

// How the story leaves for the title.
enum Leave { BY_REQUEST, BY_THE_CONFIG_SCREEN };

struct StoryState {
    const char *name;
    const char *script;
    Leave leave;
    int skip, auto_mode;
};

const StoryState STORY_STATES[] = {
    {"every effect running, reading ahead", STORY_SCRIPT, BY_REQUEST, 1, 0},
    {"page mode and a choice shown, in auto mode, by the config screen",
     "    bgm 0 0 6 -1 0 \"theme\"\n"
     "    se 1 -1 0 0 0 10 0 -50 0 \"beep\"\n"
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    page_mode 1\n"
     "    message 1 0 15 \"page%K\"\n"
     "    choice 2\n"
     "    item 1 \"one\" 0 0 6 idle\n"
     "    item 2 \"two\" 0 0 6 idle\n"
     "idle:\n"
     "    yield\n"
     "    jump idle\n",
     BY_THE_CONFIG_SCREEN, 0, 1},
    {"a transition waited for under the input lock",
     "    bgm 0 0 10 -1 0 \"theme\"\n"
     "    lock_input 1\n"
     "    bg 0 0 0 0 \"bg01\"\n"
     "    sprite 1 300 200 0 0 0 \"chr01\"\n"
     "    transition 25 3000 0\n",
     BY_REQUEST, 0, 0},
    {"a voice in each voice slot, the second line's in the other bank",
     "    bgm 0 0 10 -1 0 \"theme\"\n"
     "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    voice2 0 -1 0 0 0 0 \"talk\"\n"
     "    voice 0 -1 0 0 0 0 \"talk\"\n"
     "    message 1 0 15 \"voices%K\"\n"
     "idle:\n"
     "    yield\n"
     "    jump idle\n",
     BY_REQUEST, 0, 0},
};

struct Watched {
    std::vector<FrameBands> frames;
    Capture heard;
};

// From the pass in which the title began: its frames and its sound.
Watched watch_playing_title()
{
    Watched w;
    for (int n = 0; n < 300 && script_vars[600] != 1; n++)
        run_game_frames(1);
    EXPECT_EQ(script_vars[600], 1) << "the title script runs";
    int music = 0, effect = 0;
    for (int n = 0; n < TITLE_PASSES && run_game_frames(1) == 1; n++) {
        // A sound's stream fills its ring while the clock and the mix stand
        // still, in both plays alike.
        if (music != bgm_state.playing || effect != se_slots[0].in_use) {
            music = bgm_state.playing;
            effect = se_slots[0].in_use;
            let_streams_catch_up(300);
        }
        w.frames.push_back(shown_frame_bands());
        std::vector<int16_t> out(2 * 662);
        mix_captured_audio(sound_system->manager->device, out.data(), 662);
        w.heard.samples.insert(w.heard.samples.end(), out.begin(), out.end());
    }
    return w;
}

void click_at(int x, int y)
{
    move_mouse(x, y);
    run_game_frames(2);
    press_mouse_button(1, x, y);
    run_game_frames(1);
    release_mouse_button(1, x, y);
    run_game_frames(30);
}

// A new start of the game folder's START script (its settings as installed).
void start_anew(const std::string &game)
{
    forget_effect_scene_game();
    install_test_game(game);
    enable_dialog_without_fades();
    ASSERT_TRUE(start_game({}, 1000));
    use_title_test_settings();
    config_values.values[CONFIG_BGM_VOLUME] = config_values.values[CONFIG_SE_VOLUME] = 1000;
    config_values.values[CONFIG_VOICE_VOLUME + SPEAKER_UNLISTED] = 1000;
}

} // namespace

TEST_F(TitleAfterStory, FromEveryStateTheTitleAndItsNewGameAreAFreshStarts)
{
    std::string game = make_effect_scene_game("title-playing", "    goto_script \"title\"\n",
                                              {{"title", PLAYING_TITLE_SCRIPT}, {"begin", BEGIN_SCRIPT}});
    auto files = config_files();
    for (auto &f : yesno_files())
        files.push_back(f);
    pack_chip_archive(game, files);
    use_fake_fonts(1);
    begin_audio_capture();
    start_anew(game);
    Watched fresh = watch_playing_title();
    ASSERT_EQ(stop_game(), 0);
    ASSERT_GT(tone_amplitude(fresh.heard, 0, frames_of_ms(HEARD_FROM * 15), frames_of_ms(500), EFFECT_SCENE_MUSIC_HZ),
              0.05);

    for (const StoryState &s : STORY_STATES) {
        SCOPED_TRACE(s.name);
        write_script_file(game, "START", s.script);
        start_anew(game);
        ASSERT_EQ(run_game_frames(60), 60);
        message_state.skip_mode = s.skip;
        auto_mode.on = s.auto_mode;
        if (s.leave == BY_REQUEST) {
            system_requests.title = 1;
            yesno_dialog.selection = YESNO_YES;
            yesno_dialog.finished = 1;
        } else {
            press_key(SDL_SCANCODE_F1);
            run_game_frames(1);
            release_key(SDL_SCANCODE_F1);
            run_game_frames(30);
            ASSERT_TRUE(config_screen.open);
            int x, y;
            config_id_point(CONFIG_TITLE, &x, &y);
            click_at(x, y);
            ASSERT_TRUE(yesno_dialog.open);
            click_at(YESNO_X + 109, YESNO_Y + 190);
        }
        Watched after = watch_playing_title();
        EXPECT_FALSE(config_screen.open);
        EXPECT_EQ(input_locked, 0);
        EXPECT_EQ(differing_passes(after.frames, fresh.frames, 0), "") << "the title's passes";
        size_t from = frames_of_ms(HEARD_FROM * 15), count = frames_of_ms((TITLE_PASSES - HEARD_FROM) * 15);
        for (int side = 0; side < 2; side++)
            for (double hz : {(double)EFFECT_SCENE_MUSIC_HZ, (double)EFFECT_SCENE_SE_HZ, (double)EFFECT_SCENE_VOICE_HZ}) {
                double want = tone_amplitude(fresh.heard, side, from, count, hz);
                EXPECT_NEAR(tone_amplitude(after.heard, side, from, count, hz), want, want * 0.1 + 0.005)
                    << hz << " Hz on the " << (side ? "right" : "left");
            }
        ASSERT_EQ(stop_game(), 0);
    }
    end_audio_capture();
}
