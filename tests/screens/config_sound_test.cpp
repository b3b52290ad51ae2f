// End to end: a background movie with sound plays on while the config screen
// makes the sound system again (the play-while-inactive switch both ways and
// the defaults): once the screen closes its tone is heard from the new
// device, in the mixed output of the real program on the virtual clock.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/config_record.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "screens/config_screen.h"
#include "shell/config.h"
#include "tests/screens/screen_fixture.h"
#include "script/transition.h"
#include "tests/support/audio_capture.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

namespace {

enum { TONE_HZ = 1000, PASS_FRAMES = 662 };

// Waits (a few seconds at most) until each stream opened without a start
// delay has its first chunk in its ring and plays, so that streams started
// in one pass are mixed from one frame on however late their threads run.
void wait_for_streams_to_start()
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++) {
        SoundChannel *c = get_slot_channel(slot);
        if (!c || c->start_delay)
            continue;
        for (;;) {
            int32_t state = c->state.load();
            if (state == CHANNEL_FAILED || state == CHANNEL_FINISHED || (c->buffer && !c->play_pending.load()))
                break;
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the stream of slot " << slot << " never began to play";
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

// One pass of the game with its mixed sound added to heard.
void run_pass(Capture *heard)
{
    run_game_frames(1);
    wait_for_streams_to_start();
    std::vector<int16_t> out(2 * PASS_FRAMES);
    mix_captured_audio(sound_system->manager->device, out.data(), PASS_FRAMES);
    heard->samples.insert(heard->samples.end(), out.begin(), out.end());
}

void run_passes(Capture *heard, int n)
{
    for (int i = 0; i < n; i++)
        run_pass(heard);
}

// The movie's tone over the last n passes heard.
double tone_of_last_passes(const Capture &heard, int n)
{
    size_t count = (size_t)n * PASS_FRAMES;
    return tone_amplitude(heard, 0, heard.frames() - count, count, TONE_HZ);
}

void click_config(Capture *heard, int id)
{
    int x, y;
    config_id_point(id, &x, &y);
    move_mouse(x, y);
    run_passes(heard, 2);
    press_mouse_button(1, x, y);
    run_pass(heard);
    release_mouse_button(1, x, y);
    run_pass(heard);
}

// F1 opens the config screen over the story (its clock pause holds a
// movie); 1 when it is open.
int open_config_by_f1(Capture *heard)
{
    press_key(SDL_SCANCODE_F1);
    run_pass(heard);
    release_key(SDL_SCANCODE_F1);
    run_passes(heard, 30);
    return config_screen.open;
}

// A right click closes the screen, its transition first.
void close_config_by_right_click(Capture *heard)
{
    press_mouse_button(3, 400, 300);
    run_pass(heard);
    release_mouse_button(3, 400, 300);
    for (int i = 0; i < 60 && (config_screen.open || transition_state.active); i++)
        run_pass(heard);
}

TEST(ConfigSound, ABackgroundMovieSoundsOnThroughEachNewSoundSystem)
{
    std::string game = make_test_game("config-movie", "    movie 2 \"bg.mpg\"\n"
                                                      "    message 1 0 15 \"m%K\"\n"
                                                      "idle:\n"
                                                      "    yield\n"
                                                      "    jump idle\n");
    std::string err;
    ASSERT_EQ(run_command({"moviegen", game + "/bg.mpg", "--size", "800x600", "--frames", "100", "--tone",
                           std::to_string(TONE_HZ)},
                          nullptr, &err),
              0)
        << err;
    pack_chip_archive(game, config_files());
    install_test_game(game);
    enable_dialog_without_fades();
    use_fake_fonts(1);
    begin_audio_capture();
    ASSERT_TRUE(start_game());
    use_instant_text_settings();
    config_values.values[CONFIG_MOVIE_VOLUME] = 1000; // the installer stores no volumes
    config_values.values[CONFIG_DEACTIVE_PLAY] = 1;
    Capture heard;
    run_passes(&heard, 20);
    ASSERT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
    ASSERT_EQ(message_state.waiting, 1);
    const double before = tone_of_last_passes(heard, 10);
    ASSERT_GT(before, 0.2);

    ASSERT_TRUE(open_config_by_f1(&heard));
    reset_audio_device_open_count();
    click_config(&heard, 17); // DeactivePlay off: a new sound system
    EXPECT_EQ(config_values.values[CONFIG_DEACTIVE_PLAY], 0);
    click_config(&heard, 16); // and on again: another one
    config_values.values[CONFIG_DEACTIVE_PLAY] = 0;
    click_config(&heard, 107); // the defaults, with DeactivePlay off: one more
    EXPECT_EQ(config_values.values[CONFIG_DEACTIVE_PLAY], 1);
    EXPECT_EQ(audio_device_open_count(), 3);
    run_passes(&heard, 5);

    // Closed by a right click, the screen leaves the movie running on, and
    // sounding.
    int64_t held = get_movie_stream_time();
    close_config_by_right_click(&heard);
    run_passes(&heard, 20);
    EXPECT_FALSE(config_screen.open);
    ASSERT_TRUE(movie_stream_open());
    EXPECT_GT(get_movie_stream_time(), held + 200 * MOVIE_TIME_UNITS_PER_MS);
    EXPECT_GT(tone_of_last_passes(heard, 10), before * 0.7);
    stop_game();
    end_audio_capture();
}

} // namespace

namespace {

// The amplitude of each tone on each side over the last n passes heard.
struct Levels {
    double music[2], effect[2];
};

Levels levels_of_last_passes(const Capture &heard, int n)
{
    size_t count = (size_t)n * PASS_FRAMES, from = heard.frames() - count;
    Levels l;
    for (int side = 0; side < 2; side++) {
        l.music[side] = tone_amplitude(heard, side, from, count, EFFECT_SCENE_MUSIC_HZ);
        l.effect[side] = tone_amplitude(heard, side, from, count, EFFECT_SCENE_SE_HZ);
    }
    return l;
}

} // namespace

// The script's music (mixed 7 : 3 with its companion) and an endless sound
// effect panned to the left at a volume the script changed sound on through
// two new sound systems at their volumes and pan; with panning switched off
// the effect stays in the middle.
TEST(ConfigSound, TheScriptsMusicAndEndlessEffectSoundOnAtTheirVolumesAndPan)
{
    std::string game = make_effect_scene_game("config-sounds", "    bgm 0 0 7 -1 0 \"theme\"\n"
                                                               "    se 0 -1 0 0 0 10 0 -60 0 \"beep\"\n"
                                                               "    se_volume 0 6 0\n"
                                                               "    message 1 0 15 \"m%K\"\n"
                                                               "idle:\n"
                                                               "    yield\n"
                                                               "    jump idle\n");
    pack_chip_archive(game, config_files());
    for (int32_t disable_pan : {0, 1}) {
        SCOPED_TRACE(disable_pan ? "panning off" : "panning on");
        enable_dialog_without_fades();
        // Every voice and the movie at 1000, the music at 800, the effects at
        // 900; nothing muted.
        RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
        int32_t volumes[14], mutes[23] = {};
        for (int32_t &v : volumes)
            v = 1000;
        volumes[CONFIG_BGM_VOLUME - CONFIG_VOICE_VOLUME] = 800;
        volumes[CONFIG_SE_VOLUME - CONFIG_VOICE_VOLUME] = 900;
        write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
        write_registry_value(key, "Mute", REGISTRY_BINARY, mutes, sizeof mutes);
        write_registry_value(key, "DisablePan", REGISTRY_BINARY, &disable_pan, sizeof disable_pan);
        close_registry_key(key);
        use_fake_fonts(1);
        begin_audio_capture();
        ASSERT_TRUE(start_game());
        use_instant_text_settings();
        config_values.values[CONFIG_DEACTIVE_PLAY] = 1;
        Capture heard;
        run_passes(&heard, 2);
        ASSERT_EQ(bgm_state.playing, 1);
        // The streams fill their rings while the clock and the mix stand still.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run_passes(&heard, 28);
        ASSERT_EQ(message_state.waiting, 1);
        const Levels before = levels_of_last_passes(heard, 10);
        ASSERT_GT(before.music[0], 0.05);
        if (disable_pan)
            ASSERT_NEAR(before.effect[0], before.effect[1], before.effect[1] * 0.1) << "the effect is in the middle";
        else
            ASSERT_GT(before.effect[0], before.effect[1] * 1.5) << "the effect is panned to the left";

        ASSERT_TRUE(open_config_by_f1(&heard));
        reset_audio_device_open_count();
        click_config(&heard, 17);
        click_config(&heard, 16);
        EXPECT_EQ(audio_device_open_count(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close_config_by_right_click(&heard);
        EXPECT_FALSE(config_screen.open);
        run_passes(&heard, 30);
        const Levels after = levels_of_last_passes(heard, 10);
        for (int side = 0; side < 2; side++) {
            SCOPED_TRACE(side ? "right" : "left");
            EXPECT_NEAR(after.music[side], before.music[side], before.music[side] * 0.1);
            EXPECT_NEAR(after.effect[side], before.effect[side], before.effect[side] * 0.1);
        }
        stop_game();
        end_audio_capture();
        forget_effect_scene_game();
    }
}
