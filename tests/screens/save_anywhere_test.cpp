// End to end: a scene of the project's own runs every effect a slot keeps at
// once (rain, fog, ticker, chapter caption, background movie, inset panel and
// its scroll, top image and its move, a sprite's move, a sprite's animation,
// an effect animation, a tint pulse, music and a looping sound effect). It is
// saved while a sprite moves and again while the inset panel scrolls; each
// slot is loaded by a new start of the program on a much younger clock, and
// the frames and the sound that follow are those of the play that was never
// interrupted. The random generator is seeded alike in both plays at the
// save, as no slot keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "scene/caption_label.h"
#include "scene/fog_effect.h"
#include "scene/inset_panel.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/mat_animation.h"
#include "scene/screen_effect.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/save_files.h"
#include "shell/config.h"
#include "tests/support/audio_capture.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

// The sprite animation and the effect animation start in the first pass,
// the tint pulse five passes later. A load starts the tint again from the
// beginning of its period and the sprite animation from its first frame
// 500 ms later, so the saves fall where both plays show the same from the
// animation's first wrap after the load on: at a whole number of tint
// periods (300 ms, 20 passes) and one pass past a whole number of the
// animation's loops (it wraps on the first pass past its 500 ms: every 34
// passes). The effect animation goes on from its last draw, a pass behind
// the play: its 3 s frames change outside the passes compared. The fog keeps
// one strength, since a load restarts its drifts.
const char *const SCENE_SCRIPT = "    bgm 0 0 10 -1 0 \"theme\"\n"
                                 "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                 "    movie 2 \"bg.mpg\"\n"
                                 "    weather 2 1 1\n"
                                 "    fog 255 0 0 96 96 0 0 0 0 0\n"
                                 "    ticker 0 560 12 24 15 2 0 800 \"TICKER\"\n"
                                 "    chapter_title \"Chapter\"\n"
                                 "    chapter_show\n"
                                 "    mat_load 0 \"spark\"\n"
                                 "    mat_start 0 0 600 300 0 0\n"
                                 "    sprite 0 0 300 0 0 0 \"chr01\"\n"
                                 "    layer_anim 2 300 200 0 \"achr\"\n"
                                 "    track_start 2 0 0\n"
                                 "    inset 100 100 0 0 \"inset1\"\n"
                                 "    inset_rect 0 0 200 150\n"
                                 "    top_image 0 600 450 \"top1\"\n"
                                 "    top_move 100 500 9000\n"
                                 "    yield\n    yield\n    yield\n    yield\n    yield\n"
                                 "    tint_pulse 3 200 0 0x000000FF\n"
                                 "    layer_move 1 300 100 4500 0 0 0\n"
                                 "    motion_a 0 0 0 0\n"
                                 "    inset_scroll 200 0 6000\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// While the sprite moves, and while the inset panel scrolls.
const int SAVE_PASSES[] = {205, 545};
const int WATCHED_PASSES = 150;
const int FIRST_COMPARED_PASS = 67;
const int BANDS = 12;  // of 50 rows
const uint32_t SEED = 12345;

// The ticker's strip and the chapter caption are left out: a load starts
// the ticker's text again from the right and stops the captions.
bool compared(int x, int y)
{
    return !(y >= 556 && y < 592) && !(x < 240 && y < 64);
}

// One pass of a play: a digest of each band of the frame and the sound mixed
// in the pass.
struct Pass {
    uint64_t bands[BANDS];
    std::vector<int16_t> sound;
};

Pass watch_pass()
{
    Pass p = {};
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
    for (int b = 0; b < BANDS; b++) {
        uint64_t d = 1469598103934665603ull;
        for (int y = b * 50; y < (b + 1) * 50 && y < h; y++)
            for (int x = 0; x < w; x++)
                if (compared(x, y))
                    d = (d ^ (frame[(size_t)y * w + x] & 0xFFFFFF)) * 1099511628211ull;
        p.bands[b] = d;
    }
    p.sound.resize(2 * 662);
    mix_captured_audio(sound_system->manager->device, p.sound.data(), 662);
    return p;
}

std::vector<Pass> watch(int passes)
{
    std::vector<Pass> seen;
    for (int i = 0; i < passes && run_game_frames(1) == 1; i++)
        seen.push_back(watch_pass());
    return seen;
}

Capture sound_of(const std::vector<Pass> &passes, int from)
{
    Capture c;
    for (size_t i = (size_t)from; i < passes.size(); i++)
        c.samples.insert(c.samples.end(), passes[i].sound.begin(), passes[i].sound.end());
    return c;
}

void expect_same_play(const std::vector<Pass> &loaded, const std::vector<Pass> &uninterrupted, int save)
{
    SCOPED_TRACE("the slot saved at pass " + std::to_string(save));
    ASSERT_EQ(loaded.size(), uninterrupted.size());
    int differing = 0;
    for (size_t i = FIRST_COMPARED_PASS; i < loaded.size() && differing < 3; i++)
        for (int b = 0; b < BANDS; b++)
            if (loaded[i].bands[b] != uninterrupted[i].bands[b]) {
                ADD_FAILURE() << "pass " << i << " after the load differs in rows " << b * 50 << ".." << b * 50 + 49;
                differing++;
                break;
            }
    // The music and the effect sound on at their levels (both restart with
    // the load, so only their strength can be compared).
    Capture heard = sound_of(loaded, 60), expected = sound_of(uninterrupted, 60);
    for (double hz : {(double)EFFECT_SCENE_MUSIC_HZ, (double)EFFECT_SCENE_SE_HZ}) {
        double want = tone_amplitude(expected, 0, 0, frames_of_ms(1000), hz);
        EXPECT_GT(want, 0.05) << hz << " Hz in the uninterrupted play";
        EXPECT_NEAR(tone_amplitude(heard, 0, 0, frames_of_ms(1000), hz), want, want * 0.1) << hz << " Hz";
    }
}

} // namespace

class SaveAnywhere : public testing::Test {
  protected:
    void TearDown() override
    {
        forget_effect_scene_game();
        end_audio_capture();
    }
};

TEST_F(SaveAnywhere, EveryEffectGoesOnAfterALoadByAYoungerRunAsInThePlay)
{
    make_effect_scene_game("every-effect", SCENE_SCRIPT);
    // Every volume full, nothing muted, effects not skipped.
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    uint8_t volumes[14 * 4] = {}, mutes[92] = {}, no_skip[4] = {};
    for (int i = 0; i < 14; i++)
        memcpy(volumes + 4 * i, "\xE8\x03\0\0", 4); // 1000, little-endian
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    write_registry_value(key, "Mute", REGISTRY_BINARY, mutes, sizeof mutes);
    write_registry_value(key, "EffectSkip", REGISTRY_BINARY, no_skip, sizeof no_skip);
    close_registry_key(key);
    begin_audio_capture();

    // The play, saved twice, never interrupted.
    ASSERT_TRUE(start_game({}, 3000000));
    ASSERT_EQ(config_values.values[CONFIG_EFFECT_SKIP], 0);
    std::vector<Pass> uninterrupted[2];
    int played = 0;
    for (int s = 0; s < 2; s++) {
        ASSERT_EQ(run_game_frames(SAVE_PASSES[s] - played), SAVE_PASSES[s] - played);
        if (s == 0) {
            ASSERT_EQ(layer_move_timer.running, 1) << "the sprite moves";
            ASSERT_EQ(inset_panel.scroll_on, 0);
        } else {
            ASSERT_EQ(inset_panel.scroll_on, 1) << "the inset panel scrolls";
        }
        ASSERT_EQ(weather_state.active, 1);
        ASSERT_TRUE(fog_effect && fog_effect->running);
        ASSERT_TRUE(ticker && ticker->active);
        ASSERT_TRUE(mat_animator && mat_animator->instances[0].playing);
        ASSERT_EQ(layer_animations[2].states[0].running, 1);
        ASSERT_EQ(tint_pulse.active, 1);
        ASSERT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
        ASSERT_EQ(top_image.top_moving, 1);
        ASSERT_TRUE(save_game(s + 1, 0));
        seed_random(SEED);
        // Transitions skipped from here on, also the load's (its rows jitter
        // by the random generator).
        config_values.values[CONFIG_EFFECT_SKIP] = 2;
        uninterrupted[s] = watch(WATCHED_PASSES);
        played = SAVE_PASSES[s] + WATCHED_PASSES;
    }
    ASSERT_EQ(stop_game(), 0);

    // Each slot in a new start of the program whose clock is 3000 s younger.
    for (int s = 0; s < 2; s++) {
        std::string slot = "/lsave00" + std::to_string(s + 1) + ".sorvaneSave-Varnholt";
        ASSERT_TRUE(start_game({slot}, 1000));
        // The restarted sounds' streams fill their rings while the clock and
        // the mix stand still.
        let_streams_catch_up(300);
        seed_random(SEED);
        config_values.values[CONFIG_EFFECT_SKIP] = 2;
        std::vector<Pass> loaded = watch(WATCHED_PASSES);
        EXPECT_EQ(chapter_title_label.active, 0) << "a load stops the captions";
        EXPECT_TRUE(ticker && ticker->active) << "the ticker runs again";
        expect_same_play(loaded, uninterrupted[s], SAVE_PASSES[s]);
        ASSERT_EQ(stop_game(), 0);
    }
}
