// End to end: the config screen makes the sound system again (the
// play-while-inactive switch both ways and the defaults): a background
// movie's sound, the script's music and effects, a voice and the screen's
// sample are heard afterwards as the game keeps them, in the mixed output of
// the real program on the virtual clock, and a quick save made then keeps
// its sound records.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/config_record.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/audio.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "screens/config_screen.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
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
        let_streams_catch_up(300);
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
        let_streams_catch_up(300);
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

namespace {

// The tones of the sound game: each sound is told apart by its own.
enum Tone { MAIN, COMPANION, LOOP_SE, ONE_SHOT_SE, VOICE, SAMPLE, TONE_COUNT };
const double tone_hz[TONE_COUNT] = {440, 660, 880, 1320, 550, 990};
const double TONE_AMPLITUDE = 0.2; // all of them together stay below full scale

// The level of a tone on each side. A tone 110 Hz away leaks about 0.004
// into the measure of another, which the bounds below allow for.
struct Heard {
    double side[2];
};

// The level of a tone of volume (0..1000), panned by pan.
Heard level(int32_t volume, int32_t pan = 0)
{
    double gain = volume / 1000.0, left = gain, right = gain;
    if (pan < 0)
        right *= (1000 + pan) / 1000.0;
    else
        left *= (1000 - pan) / 1000.0;
    return {{TONE_AMPLITUDE * left, TONE_AMPLITUDE * right}};
}

// A game whose music "theme" (with its companion), "short" (half a second,
// with its companion), effects "beep" and "ping", voice "ali_talk" (speaker
// 0) and the first character's sample are tones of their own, made by
// oggtone and packed by arc, with the config screen's pictures.
std::string make_sound_remake_game(const std::string &name, const std::string &script)
{
    std::string game = make_test_game(name, script);
    for (const char *folder : {"bgm", "se", "voice"})
        make_test_folder(name + "/" + folder);
    auto tone = [&](const std::string &folder, const std::string &file, double hz, const char *seconds) {
        char segment[64];
        snprintf(segment, sizeof segment, "%g:%s:%g", hz, seconds, TONE_AMPLITUDE);
        std::string err;
        ASSERT_EQ(run_command({"oggtone", game + "/" + folder + "/" + file, segment}, nullptr, &err), 0) << err;
    };
    tone("bgm", "theme.ogg", tone_hz[MAIN], "30");
    tone("bgm", "theme.sub", tone_hz[COMPANION], "30");
    tone("bgm", "short.ogg", tone_hz[MAIN], "0.5");
    tone("bgm", "short.sub", tone_hz[COMPANION], "0.5");
    tone("se", "beep.ogg", tone_hz[LOOP_SE], "30");
    tone("se", "ping.ogg", tone_hz[ONE_SHOT_SE], "30");
    tone("voice", "ali_talk.ogg", tone_hz[VOICE], "30");
    tone("voice", "s_ali00.ogg", tone_hz[SAMPLE], "30");
    for (std::string folder : {"bgm", "se", "voice"}) {
        std::string err;
        EXPECT_EQ(run_command({"arc", "pack", game + "/" + folder + ".arc", game + "/" + folder}, nullptr, &err), 0)
            << err;
    }
    pack_chip_archive(game, config_files());
    return game;
}

// The settings of the sound game: every voice at 1000, the music at 800 and
// the effects at 900, the music muted as given; playing while inactive.
void write_sound_settings(int music_muted)
{
    enable_dialog_without_fades();
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t volumes[14], mutes[23] = {}, deactive_play = 1;
    for (int32_t &v : volumes)
        v = 1000;
    volumes[CONFIG_BGM_VOLUME - CONFIG_VOICE_VOLUME] = 800;
    volumes[CONFIG_SE_VOLUME - CONFIG_VOICE_VOLUME] = 900;
    mutes[CONFIG_BGM_MUTE - CONFIG_VOICE_MUTE] = music_muted;
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    write_registry_value(key, "Mute", REGISTRY_BINARY, mutes, sizeof mutes);
    write_registry_value(key, "DeactivePlay", REGISTRY_BINARY, &deactive_play, sizeof deactive_play);
    close_registry_key(key);
}

void tap(Capture *heard, int scancode)
{
    press_key(scancode);
    run_pass(heard);
    release_key(scancode);
    run_passes(heard, 5);
}

Heard heard_over_last_passes(const Capture &heard, Tone tone, int n)
{
    size_t count = (size_t)n * PASS_FRAMES, from = heard.frames() - count;
    return {{tone_amplitude(heard, 0, from, count, tone_hz[tone]), tone_amplitude(heard, 1, from, count, tone_hz[tone])}};
}

// The quick save (slot 101) loaded by a new start of the game, heard for
// passes after its streams filled their rings.
void load_quick_save_in_new_start(Capture *heard, int passes)
{
    ASSERT_EQ(stop_game(), 0);
    ASSERT_TRUE(start_game({"/lsave101.sorvaneSave-Varnholt"}));
    heard->samples.clear();
    run_passes(heard, 2);
    let_streams_catch_up(300);
    run_passes(heard, passes);
}

// The sound records a slot file holds, as the slot file lays them out.
std::string sound_records()
{
    uint8_t bgm[BGM_STATE_RECORD_BYTES], se[SE_SLOTS_RECORD_BYTES];
    write_bgm_state(&bgm_state, bgm);
    write_se_slots(se_slots, se);
    return std::string((const char *)bgm, sizeof bgm) + std::string((const char *)se, sizeof se);
}

enum Switch { BY_DEACTIVE_PLAY, BY_DEFAULTS };

struct RemakeCase {
    const char *what;
    const char *script; // before the message the config screen opens over
    const char *message;
    int music_muted;
    int play_sample;    // the first character's sample sounds when the switch comes
    Switch by;
    unsigned heard_before; // tones that sound before the switch
    Heard after[TONE_COUNT]; // what each tone sounds like once the screen closed
    int music_from_its_start;
    int line_ends; // a line waiting on its voice ends after the screen closed
    int save_and_load; // a quick save then and its load keep what sounds
};

const Heard SILENT = {{0, 0}};
#define BIT(t) (1u << (t))

} // namespace

// Each sound the game holds across a new sound system, made by the config
// screen from the play-while-inactive switch (off and on again) or the
// defaults: the script's music comes back from its start at its mix unless it
// was muted, had ended or was fading out; the endless effect sounds on at its
// volume and pan; a one-shot effect, a voice and the screen's sample are not
// played again, and a line waiting on its voice goes on. A quick save right
// after keeps the sound records as they were, and its load sounds the same.
TEST(ConfigSound, EachSoundComesBackFromANewSoundSystemAsTheGameKeepsIt)
{
    const Heard main = level(560), companion = level(240), loop_se = level(540, -600);
    const RemakeCase cases[] = {
        {"music with its companion", "    bgm 0 0 7 -1 0 \"theme\"\n", "m%K", 0, 0, BY_DEACTIVE_PLAY,
         BIT(MAIN) | BIT(COMPANION), {main, companion, SILENT, SILENT, SILENT, SILENT}, 1, 0, 0},
        {"music fading out", "    bgm 0 0 7 -1 0 \"theme\"\n    bgm_stop 1 6000\n", "m%K", 0, 0, BY_DEACTIVE_PLAY,
         BIT(MAIN) | BIT(COMPANION), {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, 0, 0, 0},
        {"music fading in", "    bgm 1 8000 7 -1 0 \"theme\"\n", "m%K", 0, 0, BY_DEACTIVE_PLAY,
         BIT(MAIN) | BIT(COMPANION), {main, companion, SILENT, SILENT, SILENT, SILENT}, 1, 0, 0},
        {"music muted", "    bgm 0 0 7 -1 0 \"theme\"\n", "m%K", 1, 0, BY_DEACTIVE_PLAY, 0,
         {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, 0, 0, 0},
        {"music that played once and ended", "    bgm 0 0 7 0 0 \"short\"\n", "m%K", 0, 0, BY_DEACTIVE_PLAY, 0,
         {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, 0, 0, 0},
        {"an endless effect turned down and panned, and a one-shot effect",
         "    se 0 -1 0 0 0 10 0 -60 0 \"beep\"\n    se_volume 0 6 0\n    se 1 1 0 0 0 10 0 0 0 \"ping\"\n", "m%K", 0,
         0, BY_DEACTIVE_PLAY, BIT(LOOP_SE) | BIT(ONE_SHOT_SE), {SILENT, SILENT, loop_se, SILENT, SILENT, SILENT}, 0,
         0, 0},
        {"a line waiting on its voice", "    voice 0 -1 0 0 0 0 \"ali_talk\"\n", "v", 0, 0, BY_DEACTIVE_PLAY,
         BIT(VOICE), {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, 0, 1, 0},
        {"the config screen's sample", "", "m%K", 0, 1, BY_DEACTIVE_PLAY, BIT(SAMPLE),
         {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, 0, 0, 0},
        {"muted music and an endless effect through the defaults",
         "    bgm 0 0 7 -1 0 \"theme\"\n    se 0 -1 0 0 0 10 0 -60 0 \"beep\"\n    se_volume 0 6 0\n", "m%K", 1, 0,
         BY_DEFAULTS, BIT(LOOP_SE), {level(280), level(120), level(480, -600), SILENT, SILENT, SILENT}, 0, 0, 0},
        {"music, an endless and a one-shot effect, saved and loaded after",
         "    bgm 0 0 7 -1 0 \"theme\"\n    se 0 -1 0 0 0 10 0 -60 0 \"beep\"\n    se_volume 0 6 0\n"
         "    se 1 1 0 0 0 10 0 0 0 \"ping\"\n",
         "m%K", 0, 0, BY_DEACTIVE_PLAY, BIT(MAIN) | BIT(COMPANION) | BIT(LOOP_SE) | BIT(ONE_SHOT_SE),
         {main, companion, loop_se, SILENT, SILENT, SILENT}, 1, 0, 1},
    };
    for (const RemakeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "sound-remake-" + std::to_string(&c - cases);
        std::string script = std::string(c.script) + "    message 1 0 15 \"" + c.message + "\"\n" +
                             "    message 2 0 15 \"next%K\"\n"
                             "idle:\n"
                             "    yield\n"
                             "    jump idle\n";
        install_test_game(make_sound_remake_game(name, script));
        write_sound_settings(c.music_muted);
        use_fake_fonts(1);
        begin_audio_capture();
        ASSERT_TRUE(start_game());
        use_instant_text_settings();
        Capture heard;
        run_passes(&heard, 2);
        // The streams fill their rings while the clock and the mix stand still.
        let_streams_catch_up(300);
        run_passes(&heard, 80);
        ASSERT_EQ(message_state.waiting, 1);
        ASSERT_TRUE(open_config_by_f1(&heard));
        if (c.play_sample) {
            click_config(&heard, 103);
            run_passes(&heard, 30); // the page's transition takes no clicks
            click_config(&heard, 66);
            let_streams_catch_up(300); // its ring fills
            run_passes(&heard, 20);
        }
        if (config_screen.page != 0) {
            click_config(&heard, 101);
            run_passes(&heard, 30);
        }
        // A stream's thread sets its fade's level in real time, while the
        // passes run on the virtual clock much faster: on a busy machine the
        // level heard could be that of a moment long past. Caught up, the
        // threads have set the level of now, which the next passes barely move.
        let_streams_catch_up(300);
        run_passes(&heard, 10);
        for (int t = 0; t < TONE_COUNT; t++) {
            Heard before = heard_over_last_passes(heard, (Tone)t, 10);
            if (c.heard_before & BIT(t))
                ASSERT_GT(before.side[0] + before.side[1], 0.01) << "tone " << tone_hz[t] << " before";
            else
                ASSERT_LT(before.side[0] + before.side[1], 0.015) << "tone " << tone_hz[t] << " before";
        }
        const std::string records = sound_records();
        const double position = get_bgm_position();
        reset_audio_device_open_count();
        if (c.by == BY_DEFAULTS) {
            config_values.values[CONFIG_DEACTIVE_PLAY] = 0;
            click_config(&heard, 107);
        } else {
            click_config(&heard, 17);
            click_config(&heard, 16);
        }
        EXPECT_EQ(audio_device_open_count(), c.by == BY_DEFAULTS ? 1 : 2);
        EXPECT_EQ(config_values.values[CONFIG_DEACTIVE_PLAY], 1);
        if (c.music_from_its_start) {
            EXPECT_LT(get_bgm_position(), position - 0.5) << "the music began again";
        }
        let_streams_catch_up(300);
        close_config_by_right_click(&heard);
        EXPECT_FALSE(config_screen.open);
        run_passes(&heard, 30);
        auto expect_heard = [&](const char *when) {
            for (int t = 0; t < TONE_COUNT; t++) {
                Heard now = heard_over_last_passes(heard, (Tone)t, 10);
                for (int side = 0; side < 2; side++)
                    EXPECT_NEAR(now.side[side], c.after[t].side[side], 0.008 + c.after[t].side[side] * 0.1)
                        << "tone " << tone_hz[t] << (side ? " right " : " left ") << when;
            }
        };
        expect_heard("after the screen closed");
        EXPECT_EQ(strstr(message_state.text, "next") != nullptr, c.line_ends) << "the line went on";
        if (c.save_and_load) {
            EXPECT_EQ(sound_records(), records);
            tap(&heard, SDL_SCANCODE_F8);
            std::string file = read_test_file(slot_file_path(101, 0));
            EXPECT_NE(file.find(records.substr(0, BGM_STATE_RECORD_BYTES)), std::string::npos);
            EXPECT_NE(file.find(records.substr(BGM_STATE_RECORD_BYTES)), std::string::npos);
            load_quick_save_in_new_start(&heard, 30);
            expect_heard("after the load");
        }
        stop_game();
        end_audio_capture();
        forget_effect_scene_game();
    }
}

// A tune without repeats that has ended stays ended wherever the game asks
// for its music again: muting and unmuting it in the config screen, a save
// loaded by a new start; and the script asking for the same tune again plays
// it again.
TEST(ConfigSound, ATuneThatEndedStaysEndedUntilTheScriptAsksForItAgain)
{
    const std::string script = "    bgm 0 0 7 0 0 \"short\"\n"
                               "    message 1 0 15 \"m%K\"\n"
                               "    bgm 0 0 7 0 0 \"short\"\n"
                               "    message 2 0 15 \"again%K\"\n"
                               "idle:\n"
                               "    yield\n"
                               "    jump idle\n";
    install_test_game(make_sound_remake_game("tune-ended", script));
    write_sound_settings(0);
    use_fake_fonts(1);
    begin_audio_capture();
    ASSERT_TRUE(start_game());
    use_instant_text_settings();
    Capture heard;
    auto main_tone = [&](int passes) {
        Heard h = heard_over_last_passes(heard, MAIN, passes);
        return h.side[0] + h.side[1];
    };
    // The streams fill their rings, the tune plays, ends, and its stream's
    // thread sees the end by the machine's clock.
    auto hear_the_tune_end = [&]() {
        let_streams_catch_up(300);
        run_passes(&heard, 10);
        ASSERT_GT(main_tone(10), 0.1) << "the tune plays";
        run_passes(&heard, 60);
        let_streams_catch_up(100);
        ASSERT_LT(main_tone(10), 0.015) << "the tune ended";
        ASSERT_FALSE(is_bgm_playing());
    };
    run_passes(&heard, 2);
    hear_the_tune_end();
    ASSERT_EQ(message_state.waiting, 1);
    tap(&heard, SDL_SCANCODE_F8);

    // The script asks for it again.
    tap(&heard, SDL_SCANCODE_RETURN);
    ASSERT_NE(strstr(message_state.text, "again"), nullptr);
    hear_the_tune_end();

    // Muted and unmuted on the config screen's second page.
    ASSERT_TRUE(open_config_by_f1(&heard));
    click_config(&heard, 102);
    run_passes(&heard, 30);
    ASSERT_EQ(config_screen.page, 1);
    click_config(&heard, 24);
    ASSERT_EQ(config_values.values[CONFIG_BGM_MUTE], 1);
    click_config(&heard, 23);
    ASSERT_EQ(config_values.values[CONFIG_BGM_MUTE], 0);
    let_streams_catch_up(300);
    run_passes(&heard, 10);
    EXPECT_LT(main_tone(10), 0.015) << "the unmute leaves the tune ended";
    close_config_by_right_click(&heard);

    // The quick save made after it ended.
    load_quick_save_in_new_start(&heard, 20);
    EXPECT_LT(main_tone(20), 0.015) << "the load leaves the tune ended";
    stop_game();
    end_audio_capture();
    forget_effect_scene_game();
}
