/*
 * Plays a scene twice, once with a step in the middle and once straight through, and checks that
 * picture, sound and saved slot come out the same. play_seam does one play: it resets the engine,
 * starts the game with fixed settings and random seed, runs until the wanted state, takes the step
 * if there is one, then records. Frames are filed under game time, which is the clock less the
 * time the step took, so the two plays line up. The play with the step has to come first, since
 * the straight one is given its record to know when to start watching. expect_same_play then
 * compares the two records.
 */
#include "tests/support/seam_play.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "script/transition.h"
#include "shell/config.h"
#include "tests/support/effect_scene.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"
#include "text/window_buttons.h"

namespace {

enum { SAMPLES_PER_PASS = 662, SEAM_START_MS = 1000, SEAM_SLOT = 90 };
// Where the cursor rests in both plays: over nothing of the scene or of a
// screen.
enum { REST_X = 4, REST_Y = 4 };

} // namespace

// Has to run after install_test_game and before start_game, as play_seam does.
void write_seam_settings()
{
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    uint8_t volumes[14 * 4] = {}, mutes[92] = {};
    for (int i = 0; i < 14; i++)
        memcpy(volumes + 4 * i, "\xE8\x03\0\0", 4); // 1000, little-endian
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    write_registry_value(key, "Mute", REGISTRY_BINARY, mutes, sizeof mutes);
    uint32_t one = 1; // the window's close asks first
    write_registry_value(key, "Dialog", REGISTRY_BINARY, &one, 4);
    int32_t position[2] = {0, 400};
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    close_registry_key(key);
}

// Takes an index into a frame 800 wide, so it can serve as pixel_ignored in the comparisons. The
// cell's first pixel (650, 549) is index 439850.
int in_click_wait_icon(size_t pixel)
{
    int x = (int)(pixel % 800), y = (int)(pixel / 800);
    return x >= 650 && x < 650 + CLICK_WAIT_CELL_WIDTH && y >= 549 && y < 549 + CLICK_WAIT_CELL_HEIGHT;
}

// Counts from the clock value the game was started with: clock 1900 is scene time 900. Time spent
// in a step is included.
uint32_t seam_scene_ms()
{
    return get_clock_ms() - SEAM_START_MS;
}

// Sixty passes are 900 ms if nothing else moves the clock. The release is only queued here and
// arrives with the caller's next pass.
void tap_return_later()
{
    run_game_frames(60);
    press_key(SDL_SCANCODE_RETURN);
    run_game_frames(1);
    release_key(SDL_SCANCODE_RETURN);
}

// Works as play_seam's before hook, which runs after the instant text settings and so overrides
// them.
void slow_text()
{
    config_values.values[CONFIG_MSG_SPEED] = 1;
}

// before and reached must be given; step may be empty and wanted null. If the game does not start,
// or the state is not reached within 200 passes, a test failure is added and the record comes back
// empty.
Seen play_seam(const std::string &game, void (*before)(), int (*reached)(), const std::function<uint32_t()> &step,
               const Seen *wanted)
{
    Seen seen;
    // A test calls this twice in one process, so the earlier play's capture is ended before the
    // engine is reset and a new one begins.
    end_audio_capture();
    reset_engine_state();
    install_test_game(game);
    write_seam_settings();
    begin_audio_capture();
    if (!start_game({}, SEAM_START_MS)) {
        ADD_FAILURE() << "the game starts";
        return seen;
    }
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    seed_random(4242);
    move_mouse(REST_X, REST_Y);
    before();
    for (int n = 0; n < 200 && !reached(); n++)
        run_game_frames(1);
    if (!reached()) {
        ADD_FAILURE() << "the scene reaches its state; at " << seam_scene_ms() << " ms waiting "
                      << message_state.waiting << " transition " << transition_state.active;
        return seen;
    }
    // step returns the milliseconds it took. The wait below stops one pass short: if the first
    // wanted frame is at 2500 and a pass is 15 ms, it ends at 2485, and the first watched pass
    // lands on 2500.
    uint32_t away = step ? step() : 0;
    // The straight play goes on to the game time the other was watched from.
    while (wanted && !wanted->frames.empty() &&
           get_clock_ms() - away + SEAM_PASS_MS < wanted->frames.begin()->first && run_game_frames(1) == 1) {
    }
    // The sounds fill their rings while the clock stands still.
    let_streams_catch_up(300);
    for (int i = 0; i < SEAM_PASSES_WATCHED && run_game_frames(1) == 1; i++) {
        int w = 0, h = 0;
        EXPECT_EQ(read_game_frame(&seen.frames[get_clock_ms() - away], &w, &h), 1);
        size_t end = seen.sound.samples.size();
        // Two samples, left and right, for each of the 662 sample frames. The data pointer is
        // taken after the resize, which may move the buffer.
        seen.sound.samples.resize(end + 2 * SAMPLES_PER_PASS);
        mix_captured_audio(sound_system->manager->device, seen.sound.samples.data() + end, SAMPLES_PER_PASS);
    }
    EXPECT_TRUE(save_game(SEAM_SLOT, 0));
    char path[300];
    std::string native;
    if (make_slot_path(SEAM_SLOT, 0, path, sizeof path) && resolve_game_path(path, &native))
        seen.slot = read_test_file(native);
    EXPECT_EQ(stop_game(), 0);
    return seen;
}

void expect_same_frames(const SeenFrames &stepped, const SeenFrames &straight, int (*pixel_ignored)(size_t))
{
    for (auto &[at, frame] : stepped) {
        auto same_time = straight.find(at);
        ASSERT_NE(same_time, straight.end()) << "the straight play shows game time " << at;
        const std::vector<uint32_t> &want = same_time->second;
        ASSERT_EQ(frame.size(), want.size());
        // The box starts inside out, so right stays -1 until a pixel differs.
        int left = 800, top = 600, right = -1, bottom = -1;
        for (size_t i = 0; i < frame.size(); i++)
            if ((frame[i] ^ want[i]) & 0xFFFFFF && !(pixel_ignored && pixel_ignored(i))) {
                int x = (int)(i % 800), y = (int)(i / 800);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (right >= 0) {
            ADD_FAILURE() << "the frame " << (at - stepped.begin()->first) / SEAM_PASS_MS
                          << " passes after the step differs in (" << left << ", " << top << ")-(" << right << ", "
                          << bottom << ")";
            // One differing frame is enough; the ones after it would mostly repeat the message.
            break;
        }
    }
}

void expect_same_play(const Seen &stepped, const Seen &straight, int (*pixel_ignored)(size_t),
                      int (*slot_byte_ignored)(size_t))
{
    expect_same_frames(stepped.frames, straight.frames, pixel_ignored);
    // Without this, two plays that both saved nothing would pass as equal.
    EXPECT_FALSE(straight.slot.empty()) << "a slot is saved";
    ASSERT_EQ(stepped.slot.size(), straight.slot.size());
    for (size_t i = 0; i < stepped.slot.size(); i++)
        if (stepped.slot[i] != straight.slot[i] && !(slot_byte_ignored && slot_byte_ignored(i))) {
            ADD_FAILURE() << "the slot saved afterwards differs first at byte " << i;
            break;
        }
    size_t count = stepped.sound.frames();
    // Guards against two silent plays, which would agree in every tone below.
    EXPECT_GT(tone_amplitude(straight.sound, 0, 0, count, EFFECT_SCENE_MUSIC_HZ), 0.05) << "the scene's music";
    for (double hz : {(double)EFFECT_SCENE_MUSIC_HZ, (double)EFFECT_SCENE_SE_HZ, (double)EFFECT_SCENE_VOICE_HZ}) {
        double want = tone_amplitude(straight.sound, 0, 0, count, hz);
        // A tenth of the wanted amplitude plus 0.01 may differ: 0.2 allows 0.03, and a tone that
        // is absent still allows 0.01.
        EXPECT_NEAR(tone_amplitude(stepped.sound, 0, 0, count, hz), want, 0.1 * want + 0.01) << hz << " Hz";
    }
}
