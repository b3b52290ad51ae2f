// The tone encoder's note names and fades, read back through a plain decode,
// and the arguments it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/sound_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The decode of oggtone's file for args (stereo at 44.1 kHz, as by default).
Capture encode_and_decode(const std::string &name, const std::vector<std::string> &args)
{
    std::string path = make_test_folder("tones") + "/" + name + ".ogg";
    make_tone_file(path, args);
    Capture capture;
    capture.samples = decode_tone_file(path);
    return capture;
}

TEST(ToneTool, NoteNamesSoundAtTheirEqualTemperedPitch)
{
    // A4 is 440 Hz; the octaves are exact, so they make the same file.
    std::string folder = make_test_folder("notes");
    make_tone_file(folder + "/a4.ogg", {"A4:0.3", "A3:0.3", "A0:0.3"});
    make_tone_file(folder + "/hz.ogg", {"440:0.3", "220:0.3", "27.5:0.3"});
    EXPECT_EQ(read_test_file(folder + "/a4.ogg"), read_test_file(folder + "/hz.ogg"));

    const struct {
        const char *note;
        double hz;
    } notes[] = {{"C4", 261.63}, {"C#5", 554.37}, {"Db5", 554.37}, {"Bb3", 233.08}, {"E6", 1318.51}, {"B8", 7902.13}};
    for (const auto &n : notes) {
        Capture capture = encode_and_decode("note", {std::string(n.note) + ":0.3"});
        EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(50), frames_of_ms(200), n.hz), 0.45) << n.note;
        EXPECT_LT(tone_amplitude(capture, 0, frames_of_ms(50), frames_of_ms(200), n.hz * 1.06), 0.05) << n.note;
    }
}

TEST(ToneTool, AFadeRisesAndFallsAtTheEdgesOfEveryTone)
{
    // Two tones of 500 ms in a row: with a 50 ms fade each begins and ends
    // in silence; without one the sound runs on across their border.
    const double full = 0.5 * 32768 / 1.41421356;
    for (int fade : {0, 50}) {
        std::vector<std::string> args = {"A4:0.5", "E5:0.5"};
        if (fade)
            args.insert(args.begin(), {"--fade", std::to_string(fade)});
        Capture capture = encode_and_decode("fade" + std::to_string(fade), args);
        ASSERT_EQ(capture.frames(), frames_of_ms(1000)) << fade;
        double border = rms(capture, 0, frames_of_ms(497), frames_of_ms(6));
        double start = rms(capture, 0, 0, frames_of_ms(3));
        EXPECT_NEAR(rms(capture, 0, frames_of_ms(200), frames_of_ms(100)), full, full * 0.05) << fade;
        EXPECT_NEAR(rms(capture, 0, frames_of_ms(700), frames_of_ms(100)), full, full * 0.05) << fade;
        if (fade) {
            EXPECT_LT(border, full * 0.1);
            EXPECT_LT(start, full * 0.1);
            // Halfway up the rise, half the level.
            EXPECT_NEAR(rms(capture, 0, frames_of_ms(520), frames_of_ms(10)), full * 0.5, full * 0.15);
        } else {
            EXPECT_GT(border, full * 0.8);
            EXPECT_GT(start, full * 0.5);
        }
    }
}

TEST(ToneTool, RefusesUnknownNotesAndFades)
{
    std::string out = make_test_folder("refused") + "/x.ogg";
    const std::vector<std::vector<std::string>> refused = {
        {"H4:1"}, {"C9:1"}, {"A#:1"}, {"A4x:1"}, {"a4:1"}, {"--fade", "-1", "A4:1"}, {"--fade", "20000", "A4:1"},
        {"--fade", "5ms", "A4:1"}, {"A4:1", "--fade"},
    };
    for (const auto &args : refused) {
        std::vector<std::string> argv = {"oggtone", out};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string err;
        EXPECT_EQ(run_command(argv, nullptr, &err), 1) << args[0];
        EXPECT_NE(err.find("oggtone: "), std::string::npos) << args[0];
    }
}

} // namespace
