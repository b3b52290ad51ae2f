// The movie decoder over files made by moviegen: the frame due at each
// position, the end, seeking, the sound, the pixel formats, and files that
// are no movies or are cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/movie_decoder.h"
#include "tests/movie/movie_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A pixel as 0x00RRGGBB, 16-bit channels widened to 8 bits.
uint32_t surface_rgb(const Surface *s, int x, int y)
{
    uint32_t p = read_surface_pixel(s, x, y);
    if (s->format.bits_per_pixel != 16)
        return p & 0xFFFFFF;
    // A green mask of 0x07E0 means 5-6-5 bits; the other 16-bit layout counts as 5-5-5. The
    // widened channels keep zero low bits, so 5-6-5 white, 0xFFFF, comes back as 0xF8FCF8 and
    // comparisons need a wider tolerance.
    int green_bits = s->format.green_mask == 0x07E0u ? 6 : 5;
    uint32_t b = (p & 0x1F) << 3;
    uint32_t g = ((p >> 5) & ((1u << green_bits) - 1)) << (8 - green_bits);
    uint32_t r = ((p >> (5 + green_bits)) & 0x1F) << 3;
    return r << 16 | g << 8 | b;
}

// Holds one decoder and a surface of the movie's own size, and releases both at the end of the
// scope. When the file is refused both stay null, so a test must assert d before it reads or calls
// shown().
struct Decoder {
    MovieDecoder *d = nullptr;
    Surface *frame = nullptr;
    explicit Decoder(const std::string &path, int with_audio = 1, const SurfaceFormat *format = &FORMAT_XRGB8888)
    {
        // The result of fopen goes in unchecked: a file that cannot be opened arrives as null,
        // which must give a null decoder.
        d = open_movie_decoder(fopen(path.c_str(), "rb"), with_audio);
        if (d) {
            int w = 0, h = 0;
            get_movie_frame_size(d, &w, &h);
            frame = create_surface(w, h, format);
        }
    }
    ~Decoder()
    {
        close_movie_decoder(d);
        destroy_surface(frame);
    }
    // One pixel is enough because a frame is told by its colour in the middle. The numbers repeat
    // after 13 frames, so frame 13 would read as 0.
    int shown() const { return movie_frame_of(surface_rgb(frame, frame->width / 2, frame->height / 2)); }
    // Reads on from ms in 15 ms steps up to the end; the sound taken meanwhile.
    std::vector<int16_t> play_to_end(uint32_t ms)
    {
        std::vector<int16_t> pcm;
        // Each read moves the movie on and makes sound available, which is drained until nothing
        // is left before the next step. Only MOVIE_FRAME_END ends the loop.
        for (; read_movie_frame(d, ms, frame) != MOVIE_FRAME_END; ms += 15) {
            int16_t chunk[4096 * 2];
            uint32_t n;
            // n counts stereo frames, two samples each, hence room for 4096 * 2 and the copy of 2
            // * n.
            while ((n = take_movie_audio(d, chunk, 4096)) > 0)
                pcm.insert(pcm.end(), chunk, chunk + 2 * n);
        }
        return pcm;
    }
};

class MovieDecoderTest : public testing::Test {
protected:
    std::string dir = make_test_folder("decoder");
};

TEST_F(MovieDecoderTest, EachPositionShowsTheFrameDueThereUntilTheEnd)
{
    make_movie(dir + "/m.mpg", {"--size", "64x48", "--frames", "10"}); // 40 ms a frame
    Decoder m(dir + "/m.mpg", 0); // the picture alone: the sound runs a little longer
    ASSERT_NE(m.d, nullptr);
    int w = 0, h = 0;
    get_movie_frame_size(m.d, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    struct Step {
        uint32_t ms;
        MovieFrameResult result;
        int frame;
    };
    // The steps share one decoder, so their order matters: SAME means that the frame due was
    // already delivered by an earlier step. 130 / 40 is 3, hence a new frame 3; at 400 ms, 10 *
    // 40, the end comes and the surface must still hold frame 9.
    const Step steps[] = {
        {0, MOVIE_FRAME_NEW, 0},   {15, MOVIE_FRAME_SAME, 0}, {39, MOVIE_FRAME_SAME, 0},
        {40, MOVIE_FRAME_NEW, 1},  {130, MOVIE_FRAME_NEW, 3}, // frame 2 is passed over
        {399, MOVIE_FRAME_NEW, 9}, {400, MOVIE_FRAME_END, 9}, {1000, MOVIE_FRAME_END, 9},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(read_movie_frame(m.d, s.ms, m.frame), s.result) << s.ms << " ms";
        EXPECT_EQ(m.shown(), s.frame) << s.ms << " ms";
    }
}

TEST_F(MovieDecoderTest, SeekingShowsTheFrameThereAndBackAtTheStart)
{
    make_movie(dir + "/m.mpg", {"--size", "64x48", "--frames", "12", "--gop", "4"});
    Decoder m(dir + "/m.mpg", 0);
    ASSERT_NE(m.d, nullptr);
    // Read first at the end: the last frame comes, then the end.
    EXPECT_EQ(read_movie_frame(m.d, 480, m.frame), MOVIE_FRAME_NEW);
    EXPECT_EQ(m.shown(), 11);
    EXPECT_EQ(read_movie_frame(m.d, 480, m.frame), MOVIE_FRAME_END);
    // The decoder has just reported its end, so the first seek must also bring it back to life.
    // The places go back, to the start, forward and back again: frames 5, 0, 8 and 2. With groups
    // of four, 5 and 2 lie inside a group while 0 and 8 begin one.
    for (uint32_t ms : {200u, 0u, 330u, 100u}) {
        EXPECT_EQ(seek_movie_decoder(m.d, ms), 1);
        EXPECT_EQ(read_movie_frame(m.d, ms, m.frame), MOVIE_FRAME_NEW) << ms;
        EXPECT_EQ(m.shown(), (int)(ms / 40)) << ms;
    }
}

TEST_F(MovieDecoderTest, TheToneComesAsStereoAtTheDeviceRateAndOnlyWhenAsked)
{
    make_movie(dir + "/m.mpg", {"--size", "32x32", "--frames", "25", "--tone", "1000"}); // one second
    {
        Decoder m(dir + "/m.mpg");
        ASSERT_NE(m.d, nullptr);
        ASSERT_EQ(movie_has_audio(m.d), 1);
        std::vector<int16_t> pcm = m.play_to_end(0);
        size_t frames = pcm.size() / 2;
        // The allowance of 2000 frames is about 45 ms.
        EXPECT_NEAR((double)frames, 44100, 2000);
        // The middle half: the tone at its amplitude (16000 peak) on both sides.
        const int16_t *middle = pcm.data() + (frames / 4) * 2;
        // A sine's RMS is its peak over the square root of 2, here about 11314.
        EXPECT_NEAR(left_rms(middle, frames / 2), 16000 / 1.414, 1500);
        // A 1000 Hz sine changes sign twice a cycle, so 2000 times a second.
        EXPECT_NEAR(left_crossings_per_second(middle, frames / 2, 44100), 2000, 60);
        // The two helpers above measure the left side only; this compares left and right of one
        // stereo frame, number 50.
        EXPECT_EQ(middle[100], middle[101]);
    }
    Decoder silent(dir + "/m.mpg", 0);
    ASSERT_NE(silent.d, nullptr);
    EXPECT_EQ(movie_has_audio(silent.d), 0);
    // Moving to 500 ms passes half a second of the tone, so sound would be waiting here if it were
    // decoded.
    read_movie_frame(silent.d, 500, silent.frame);
    int16_t chunk[64];
    EXPECT_EQ(take_movie_audio(silent.d, chunk, 32), 0u);
}

TEST_F(MovieDecoderTest, AfterASeekTheSoundStartsAtTheNewPlace)
{
    make_movie(dir + "/m.mpg", {"--size", "32x32", "--frames", "25"});
    Decoder m(dir + "/m.mpg");
    ASSERT_NE(m.d, nullptr);
    read_movie_frame(m.d, 0, m.frame);
    // The read at 0 may already have brought in sound from the start. The seek must drop it, or
    // the count below would exceed the expected 17640 frames.
    ASSERT_EQ(seek_movie_decoder(m.d, 600), 1);
    std::vector<int16_t> pcm = m.play_to_end(600);
    // What is left of one second after 600 ms.
    EXPECT_NEAR((double)(pcm.size() / 2), 0.4 * 44100, 2000);
}

TEST_F(MovieDecoderTest, FramesComeInEveryScreenFormatAndAnySurfaceSize)
{
    make_movie(dir + "/m.mpg", {"--size", "64x48", "--frames", "4"});
    const SurfaceFormat *formats[] = {&FORMAT_XRGB8888, &FORMAT_RGB888, &FORMAT_RGB565, &FORMAT_RGB555};
    for (const SurfaceFormat *format : formats) {
        // Opened without the Decoder helper, whose surface always has the movie's size: here one
        // decoder fills surfaces of two sizes, and 37 x 101 forces uneven scaling both ways.
        MovieDecoder *d = open_movie_decoder(fopen((dir + "/m.mpg").c_str(), "rb"), 0);
        ASSERT_NE(d, nullptr);
        for (Size size : {Size{64, 48}, Size{37, 101}}) {
            Surface *frame = create_surface(size.width, size.height, format);
            // Without this seek the second size would ask for a frame already delivered and get
            // MOVIE_FRAME_SAME, leaving its new surface unfilled.
            seek_movie_decoder(d, 80);
            ASSERT_EQ(read_movie_frame(d, 80, frame), MOVIE_FRAME_NEW);
            // Five bits a channel lose up to 7: frame 2's red of 70, cut to its top five bits,
            // comes back as 64. The rest of the tolerance is for coding and colour conversion.
            int tolerance = format->bits_per_pixel == 16 ? 10 : 4;
            // The two opposite corners show whether the picture reaches the last column and row.
            for (Point p : {Point{0, 0}, Point{size.width - 1, size.height - 1}, Point{size.width / 2, 7}})
                EXPECT_TRUE(colours_close(surface_rgb(frame, p.x, p.y), movie_frame_colour(2), tolerance))
                    << format->bits_per_pixel << " bits, " << size.width << " x " << size.height << std::hex
                    << " got " << surface_rgb(frame, p.x, p.y);
            destroy_surface(frame);
        }
        close_movie_decoder(d);
    }
}

TEST_F(MovieDecoderTest, OtherContainersAndCodecsPlayToo)
{
    make_movie(dir + "/m.avi", {"--container", "avi", "--codec", "mpeg4", "--size", "48x32", "--frames", "5"});
    Decoder m(dir + "/m.avi", 0);
    ASSERT_NE(m.d, nullptr);
    // 170 / 40 is frame 4, the last of five; the end is due at 5 * 40 = 200 ms.
    EXPECT_EQ(read_movie_frame(m.d, 170, m.frame), MOVIE_FRAME_NEW);
    EXPECT_EQ(m.shown(), 4);
    EXPECT_EQ(read_movie_frame(m.d, 200, m.frame), MOVIE_FRAME_END);
}

TEST_F(MovieDecoderTest, FilesThatAreNoMoviesAreRefused)
{
    make_movie(dir + "/m.mpg", {"--size", "64x48"});
    std::string movie = read_test_file(dir + "/m.mpg");
    struct Case {
        const char *name;
        std::string bytes;
    };
    // Both lists name a movie that exists and would play by itself, so they are refused only if
    // the decoder does not follow them.
    const Case cases[] = {
        {"empty", ""},
        {"text", "This is not a movie at all, only a few words of text.\n"},
        {"the first bytes of a movie", movie.substr(0, 40)},
        {"an m3u playlist naming the movie", "#EXTM3U\n#EXTINF:1,\n" + dir + "/m.mpg\n"},
        {"an ffconcat list naming the movie", "ffconcat version 1.0\nfile '" + dir + "/m.mpg'\n"},
    };
    for (const Case &c : cases) {
        // Every case is written to the same name without an extension, so only the contents can
        // decide.
        write_test_file(dir + "/x", c.bytes);
        MovieDecoder *d = open_movie_decoder(fopen((dir + "/x").c_str(), "rb"), 1);
        EXPECT_EQ(d, nullptr) << c.name;
        close_movie_decoder(d);
    }
    EXPECT_EQ(open_movie_decoder(nullptr, 1), nullptr);
}

TEST_F(MovieDecoderTest, AMovieCutShortPlaysWhatItHasAndEnds)
{
    make_movie(dir + "/m.mpg", {"--size", "64x48", "--frames", "20"});
    std::string movie = read_test_file(dir + "/m.mpg");
    write_test_file(dir + "/cut.mpg", movie.substr(0, movie.size() / 2));
    Decoder m(dir + "/cut.mpg");
    ASSERT_NE(m.d, nullptr);
    uint32_t ms = 0;
    int last = -1;
    // The bound of 2000 ms stops the loop if the end never comes; the check of ms below then
    // fails. The uncut movie would last 20 * 40 = 800 ms.
    while (read_movie_frame(m.d, ms, m.frame) != MOVIE_FRAME_END && ms < 2000) {
        last = m.shown();
        ms += 15;
    }
    EXPECT_LT(ms, 1000u);
    EXPECT_GE(last, 3);
    EXPECT_LT(last, 19);
}

} // namespace
