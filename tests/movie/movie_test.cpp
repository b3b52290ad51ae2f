// Movie playback over a device without presentation and a sound system in
// capture mode, on the virtual clock: the frame pulled each pass, copy and
// stretch, the end of each mode, pause and resume, stop and reopen, the
// sound at the movie volume, and movies that cannot be played.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "scene/layer_motion.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/movie/movie_fixture.h"
#include "tests/support/test_support.h"
#include "text/message_window.h"

namespace {

const Rect FULL = {0, 0, 800, 600};

class MovieTest : public testing::Test {
protected:
    std::string install;

    void SetUp() override
    {
        install = make_test_folder("install");
        memset(&config_values, 0, sizeof config_values);
        snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", install.c_str());
        config_values.values[CONFIG_MOVIE_VOLUME] = 1000;
        enable_virtual_clock(1, 5000);
        begin_audio_capture();
        ASSERT_TRUE(create_sound_system(nullptr, 0));
        force_screen_format(&FORMAT_XRGB8888);
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        ASSERT_EQ(create_plane(PLANE_COMPOSITION, 800, 600), 1);
        movie_mode = MOVIE_MODE_NONE;
        movie_time = 0;
    }

    void TearDown() override
    {
        close_movie();
        movie_mode = MOVIE_MODE_NONE;
        release_device();
        free_sound_system();
        end_audio_capture();
        enable_virtual_clock(0, 0);
    }

    std::string movie(const std::string &name, const std::vector<std::string> &args)
    {
        make_movie(install + "/" + name, args);
        return install + "\\" + name;
    }

    // Opens and starts the movie in mode.
    void play(const std::string &path, int mode)
    {
        ASSERT_EQ(open_movie(path.c_str(), 0), 1);
        ASSERT_EQ(start_movie(), 1);
        movie_mode = mode;
    }

    static uint32_t pixel(int plane, int x, int y) { return read_surface_pixel(plane_surface(plane), x, y) & 0xFFFFFF; }
    static int frame_in(int plane, int x = 400, int y = 300) { return movie_frame_of(pixel(plane, x, y)); }

    // Moves the clock by ms and pulls a frame into plane 1, mixing the
    // sound of those ms into heard (when given).
    int pass(uint32_t ms, std::vector<int16_t> *heard = nullptr, int no_rewind = 0, int plane = PLANE_COMPOSITION)
    {
        advance_virtual_clock(ms);
        int ended = update_movie_frame(plane, &FULL, no_rewind);
        if (heard) {
            uint32_t frames = ms * 441 / 10;
            std::vector<int16_t> out((size_t)frames * 2);
            mix_captured_audio(sound_system->manager->device, out.data(), frames);
            heard->insert(heard->end(), out.begin(), out.end());
        }
        return ended;
    }
};

TEST_F(MovieTest, FramesFollowTheClockAndAFullScreenMovieClosesAtItsEnd)
{
    play(movie("op.mpg", {"--size", "800x600", "--frames", "10", "--silent"}), MOVIE_MODE_FULL_SCREEN);
    EXPECT_EQ(pass(0), 0);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 0);
    uint32_t t = 0;
    int ended = 0;
    while (!ended && t < 1000) {
        t += 15;
        ended = pass(15);
        if (!ended) {
            EXPECT_EQ(frame_in(PLANE_COMPOSITION), (int)(t / 40)) << t << " ms";
            EXPECT_EQ(frame_in(PLANE_COMPOSITION, 0, 0), (int)(t / 40)) << t << " ms";
        }
    }
    EXPECT_EQ(t, 405u); // the first pass at or past the end of frame 9 (400 ms)
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_EQ(movie_time, 405 * MOVIE_TIME_UNITS_PER_MS);
    EXPECT_EQ(pass(15), 0); // nothing more without a stream
}

// Under a full-screen movie a transition and a motion that stand still keep
// nothing waiting: the windows are drawn as on any frame, so the window's
// fade-out over a long pass goes on by the capped frames (8 of 13).
TEST_F(MovieTest, AFullScreenMovieDrawsTheWindowsAsWhenNothingMoves)
{
    play(movie("op.mpg", {"--size", "800x600", "--frames", "50", "--silent"}), MOVIE_MODE_FULL_SCREEN);
    reset_transition_state();
    reset_layer_motions();
    message_window_state = MessageWindowState{};
    ASSERT_EQ(create_message_window_buffers(), 1);
    for (int held = 0; held < 3; held++) {
        transition_state.active = held == 0;
        layer_move_timer.running = held == 1;
        layer_zoom_timer.running = held == 2;
        message_window_state.fading = 1;
        message_window_state.fade_in = 0;
        message_window_state.fade_step = 1;
        advance_virtual_clock(200);
        compose_frame(200, get_clock_ms(), 0);
        EXPECT_EQ(message_window_state.fading, 1) << held;
        EXPECT_EQ(message_window_state.fade_step, 1 + 8) << held;
        EXPECT_GE(frame_in(PLANE_COMPOSITION), 0) << "the movie's frame";
    }
    reset_transition_state();
    reset_layer_motions();
    message_window_state = MessageWindowState{};
    free_message_window_buffers();
}

// The bars tell where each part of the frame lands: copied 1 : 1 into a
// rectangle of its size at its corner, stretched to any other, and moved
// one column on by the next frame.
TEST_F(MovieTest, TheSameSizeIsCopiedAndAnyOtherStretched)
{
    play(movie("small.mpg", {"--size", "400x300", "--frames", "3", "--silent", "--pattern", "bars"}),
         MOVIE_MODE_FULL_SCREEN);
    EXPECT_EQ(movie_sample_rect.right, 400);
    EXPECT_EQ(movie_sample_rect.bottom, 300);
    // Every cell of a frame drawn w x h at the corner shows frame k.
    auto expect_cells = [](int w, int h, int k) {
        for (int c = 0; c < 8; c++)
            for (int r = 0; r < 2; r++)
                EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, (2 * c + 1) * w / 16, (2 * r + 1) * h / 4), c, r),
                          k)
                    << w << " x " << h << ", cell " << c << ", " << r;
    };
    fill_plane(PLANE_COMPOSITION, 0x00FFFFFF);
    const Rect quarter = {0, 0, 400, 300};
    ASSERT_EQ(update_movie_frame(PLANE_COMPOSITION, &quarter, 0), 0);
    expect_cells(400, 300, 0);
    // Column edges every 50 pixels; nothing beyond the rectangle.
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 45, 10), 0, 0), 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 55, 10), 1, 0), 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 10, 290), 0, 1), 0);
    EXPECT_EQ(pixel(PLANE_COMPOSITION, 400, 300), 0xFFFFFFu);
    EXPECT_EQ(pixel(PLANE_COMPOSITION, 799, 599), 0xFFFFFFu);
    // Stretched twice: edges every 100 pixels, the bottom row from y 300.
    ASSERT_EQ(update_movie_frame(PLANE_COMPOSITION, &FULL, 0), 0);
    expect_cells(800, 600, 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 90, 10), 0, 0), 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 110, 10), 1, 0), 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 10, 290), 0, 0), 0);
    EXPECT_EQ(movie_bars_frame_of(pixel(PLANE_COMPOSITION, 10, 310), 0, 1), 0);
    // 40 ms on, the next frame: every bar one column to the right.
    advance_virtual_clock(40);
    ASSERT_EQ(update_movie_frame(PLANE_COMPOSITION, &FULL, 0), 0);
    expect_cells(800, 600, 1);
    // Without a plane or a rectangle nothing is drawn.
    EXPECT_EQ(update_movie_frame(77, &FULL, 0), 0);
    EXPECT_EQ(update_movie_frame(PLANE_COMPOSITION, nullptr, 0), 0);
}

TEST_F(MovieTest, ABackgroundMovieLoopsAndWithNoRewindKeepsItsLastFrame)
{
    std::string path = movie("bg.mpg", {"--size", "800x600", "--frames", "5", "--silent"});
    for (int no_rewind : {0, 1}) {
        ASSERT_EQ(create_plane(PLANE_LAYER_BASE, 800, 600), 1);
        play(path, MOVIE_MODE_BACKGROUND);
        pass(0, nullptr, no_rewind, PLANE_LAYER_BASE);
        int ends = 0;
        std::vector<int> shown;
        for (int i = 0; i < 40; i++) { // 600 ms: three times the movie
            ends += pass(15, nullptr, no_rewind, PLANE_LAYER_BASE);
            shown.push_back(frame_in(PLANE_LAYER_BASE));
        }
        EXPECT_EQ(movie_stream_open(), 1) << no_rewind;
        if (no_rewind) {
            EXPECT_GT(ends, 20);
            EXPECT_EQ(shown.back(), 4);
            EXPECT_EQ(shown[20], 4);
        } else {
            // The end at 210 ms starts the movie again from that pass on.
            EXPECT_EQ(ends, 2);
            EXPECT_EQ(shown[13], 4);
            EXPECT_EQ(shown[14], 0);
            EXPECT_EQ(shown[20], 2); // 105 ms into the second round
        }
        close_movie();
    }
}

TEST_F(MovieTest, PauseAndResumeGoOnWhereTheMovieStopped)
{
    play(movie("op.mpg", {"--size", "800x600", "--frames", "10", "--silent"}), MOVIE_MODE_FULL_SCREEN);
    pass(0);
    for (int i = 0; i < 9; i++)
        pass(15); // 135 ms
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 3);
    pause_movie();
    EXPECT_EQ(movie_time, 135 * MOVIE_TIME_UNITS_PER_MS);
    for (int i = 0; i < 60; i++)
        EXPECT_EQ(pass(15), 0);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 3);
    resume_movie();
    pass(10);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 3);
    pass(30); // 175 ms
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 4);
    EXPECT_EQ(get_movie_stream_time(), 175 * MOVIE_TIME_UNITS_PER_MS);
}

TEST_F(MovieTest, AStoppedMovieReopensAtItsTimeAndAFailedReopenEndsIt)
{
    std::string path = movie("op.mpg", {"--size", "800x600", "--frames", "12", "--gop", "4", "--silent"});
    play(path, MOVIE_MODE_BACKGROUND);
    for (int i = 0; i < 14; i++)
        pass(15); // 210 ms
    stop_movie();
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_EQ(movie_time, 210 * MOVIE_TIME_UNITS_PER_MS);
    advance_virtual_clock(5000);
    reopen_movie();
    ASSERT_EQ(movie_stream_open(), 1);
    pass(0);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 5);
    pass(40);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 6);
    reopen_movie(); // a stream is open: nothing changes
    pass(0);
    EXPECT_EQ(frame_in(PLANE_COMPOSITION), 6);

    stop_movie();
    remove((install + "/op.mpg").c_str());
    reopen_movie();
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
}

TEST_F(MovieTest, TheSoundPlaysAtTheMovieVolumeAndNotWhenMuted)
{
    std::string path = movie("tone.mpg", {"--size", "64x48", "--frames", "25", "--tone", "1000"});
    struct Case {
        const char *name;
        int volume, mute;
        double rms;
    };
    const Case cases[] = {
        {"full volume", 1000, 0, 16000 / 1.414},
        {"volume 500 (-6 dB)", 500, 0, 8000 / 1.414},
        {"volume 0", 0, 0, 0},
        {"muted", 1000, 1, 0},
    };
    for (const Case &c : cases) {
        config_values.values[CONFIG_MOVIE_VOLUME] = c.volume;
        config_values.values[CONFIG_MOVIE_MUTE] = c.mute;
        play(path, MOVIE_MODE_FULL_SCREEN);
        std::vector<int16_t> heard;
        pass(0, &heard);
        for (int i = 0; i < 40; i++) // 600 ms
            pass(15, &heard);
        // 200 ms to 500 ms of the movie.
        const int16_t *middle = heard.data() + 2 * 44100 / 5;
        EXPECT_NEAR(left_rms(middle, 44100 * 3 / 10), c.rms, 400) << c.name;
        if (c.rms > 0) {
            EXPECT_NEAR(left_crossings_per_second(middle, 44100 * 3 / 10, 44100), 2000, 60) << c.name;
        }
        // A paused movie is silent.
        pause_movie();
        heard.clear();
        for (int i = 0; i < 10; i++)
            pass(15, &heard);
        EXPECT_EQ(left_rms(heard.data() + 2 * 100, 1000), 0) << c.name;
        close_movie();
    }
}

TEST_F(MovieTest, MoviesThatCannotPlayFailToOpenOrToStart)
{
    write_test_file(install + "/note.mpg", "not a movie\n");
    make_test_folder("install/folder.mpg");
    for (const char *name : {"missing.mpg", "note.mpg", "folder.mpg"}) {
        std::string path = install + "\\" + name;
        EXPECT_EQ(open_movie(path.c_str(), 0), 0) << name;
        EXPECT_EQ(movie_stream_open(), 0) << name;
    }
    EXPECT_EQ(open_movie(nullptr, 0), 0);
    EXPECT_EQ(start_movie(), 0);
    EXPECT_EQ(update_movie_frame(PLANE_COMPOSITION, &FULL, 0), 0);
    // A frame wider than a sample may be opens but cannot start.
    std::string wide = movie("wide.avi", {"--container", "avi", "--codec", "mpeg4", "--size", "4112x16",
                                          "--frames", "2", "--silent"});
    EXPECT_EQ(open_movie(wide.c_str(), 0), 1);
    EXPECT_EQ(start_movie(), 0);
    close_movie();
    // The name found without regard to case.
    std::string path = movie("Op.MPG", {"--size", "32x32", "--frames", "2", "--silent"});
    EXPECT_EQ(open_movie((install + "\\OP.mpg").c_str(), 0), 1);
}

} // namespace
