// The demo game's music in the real program, heard through SDL's disk audio
// driver: the title theme sounds from the start, and the first scene's tune
// takes over from it. The loudest of the tunes' notes tells which one plays.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/sound_system.h"
#include "platform/registry.h"
#include "script/script_file.h"
#include "shell/config.h"
#include "tests/support/audio_capture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

// The notes of the two tunes (demo/sounds.txt), in Hz.
const std::vector<double> TITLE_NOTES = {523.25, 587.33, 659.26, 783.99, 880.00, 1046.50};
const std::vector<double> LAKE_NOTES = {329.63, 349.23, 392.00, 440.00, 493.88, 523.25, 587.33, 659.26};

// The loudest note of either tune in the last 400 ms of the output, by 100
// ms windows (a note lasts half a second at least, so some window lies
// inside one); its amplitude goes to *amplitude.
double loudest_note(const Capture &capture, double *amplitude)
{
    std::vector<double> notes = TITLE_NOTES;
    notes.insert(notes.end(), LAKE_NOTES.begin(), LAKE_NOTES.end());
    double best_hz = 0;
    *amplitude = 0;
    for (int w = 0; w < 4; w++) {
        size_t from = capture.frames() - frames_of_ms(400) + (size_t)w * frames_of_ms(100);
        for (double hz : notes) {
            double a = tone_amplitude(capture, 0, from, frames_of_ms(100), hz);
            if (a > *amplitude) {
                *amplitude = a;
                best_hz = hz;
            }
        }
    }
    return best_hz;
}

bool among(const std::vector<double> &notes, double hz)
{
    for (double n : notes)
        if (n == hz)
            return true;
    return false;
}

class DemoSound : public testing::Test {
protected:
    void SetUp() override
    {
        install_test_game(SORVANE_BINARY_DIR "/game");
        // Every volume full (indices 13..26: voices, music, effects, movies).
        RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
        uint8_t volumes[14 * 4] = {};
        for (int i = 0; i < 14; i++)
            memcpy(volumes + 4 * i, "\xE8\x03\0\0", 4); // 1000, little-endian
        write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
        close_registry_key(key);
        disk_file = make_test_folder("disk") + "/out.raw";
        use_disk_audio(disk_file);
    }
    void TearDown() override
    {
        if (game_running())
            stop_game();
    }
    // Lets real time pass until ms more of the output are written.
    Capture listen(double ms)
    {
        play_until_written(disk_file, read_disk_audio(disk_file).frames() + frames_of_ms(ms));
        return read_disk_audio(disk_file);
    }
    std::string disk_file;
};

TEST_F(DemoSound, TheTitleThemePlaysFromTheStartAndTheLakesTuneTakesOver)
{
    ASSERT_TRUE(start_game());
    ASSERT_NE(sound_system, nullptr);
    Capture capture = listen(800);
    EXPECT_STREQ(bgm_state.name, "title.ogg");
    ASSERT_GE(capture.frames(), frames_of_ms(800));
    size_t last = capture.frames() - frames_of_ms(400);
    EXPECT_GT(rms(capture, 0, last, frames_of_ms(400)), 2000.0) << "the title is not silent";
    double amplitude;
    double note = loudest_note(capture, &amplitude);
    EXPECT_GT(amplitude, 0.3);
    EXPECT_TRUE(among(TITLE_NOTES, note)) << note << " Hz";

    // Through the title's two messages into the first scene; its tune
    // fades in over two seconds while the title's fades out.
    for (int frame = 0; frame < 1200 && strcmp(script_file.name, "SCENE1") != 0; frame++) {
        if (frame % 8 == 0) {
            press_key(SDL_SCANCODE_RETURN);
            run_game_frames(1);
            release_key(SDL_SCANCODE_RETURN);
        }
        run_game_frames(1);
    }
    ASSERT_STREQ(script_file.name, "SCENE1");
    EXPECT_STREQ(bgm_state.name, "lake.ogg");
    run_game_frames(160);
    capture = listen(500);
    EXPECT_GT(rms(capture, 0, capture.frames() - frames_of_ms(400), frames_of_ms(400)), 2000.0);
    note = loudest_note(capture, &amplitude);
    EXPECT_GT(amplitude, 0.3);
    EXPECT_TRUE(among(LAKE_NOTES, note)) << note << " Hz";
}

} // namespace
