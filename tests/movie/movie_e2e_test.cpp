// End to end: scripts play movies in the real program, headless on the
// virtual clock with injected input. The presented frames, the mixed sound,
// the script's progress and the message boxes are checked: a full-screen
// movie the player cannot skip, one skipped by each of the skip inputs, a
// background movie and its stop, missing and unplayable files, refused mode
// operands, names too long for the slot record, a pause while the window is
// inactive, the full-screen toggle in the middle of a movie, the game clock's
// pause, and a background movie saved and loaded again.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "screens/clock_pause.h"
#include "screens/save_files.h"
#include "shell/program.h"
#include "tests/movie/movie_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

enum { DONE_VAR = 100 };

// A game whose start script runs the lines given, then sets variable 100 and idles.
std::string movie_game(const std::string &lines)
{
    // A game stopped in the middle of a movie leaves its mode behind; the
    // program would have ended there.
    movie_mode = MOVIE_MODE_NONE;
    movie_request_mode = 0;
    std::string game = make_test_game("game", lines + "    var 1 100 0 1\n"
                                                      "idle:\n"
                                                      "    yield\n"
                                                      "    jump idle\n");
    install_test_game(game);
    return game;
}

// The movie frame in the middle of the last presented frame, or -1.
int presented_frame()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!read_game_frame(&pixels, &w, &h))
        return -1;
    return movie_frame_of(pixels[(size_t)(h / 2) * w + w / 2] & 0xFFFFFF);
}

int plane_frame(int plane)
{
    return movie_frame_of(read_surface_pixel(plane_surface(plane), 400, 300) & 0xFFFFFF);
}

// The mixed sound of one 15 ms pass (capture mode).
void mix_pass(std::vector<int16_t> *heard)
{
    std::vector<int16_t> out(2 * 662);
    mix_captured_audio(sound_system->manager->device, out.data(), 662);
    heard->insert(heard->end(), out.begin(), out.end());
}

TEST(MovieEndToEnd, AFullScreenMovieIgnoresThePlayerAndTheScriptGoesOnAtItsEnd)
{
    std::string game = movie_game("    movie 0 \"op.mpg\"\n");
    make_movie(game + "/OP.MPG", {"--size", "800x600", "--frames", "10", "--tone", "1000"});
    begin_audio_capture();
    ASSERT_TRUE(start_game({}, 1000));
    config_values.values[CONFIG_MOVIE_VOLUME] = 1000; // the installer stores no volumes
    std::vector<int16_t> heard;
    ASSERT_EQ(run_game_frames(1), 1);
    mix_pass(&heard);
    EXPECT_EQ(movie_mode, MOVIE_MODE_FULL_SCREEN);
    EXPECT_EQ(presented_frame(), 0);
    int passes = 1;
    while (movie_mode != MOVIE_MODE_NONE && passes < 100) {
        if (passes == 5 || passes == 12) {
            press_key(SDL_SCANCODE_RETURN);
            press_mouse_button(SDL_BUTTON_LEFT, 400, 300);
        }
        if (passes == 6 || passes == 13) {
            release_key(SDL_SCANCODE_RETURN);
            release_mouse_button(SDL_BUTTON_LEFT, 400, 300);
        }
        run_game_frames(1);
        mix_pass(&heard);
        if (movie_mode != MOVIE_MODE_NONE) {
            // Composed at 15 ms a pass; the last frame stays until the sound ends too.
            int due = passes * 15 / 40;
            EXPECT_EQ(presented_frame(), due < 9 ? due : 9) << "pass " << passes;
            EXPECT_EQ(script_vars[DONE_VAR], 0);
        }
        passes++;
    }
    // The picture ends at 400 ms, its sound a few ms later.
    EXPECT_GE(passes, 28);
    EXPECT_LE(passes, 30);
    EXPECT_EQ(movie_stream_open(), 0);
    run_game_frames(1);
    EXPECT_EQ(script_vars[DONE_VAR], 1);
    // The tone was heard while the movie played (100 ms to 350 ms).
    EXPECT_GT(left_rms(heard.data() + 2 * 4410, 11025), 10000);
    EXPECT_NEAR(left_crossings_per_second(heard.data() + 2 * 4410, 11025, 44100), 2000, 80);
    stop_game();
    end_audio_capture();
}

// Each case starts the program afresh in its own test process.
struct SkipCase {
    const char *name;
    int key; // a scancode, or 0 for the left button
};

void PrintTo(const SkipCase &c, std::ostream *os)
{
    *os << c.name;
}

class MovieSkip : public testing::TestWithParam<SkipCase> {};

TEST_P(MovieSkip, ASkippableMovieEndsOnTheSkipInputAndKeepsItsLastFrame)
{
    const SkipCase &c = GetParam();
    std::string game = movie_game("    movie 1 \"op.mpg\"\n");
    make_movie(game + "/op.mpg", {"--size", "800x600", "--frames", "25", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(8); // composed at 105 ms: frame 2
    ASSERT_EQ(movie_mode, MOVIE_MODE_SKIPPABLE);
    EXPECT_EQ(movie_request_mode, 1);
    EXPECT_EQ(presented_frame(), 2);
    if (c.key)
        press_key(c.key);
    else
        press_mouse_button(SDL_BUTTON_LEFT, 400, 300);
    run_game_frames(2); // the input arrives with the first pass's messages
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(movie_request_mode, 0);
    EXPECT_EQ(movie_stream_open(), 0);
    run_game_frames(1);
    EXPECT_EQ(script_vars[DONE_VAR], 1);
    // The frame pulled at the skip (135 ms) stays on screen.
    EXPECT_EQ(presented_frame(), 3);
    stop_game();
}

INSTANTIATE_TEST_SUITE_P(MovieEndToEnd, MovieSkip,
                         testing::Values(SkipCase{"Return", SDL_SCANCODE_RETURN},
                                         SkipCase{"LeftCtrl", SDL_SCANCODE_LCTRL},
                                         SkipCase{"RightCtrl", SDL_SCANCODE_RCTRL}, SkipCase{"Click", 0}),
                         [](const testing::TestParamInfo<SkipCase> &info) { return std::string(info.param.name); });

TEST(MovieEndToEnd, ABackgroundMovieLetsTheScriptGoOnLoopsAndStops)
{
    std::string game = movie_game("    bg_zoom_target 600 200\n"
                                  "    movie 2 \"bg.mpg\"\n"
                                  "    var 1 101 0 1\n"
                                  "    wait_ms 600\n"
                                  "    movie_stop\n");
    make_movie(game + "/bg.mpg", {"--size", "800x600", "--frames", "5", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
    EXPECT_EQ(script_vars[101], 1); // in the same pass
    EXPECT_EQ(layers[0].visible, 1);
    // The background is shown 1 : 1, both its zoom centres in the middle.
    EXPECT_EQ(layers[0].transformed, 0);
    EXPECT_EQ(layers[0].zoom_x, 1.0);
    for (int i : {1, 2}) {
        EXPECT_EQ(transform_centres[i].x, 400) << i;
        EXPECT_EQ(transform_centres[i].y, 300) << i;
    }
    std::vector<int> shown;
    for (int i = 0; i < 30; i++) {
        run_game_frames(1);
        shown.push_back(presented_frame());
    }
    // 15 ms a pass: round one ends at 210 ms and round two shows frame 0 again.
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown[4], 1);
    EXPECT_EQ(shown[12], 4);
    EXPECT_EQ(shown[14], 0);
    EXPECT_EQ(shown[20], 2);
    // The wait ends after 600 ms and the stop hides the background.
    run_game_frames(20);
    EXPECT_EQ(script_vars[DONE_VAR], 1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_EQ(layers[0].visible, 0);
    stop_game();
}

// An inset movie plays in the panel at variables 970 and 971, 1 : 1: the
// bars of each frame stand at their columns from that corner and move one
// column on every 40 ms.
TEST(MovieEndToEnd, AnInsetMoviePlaysAtItsCornerFrameByFrame)
{
    std::string game = movie_game("    var 1 970 0 200\n"
                                  "    var 1 971 0 100\n"
                                  "    movie 3 \"in.mpg\"\n");
    make_movie(game + "/in.mpg", {"--size", "160x120", "--frames", "8", "--silent", "--pattern", "bars"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(1);
    ASSERT_EQ(movie_mode, MOVIE_MODE_INSET);
    // The frame of the cell of column c and row r, as presented.
    std::vector<uint32_t> pixels;
    auto cell_frame = [&](int c, int r) {
        return movie_bars_frame_of(pixels[(size_t)(100 + 30 + 60 * r) * 800 + 200 + 10 + 20 * c] & 0xFFFFFF, c, r);
    };
    int w = 0, h = 0;
    for (int pass = 1; pass <= 6; pass++) {
        run_game_frames(1);
        ASSERT_EQ(read_game_frame(&pixels, &w, &h), 1);
        int due = (pass * 15) / 40; // the clock moved 15 ms a pass since the start
        for (int c = 0; c < 8; c++)
            for (int r = 0; r < 2; r++)
                EXPECT_EQ(cell_frame(c, r), due) << "pass " << pass << " cell " << c << ", " << r;
    }
    // Nothing of the movie left of or above its corner, nor past its size.
    for (Point p : {Point{199, 110}, Point{210, 99}, Point{360, 110}, Point{210, 220}})
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(movie_bars_frame_of(pixels[(size_t)p.y * 800 + p.x] & 0xFFFFFF, c, 0), -1) << p.x << ", " << p.y;
    stop_game();
}

struct FailureCase {
    const char *name;
    const char *script_name;
    std::vector<std::string> movie_args; // made as op.mpg in the game folder
    const char *box;                     // %s: the game folder
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class MovieFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(MovieFailure, TheBoxIsShownAndTheScriptGoesOn)
{
    const FailureCase &c = GetParam();
    // The names are the engine's to refuse, not the assembler's.
    std::string game = movie_game(std::string("    .unchecked movie 0 \"") + c.script_name + "\"\n");
    make_movie(game + "/op.mpg", c.movie_args);
    begin_message_box_capture();
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(2);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_EQ(script_vars[DONE_VAR], 1);
    std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    char text[1024];
    snprintf(text, sizeof text, c.box, game.c_str());
    EXPECT_EQ(boxes[0].text, std::string(text) + "\r\n");
    EXPECT_EQ(boxes[0].caption, "Script excuting error");
    EXPECT_EQ(boxes[0].type, (unsigned)(BOX_OK | BOX_ICON_ERROR));
    EXPECT_EQ(game_running(), 1);
    stop_game();
}

const std::vector<std::string> TINY = {"--size", "32x32", "--frames", "2", "--silent"};

INSTANTIATE_TEST_SUITE_P(
    MovieEndToEnd, MovieFailure,
    testing::Values(FailureCase{"Missing", "none.mpg", TINY, "File[%s\\none.mpg] could not be opened"},
                    FailureCase{"PathOutOfTheFolder", "../game/op.mpg", TINY,
                                "File[%s\\../game/op.mpg] could not be opened"},
                    FailureCase{"FramesTooWide", "op.mpg",
                                {"--container", "avi", "--codec", "mpeg4", "--size", "4112x16", "--frames", "2",
                                 "--silent"},
                                "Playing movie file has failed"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// Operands beyond the four modes are refused without a box: nothing plays and
// the script goes on at once.
TEST(MovieEndToEnd, ModeOperandsBeyondTheFourAreRefused)
{
    std::string game = movie_game("    movie 4 \"op.mpg\"\n"
                                  "    movie -1 \"op.mpg\"\n"
                                  "    movie 127 \"op.mpg\"\n");
    make_movie(game + "/op.mpg", TINY);
    begin_message_box_capture();
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(1);
    EXPECT_EQ(script_vars[DONE_VAR], 1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(movie_request_mode, 0);
    EXPECT_EQ(movie_stream_open(), 0);
    EXPECT_TRUE(take_captured_message_boxes().empty());
    stop_game();
}

// Slot files keep a scene movie's name in 13 bytes: a name of 13 bytes or
// more plays but is not kept (cut short it would name another file).
struct NameCase {
    const char *name;
    int mode;         // the operand: 2 background, 3 inset panel
    const char *kept; // in the slot record's name
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class MovieName : public testing::TestWithParam<NameCase> {};

TEST_P(MovieName, OnlyNamesThatFitTheSlotRecordAreKept)
{
    const NameCase &c = GetParam();
    std::string game = movie_game("    .unchecked movie " + std::to_string(c.mode) + " \"" + c.name + "\"\n");
    make_movie(game + "/" + c.name, TINY);
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(1);
    EXPECT_EQ(movie_mode, c.mode + 1);
    EXPECT_EQ(movie_stream_open(), 1);
    EXPECT_STREQ(scene_movie_name, c.kept);
    stop_game();
}

INSTANTIATE_TEST_SUITE_P(MovieEndToEnd, MovieName,
                         testing::Values(NameCase{"bg_45678.mpg", 2, "bg_45678.mpg"},
                                         NameCase{"bg_456789.mpg", 2, ""}, NameCase{"in_45678.mpg", 3, "in_45678.mpg"},
                                         NameCase{"in_456789.mpg", 3, ""}),
                         [](const testing::TestParamInfo<NameCase> &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(MovieEndToEnd, AnInactiveWindowPausesTheMovieAndActivationResumesIt)
{
    std::string game = movie_game("    movie 0 \"op.mpg\"\n");
    make_movie(game + "/op.mpg", {"--size", "800x600", "--frames", "25", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(6); // the movie started in the first pass; 90 ms later
    EXPECT_EQ(get_movie_stream_time(), 90 * MOVIE_TIME_UNITS_PER_MS);
    set_window_focus(0);
    run_game_frames(1); // the deactivation arrives before this pass sleeps
    int64_t paused = get_movie_stream_time();
    EXPECT_EQ(paused, 90 * MOVIE_TIME_UNITS_PER_MS);
    run_game_frames(40);
    EXPECT_EQ(get_movie_stream_time(), paused);
    EXPECT_EQ(movie_mode, MOVIE_MODE_FULL_SCREEN);
    set_window_focus(1);
    run_game_frames(5); // the activation comes before the first pass sleeps
    EXPECT_EQ(get_movie_stream_time(), paused + 75 * MOVIE_TIME_UNITS_PER_MS);
    EXPECT_EQ(presented_frame(), 150 / 40); // composed 15 ms before
    stop_game();
}

TEST(MovieEndToEnd, TheFullScreenToggleReopensTheMovieAtItsTime)
{
    std::string game = movie_game("    movie 2 \"bg.mpg\"\n");
    make_movie(game + "/bg.mpg", {"--size", "800x600", "--frames", "25", "--gop", "5", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(10);
    press_key(SDL_SCANCODE_F5);
    run_game_frames(1); // toggled at 150 ms, before the pass sleeps
    EXPECT_EQ(full_screen, 1);
    ASSERT_EQ(movie_stream_open(), 1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
    EXPECT_EQ(get_movie_stream_time(), 165 * MOVIE_TIME_UNITS_PER_MS);
    run_game_frames(4); // composed at 165, 180, 195 and 210 ms
    EXPECT_EQ(plane_frame(PLANE_LAYER_BASE), 5);
    EXPECT_EQ(plane_frame(PLANE_COMPOSITION), 5);
    post_window_message(WINDOW_MESSAGE_COMMAND, COMMAND_TOGGLE_FULL_SCREEN);
    run_game_frames(4); // 270 ms
    EXPECT_EQ(full_screen, 0);
    EXPECT_EQ(presented_frame(), 6);
    stop_game();
}

TEST(MovieEndToEnd, TheGameClockPauseHoldsABackgroundMovie)
{
    std::string game = movie_game("    movie 2 \"bg.mpg\"\n");
    make_movie(game + "/bg.mpg", {"--size", "800x600", "--frames", "25", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(5);
    pause_game_clock(); // as a menu opens
    int64_t held = get_movie_stream_time();
    EXPECT_EQ(held, 75 * MOVIE_TIME_UNITS_PER_MS);
    run_game_frames(20);
    EXPECT_EQ(get_movie_stream_time(), held);
    EXPECT_EQ(plane_frame(PLANE_LAYER_BASE), 1);
    resume_game_clock(0);
    run_game_frames(4);
    EXPECT_EQ(get_movie_stream_time(), held + 60 * MOVIE_TIME_UNITS_PER_MS);
    EXPECT_EQ(plane_frame(PLANE_LAYER_BASE), 3); // composed at 120 ms
    stop_game();
}

// The records of a slot file: a copy with the 4 bytes at offset (from the
// records' start) replaced by value.
std::string patched_slot(const std::string &file, size_t offset, uint32_t value)
{
    size_t start = 0;
    EXPECT_EQ(slot_records_offset((const uint8_t *)file.data(), file.size(), &start), 1);
    std::string out = file;
    for (int i = 0; i < 4; i++)
        out[start + offset + i] = (char)(value >> (8 * i));
    return out;
}

TEST(MovieEndToEnd, ABackgroundMovieComesBackWithALoadAtItsSavedTime)
{
    std::string game = movie_game("    movie 2 \"bg.mpg\"\n");
    make_movie(game + "/bg.mpg", {"--size", "800x600", "--frames", "25", "--gop", "5", "--silent"});
    ASSERT_TRUE(start_game({}, 1000));
    run_game_frames(12);
    EXPECT_STREQ(scene_movie_name, "bg.mpg");
    int64_t saved = get_movie_stream_time();
    EXPECT_EQ(saved, 180 * MOVIE_TIME_UNITS_PER_MS);
    ASSERT_EQ(save_game(1, 0), 1);
    run_game_frames(30);
    // The load closes the running stream and opens the saved movie at its time.
    ASSERT_EQ(load_game(1, 0), 1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_BACKGROUND);
    ASSERT_EQ(movie_stream_open(), 1);
    EXPECT_EQ(get_movie_stream_time(), saved);
    run_game_frames(1);
    EXPECT_EQ(plane_frame(PLANE_LAYER_BASE), 4); // 180 ms

    // A slot whose movie mode is a full-screen one comes back without a
    // movie (no script waits for one); a mode no instruction sets is refused.
    char path[600];
    ASSERT_EQ(make_slot_path(1, 0, path, sizeof path), 1);
    std::string file;
    std::string native;
    ASSERT_EQ(resolve_game_path(path, &native), 1);
    file = read_test_file(native);
    const size_t MOVIE_MODE_RECORD = 2030869; // records 1..26 come before it
    write_test_file(native, patched_slot(file, MOVIE_MODE_RECORD, MOVIE_MODE_SKIPPABLE));
    ASSERT_EQ(load_game(1, 0), 1);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(movie_stream_open(), 0);
    std::string bad = patched_slot(file, MOVIE_MODE_RECORD, 5);
    EXPECT_EQ(check_slot_file((const uint8_t *)bad.data(), bad.size()), 0);
    EXPECT_EQ(check_slot_file((const uint8_t *)file.data(), file.size()), 1);
    stop_game();
}

} // namespace
