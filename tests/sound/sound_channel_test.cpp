// Sound channels: the level conversions, the decoder callbacks over an
// archive entry, loops from the loop comments, the end of a sound, fades,
// ramps, pause, the length query and the failures, heard through the
// capture of the mixed output and compared with a plain decode; loops without
// data, decoders that only fail and rings too small for a chunk, with Ogg
// pages of tone files rewritten.
#include "tests/sound/sound_fixture.h"

#include <cmath>
#include <cstring>

#include <ogg/ogg.h>

#include "archive/little_endian.h"
#include "media/sound_system.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"

TEST(SoundLevels, VolumesAndPansBecomeHundredthsOfADecibel)
{
    struct Case {
        int32_t volume, db;
    } cases[] = {{1000, 0}, {500, -602}, {1, -6000}, {999, 0}, {998, -1}, {0, -10000}, {-5, -10000}, {2000, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(volume_to_db(c.volume), c.db) << c.volume;
    EXPECT_EQ(pan_to_db(-1001), -10000);
    EXPECT_EQ(pan_to_db(-1000), -10000); // the right side is silenced completely
    EXPECT_EQ(pan_to_db(-500), -602);
    EXPECT_EQ(pan_to_db(-2), -1);
    EXPECT_EQ(pan_to_db(0), 0);
    EXPECT_EQ(pan_to_db(500), 602); // the left side attenuated by volume_to_db(500)
    EXPECT_EQ(pan_to_db(999), 6000);
    EXPECT_EQ(pan_to_db(1000), 10000);
    EXPECT_EQ(pan_to_db(1001), 10000);
}

// The callbacks over a bounded entry of an archive: reads past the end come
// back zero-filled, the seek origins are the entry's own.
TEST(SoundDecoderCallbacks, ReadSeekAndTellStayInsideTheEntry)
{
    std::string folder = make_test_folder("callbacks");
    make_test_folder("callbacks/files");
    write_test_file(folder + "/files/a.ogg", "0123456789");
    write_test_file(folder + "/files/b.ogg", "abcdefghijklmnop");
    pack_sound_archive(folder + "/t.arc", folder + "/files");
    ArchiveEntry entry = open_archive_entry("t.arc", "a.ogg", folder.c_str());
    ASSERT_NE(entry.file, nullptr);
    OggSource source = {(int32_t)ftell(entry.file), (int32_t)entry.size, entry.file};

    char buffer[16];
    EXPECT_EQ(ogg_read_entry(buffer, 1, 4, &source), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(ogg_tell_entry(&source), 4);
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ogg_read_entry(buffer, 1, 16, &source), 6u); // cut at the entry's end
    EXPECT_EQ(std::string(buffer, 16), std::string("456789") + std::string(10, '\0'));
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ogg_read_entry(buffer, 1, 8, &source), 0u);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));

    EXPECT_EQ(ogg_seek_entry(&source, 2, SEEK_SET), 0);
    EXPECT_EQ(ogg_read_entry(buffer, 1, 1, &source), 1u);
    EXPECT_EQ(buffer[0], '2');
    EXPECT_EQ(ogg_seek_entry(&source, 3, SEEK_CUR), 0);
    EXPECT_EQ(ogg_tell_entry(&source), 6);
    EXPECT_EQ(ogg_seek_entry(&source, -3, SEEK_END), 0);
    EXPECT_EQ(ogg_read_entry(buffer, 1, 3, &source), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(ogg_seek_entry(&source, 0x100000002ll, SEEK_SET), 0); // only the low 32 bits count
    EXPECT_EQ(ogg_tell_entry(&source), 2);
    EXPECT_EQ(ogg_seek_entry(&source, 0, 7), -1);
    EXPECT_EQ(ogg_close_entry(&source), 0);
    close_archive_entry(&entry);
}

// Ogg pages of a file: the header (27 bytes and the lacing values) and the body.
struct OggPage {
    std::string header, body;
};

enum { PAGE_FLAGS = 5, PAGE_GRANULE = 6, PAGE_SEQUENCE = 18, PAGE_SEGMENTS = 26, PAGE_HEADER_BYTES = 27 };

static std::vector<OggPage> read_ogg_pages(const std::string &file)
{
    std::vector<OggPage> pages;
    size_t at = 0;
    while (at + PAGE_HEADER_BYTES <= file.size()) {
        size_t segments = (uint8_t)file[at + PAGE_SEGMENTS], body = 0;
        for (size_t i = 0; i < segments; i++)
            body += (uint8_t)file[at + PAGE_HEADER_BYTES + i];
        size_t header = PAGE_HEADER_BYTES + segments;
        pages.push_back({file.substr(at, header), file.substr(at + header, body)});
        at += header + body;
    }
    return pages;
}

// The pages as a file, each with its checksum made anew.
static std::string write_ogg_pages(std::vector<OggPage> pages)
{
    std::string file;
    for (OggPage &p : pages) {
        ogg_page page = {reinterpret_cast<unsigned char *>(&p.header[0]), (long)p.header.size(),
                         reinterpret_cast<unsigned char *>(&p.body[0]), (long)p.body.size()};
        ogg_page_checksum_set(&page);
        file += p.header + p.body;
    }
    return file;
}

// The file with the sample rate of its identification header replaced.
static std::string with_header_rate(const std::string &file, uint32_t rate)
{
    std::vector<OggPage> pages = read_ogg_pages(file);
    write_u32_le(reinterpret_cast<uint8_t *>(&pages[0].body[12]), rate); // after type, "vorbis", version, channels
    return write_ogg_pages(pages);
}

// The file with count pages lost after its header pages: in their place pages
// that hold only the middle of a packet, each after a gap in the page numbers
// (the audio pages after them follow gaps too). Each is one failed read.
static std::string with_lost_pages(const std::string &file, int count)
{
    std::vector<OggPage> pages = read_ogg_pages(file), out;
    auto field = [](OggPage &p, int offset) { return reinterpret_cast<uint8_t *>(&p.header[offset]); };
    size_t i = 0;
    for (; i < pages.size() && read_u32_le(field(pages[i], PAGE_GRANULE)) == 0; i++) // the header pages
        out.push_back(pages[i]);
    uint32_t sequence = read_u32_le(field(out.back(), PAGE_SEQUENCE));
    auto renumber = [&](OggPage p) {
        sequence += 2;
        write_u32_le(field(p, PAGE_SEQUENCE), sequence);
        out.push_back(p);
    };
    for (int k = 0; k < count; k++) {
        OggPage lost = {pages[i].header.substr(0, PAGE_SEGMENTS) + '\x01' + '\xFF', std::string(255, '\0')};
        lost.header[PAGE_FLAGS] = 1;                  // continues a packet
        memset(field(lost, PAGE_GRANULE), 0xFF, 8);   // and ends none
        renumber(lost);
    }
    for (; i < pages.size(); i++)
        renumber(pages[i]);
    return write_ogg_pages(out);
}

namespace {

class ChannelTest : public SoundTest {
protected:
    // A four-second stereo file, one tone per second (440, 660, 880, 1100 Hz),
    // with loop points when asked.
    void SetUp() override
    {
        SoundTest::SetUp();
        looped = tone("se", "looped.ogg",
                      {"--comment", "LOOPSTART=44100", "--comment", "LOOPLENGTH=88200", "440:1", "660:1", "880:1",
                       "1100:1"});
        plain = tone("se", "plain.ogg", {"440:1", "660:1", "880:1", "1100:1"});
        steady = tone("se", "steady.ogg", {"440:3"});
        pack();
    }

    // Plays entry on effect slot 0 and waits until it has started.
    SoundChannel *start(const char *entry, SoundStart s)
    {
        EXPECT_TRUE(open_sound_channel(0, "se.arc", entry, install.c_str(), &s));
        SoundChannel *c = get_slot_channel(0);
        if (c && !s.start_delay_ms)
            wait_started(c);
        return c;
    }

    // The expected stereo output: the given frame ranges of a decode, in order.
    static std::vector<int16_t> pieces(const std::vector<int16_t> &pcm,
                                       std::initializer_list<std::pair<size_t, size_t>> ranges)
    {
        std::vector<int16_t> out;
        for (auto [from, to] : ranges)
            out.insert(out.end(), pcm.begin() + 2 * (long)from, pcm.begin() + 2 * (long)to);
        return out;
    }

    static void expect_same(const Capture &capture, const std::vector<int16_t> &expected)
    {
        ASSERT_GE(capture.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_EQ(capture.samples[i], expected[i]) << "frame " << i / 2;
    }

    std::string looped, plain, steady;
};

const SoundStart ONCE = {1000, 0, 0, 0, 0, 0, 0};
const SoundStart ENDLESS = {1000, -1, 0, 0, 0, 0, 0};

} // namespace

TEST_F(ChannelTest, EndlessLoopsRepeatFromLoopStartToLoopEnd)
{
    std::vector<int16_t> pcm = decode_tone_file(looped);
    SoundChannel *c = start("looped.ogg", ENDLESS);
    ASSERT_NE(c, nullptr);
    // 0..3 s, then 1..3 s again and again; the position stays inside the loop.
    Capture capture;
    double lowest_late = 10, highest = 0;
    for (int step = 0; step < 70; step++) {
        Capture part = pull(100, 100);
        capture.samples.insert(capture.samples.end(), part.samples.begin(), part.samples.end());
        wait_passes(2);
        double p = get_channel_position(c);
        highest = std::max(highest, p);
        if (step >= 32)
            lowest_late = std::min(lowest_late, p);
    }
    expect_same(capture, pieces(pcm, {{0, 132300}, {44100, 132300}, {44100, 132300}}));
    EXPECT_LE(highest, 3.0);
    EXPECT_GE(lowest_late, 1.0);
    EXPECT_TRUE(channel_is_playing(c));
    EXPECT_EQ(get_sound_length(c), 132300.0 * 4);
}

TEST_F(ChannelTest, OneRepeatPlaysTheLoopOnceMoreThenTheTailAndEnds)
{
    std::vector<int16_t> pcm = decode_tone_file(looped);
    SoundStart once_more = ONCE;
    once_more.loops = 1;
    SoundChannel *c = start("looped.ogg", once_more);
    Capture capture = pull(6500, 100);
    std::vector<int16_t> expected = pieces(pcm, {{0, 132300}, {44100, 176400}});
    expect_same(capture, expected);
    EXPECT_LT(rms(capture, 0, expected.size() / 2 + 4410, 4410), 1.0); // silence after the end
    wait_passes(4);
    EXPECT_EQ(c->state.load(), CHANNEL_FINISHED);
    EXPECT_FALSE(is_channel_playing(0));
}

TEST_F(ChannelTest, WithoutLoopCommentsEndlessLoopsRepeatTheWholeFile)
{
    std::vector<int16_t> pcm = decode_tone_file(plain);
    start("plain.ogg", ENDLESS);
    Capture capture = pull(9000, 100);
    expect_same(capture, pieces(pcm, {{0, 176400}, {0, 176400}, {0, 44100}}));
}

// Longer than the ring: the cursor passes the end of the data after the
// ring has wrapped, and the position runs to the end.
TEST_F(ChannelTest, AOneShotLongerThanTheRingPlaysWholeAndFinishes)
{
    std::string path = tone("se", "long.ogg", {"440:2", "660:2", "880:2.5"});
    pack();
    std::vector<int16_t> pcm = decode_tone_file(path);
    SoundChannel *c = start("long.ogg", ONCE);
    Capture capture = pull(4000, 100);
    wait_passes(2);
    EXPECT_NEAR(get_channel_position(c), 4.0, 0.15);
    Capture rest = pull(3500, 100);
    capture.samples.insert(capture.samples.end(), rest.samples.begin(), rest.samples.end());
    expect_same(capture, pcm);
    EXPECT_LT(rms(capture, 0, pcm.size() / 2 + 2205, 4410), 1.0);
    wait_passes(4);
    EXPECT_EQ(c->state.load(), CHANNEL_FINISHED);
}

TEST_F(ChannelTest, MonoAtAnotherRatePlaysOnBothSidesAtItsOwnSpeed)
{
    tone("se", "mono.ogg", {"--channels", "1", "--rate", "22050", "440:0.5", "880:0.5"});
    pack();
    start("mono.ogg", ONCE);
    Capture capture = pull(1300, 50);
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(100), frames_of_ms(300), 440), 0.4);
    EXPECT_GT(tone_amplitude(capture, 1, frames_of_ms(100), frames_of_ms(300), 440), 0.4);
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(600), frames_of_ms(300), 880), 0.4);
    EXPECT_LT(rms(capture, 0, frames_of_ms(1050), frames_of_ms(200)), 1.0);
}

TEST_F(ChannelTest, AFadeInAfterAStartDelayIsTimedFromTheOpen)
{
    SoundStart s = ONCE;
    s.fade_in = 1;
    s.fade_ms = 1000;
    s.start_delay_ms = 500;
    start("steady.ogg", s);
    Capture capture = pull(1800, 20);
    EXPECT_LT(rms(capture, 0, 0, frames_of_ms(480)), 1.0);
    // Half-way, at level 500, the sound is 6 dB down; after a second it is whole.
    EXPECT_NEAR(tone_amplitude(capture, 0, frames_of_ms(980), frames_of_ms(40), 440), 0.25, 0.05);
    EXPECT_NEAR(tone_amplitude(capture, 0, frames_of_ms(1600), frames_of_ms(100), 440), 0.5, 0.03);
}

TEST_F(ChannelTest, FadeOutsOfZeroLengthOrTwiceAreRefusedAndAFadeOutEndsTheSound)
{
    SoundChannel *c = start("steady.ogg", ENDLESS);
    EXPECT_FALSE(fade_out_channel(c, 0));
    Capture capture = pull(200, 20);
    EXPECT_NEAR(tone_amplitude(capture, 0, 0, frames_of_ms(200), 440), 0.5, 0.03);
    EXPECT_TRUE(fade_out_channel(c, 400));
    EXPECT_FALSE(fade_out_channel(c, 400));
    capture = pull(600, 20);
    EXPECT_LT(rms(capture, 0, frames_of_ms(450), frames_of_ms(100)), 1.0);
    wait_passes(4);
    EXPECT_EQ(c->state.load(), CHANNEL_FINISHED);
    EXPECT_FALSE(channel_is_playing(c));
}

TEST_F(ChannelTest, AVolumeRampDuringAFadeTakesEffectAtOnceAndTheFadeGoesOn)
{
    SoundStart s = ENDLESS;
    s.fade_in = 1;
    s.fade_ms = 600;
    SoundChannel *c = start("steady.ogg", s);
    pull(200, 20);
    request_volume_change(c, 500, 300);
    wait_passes(2);
    EXPECT_EQ(c->volume.load(), 500);
    Capture capture = pull(800, 20);
    // The fade ends at the new volume: 6 dB down.
    EXPECT_NEAR(tone_amplitude(capture, 0, frames_of_ms(600), frames_of_ms(100), 440), 0.25, 0.03);
    // Without a fade a ramp moves the level over its length.
    request_volume_change(c, 1000, 400);
    capture = pull(600, 20);
    double mid = tone_amplitude(capture, 0, frames_of_ms(180), frames_of_ms(40), 440);
    EXPECT_GT(mid, 0.28);
    EXPECT_LT(mid, 0.45);
    EXPECT_NEAR(tone_amplitude(capture, 0, frames_of_ms(450), frames_of_ms(100), 440), 0.5, 0.03);
}

TEST_F(ChannelTest, PauseHoldsTheSoundAndShiftsItsFade)
{
    // Pausing during the start delay does nothing: there is no buffer yet.
    SoundStart delayed = ENDLESS;
    delayed.start_delay_ms = 200;
    EXPECT_TRUE(open_sound_channel(1, "se.arc", "steady.ogg", install.c_str(), &delayed));
    SoundChannel *waiting = get_slot_channel(1);
    pause_channel(waiting, 1);
    EXPECT_EQ(waiting->paused.load(), 0);
    stop_se(1);

    SoundStart s = ENDLESS;
    s.fade_in = 1;
    s.fade_ms = 1000;
    SoundChannel *c = start("steady.ogg", s);
    pull(300, 20);
    pause_channel(c, 1);
    uint32_t paused_at = c->pause_time;
    advance_virtual_clock(30);
    pause_channel(c, 1); // the same flag again changes nothing
    EXPECT_EQ(c->pause_time, paused_at);
    uint32_t cursor = get_audio_buffer_position(c->buffer);
    Capture held = pull(2000, 100);
    EXPECT_LT(rms(held, 0, 0, held.frames()), 1.0);
    EXPECT_EQ(get_audio_buffer_position(c->buffer), cursor);
    pause_channel(c, 0);
    Capture after = pull(200, 20);
    // The fade went on from where it was (about 300 ms in), not from its end.
    EXPECT_LT(tone_amplitude(after, 0, 0, frames_of_ms(60), 440), 0.25);
    EXPECT_GT(tone_amplitude(after, 0, 0, frames_of_ms(60), 440), 0.08);
}

TEST_F(ChannelTest, TheLengthQueryWaitsOutTheStartDelay)
{
    SoundStart s = ENDLESS;
    s.start_delay_ms = 300;
    ASSERT_TRUE(open_sound_channel(0, "se.arc", "looped.ogg", install.c_str(), &s));
    SoundChannel *c = get_slot_channel(0);
    uint32_t before = get_clock_ms();
    EXPECT_EQ(get_sound_length(c), (44100.0 + 88200.0) * 4);
    EXPECT_GE(get_clock_ms() - before, 300u);
    ASSERT_TRUE(open_sound_channel(0, "se.arc", "plain.ogg", install.c_str(), &ONCE));
    EXPECT_EQ(get_sound_length(get_slot_channel(0)), 176400.0 * 4);
}

TEST_F(ChannelTest, MissingAndBrokenEntriesFail)
{
    // A missing entry: failed at once, no thread.
    SoundChannel *missing =
        create_sound_channel(sound_system->manager->device, 0, "se.arc", "none.ogg", install.c_str(), &ONCE);
    EXPECT_EQ(missing->state.load(), CHANNEL_FAILED);
    EXPECT_FALSE(missing->thread.joinable());
    EXPECT_FALSE(channel_is_playing(missing));
    delete_channel(missing);
    EXPECT_FALSE(open_sound_channel(0, "se.arc", "none.ogg", install.c_str(), &ONCE));
    EXPECT_EQ(get_slot_channel(0), nullptr);

    // An entry that is not Ogg Vorbis fails when its stream opens; it keeps its slot.
    write_test_file(install + "/se/text.ogg", std::string(5000, 'x'));
    pack();
    ASSERT_TRUE(open_sound_channel(0, "se.arc", "text.ogg", install.c_str(), &ONCE));
    SoundChannel *broken = get_slot_channel(0);
    wait_started(broken);
    EXPECT_EQ(broken->state.load(), CHANNEL_FAILED);
    EXPECT_FALSE(channel_is_playing(broken));
    EXPECT_EQ(get_channel_position(broken), 0.0);
    EXPECT_EQ(get_sound_length(broken), 0.0);
    EXPECT_FALSE(fade_out_channel(broken, 100));
    Capture capture = pull(100, 50);
    EXPECT_LT(rms(capture, 0, 0, capture.frames()), 1.0);
}

// The streaming thread's decoding alone, as the thread runs it and the ring
// takes every chunk: a loop that gives no data or whose start cannot be
// reached, and a decoder that fails 256 reads in a row, end the data (the
// channel drains) instead of streaming for ever.
TEST_F(ChannelTest, LoopsWithoutDataAndDecodersThatOnlyFailDrain)
{
    std::string one_second = read_test_file(tone("se", "second.ogg", {"440:1"}));
    tone("se", "wholeloop.ogg", {"--comment", "LOOPSTART=0", "440:1"});
    tone("se", "endloop.ogg", {"--comment", "LOOPSTART=44100", "440:1"});
    tone("se", "pastloop.ogg", {"--comment", "LOOPSTART=44101", "440:1"});
    write_test_file(install + "/se/lost200.ogg", with_lost_pages(one_second, 200));
    write_test_file(install + "/se/lost400.ogg", with_lost_pages(one_second, 400));
    pack();
    const int64_t WHOLE = 176400; // the second's bytes
    struct Case {
        const char *entry;
        int32_t loops;
        int drains;
        int64_t bytes; // decoded in all, when it drains
    } cases[] = {
        {"wholeloop.ogg", -1, 0, 0},    // a loop that gives data streams on
        {"endloop.ogg", -1, 1, WHOLE},  // the loop starts at the end: no data after the jump
        {"pastloop.ogg", -1, 1, WHOLE}, // the loop starts past the end: the seek fails
        {"lost400.ogg", 0, 1, 0},       // 256 failed reads in a row end the data
        {"lost200.ogg", 0, 1, WHOLE},   // fewer are skipped
    };
    for (const Case &t : cases) {
        SoundChannel *c = new SoundChannel;
        c->entry = open_archive_entry("se.arc", t.entry, install.c_str());
        ASSERT_NE(c->entry.file, nullptr) << t.entry;
        c->entry_start = ftello(c->entry.file);
        c->decode_buffer = static_cast<uint8_t *>(malloc(DECODE_BUFFER_BYTES));
        c->loops_left.store(t.loops);
        EXPECT_TRUE(open_channel_decoder(c)) << t.entry;
        int64_t bytes = 0;
        for (int pass = 0; pass < 100 && c->state.load() != CHANNEL_DRAINING; pass++) {
            decode_channel_pass(c);
            bytes += c->chunk_size;
            c->chunk_ready = 0;
        }
        EXPECT_EQ(c->state.load() == CHANNEL_DRAINING, t.drains) << t.entry;
        if (t.drains)
            EXPECT_EQ(bytes, t.bytes) << t.entry;
        else
            EXPECT_GT(bytes, 10 * WHOLE) << t.entry;
        delete_channel(c);
    }
}

// The ring holds five seconds; one that cannot hold the largest chunk beside
// a step of silence (very low rates) would never play the sound's end, so the
// stream does not open. Five seconds of mono at 5787 Hz are 57870 bytes: the
// largest chunk (55114) and a mono silence step (2756) exactly.
TEST_F(ChannelTest, ARingTooSmallForTheLargestChunkRefusesToOpen)
{
    std::string mono = read_test_file(tone("se", "mono8k.ogg", {"--channels", "1", "--rate", "8000", "440:1"}));
    write_test_file(install + "/se/rate5787.ogg", with_header_rate(mono, 5787));
    write_test_file(install + "/se/rate5788.ogg", with_header_rate(mono, 5788));
    pack();
    struct Case {
        const char *entry;
        int32_t rate, state;
    } cases[] = {
        {"mono8k.ogg", 8000, CHANNEL_STREAMING},
        {"rate5788.ogg", 5788, CHANNEL_STREAMING},
        {"rate5787.ogg", 5787, CHANNEL_FAILED},
    };
    for (const Case &t : cases) {
        SoundChannel *c = start(t.entry, ENDLESS);
        ASSERT_NE(c, nullptr) << t.entry;
        EXPECT_EQ(c->state.load(), t.state) << t.entry;
        EXPECT_EQ(c->format.rate, t.rate) << t.entry; // the stream itself opened
        EXPECT_EQ(c->buffer != nullptr, t.state == CHANNEL_STREAMING) << t.entry;
        stop_se(0);
    }
}

TEST_F(ChannelTest, AReverbPresetColoursTheSound)
{
    Capture dry_capture, wet_capture;
    start("steady.ogg", ONCE);
    dry_capture = pull(400, 50);
    SoundStart wet = ONCE;
    wet.reverb_preset = 8;
    start("steady.ogg", wet);
    wet_capture = pull(400, 50);
    double difference = 0;
    for (size_t i = frames_of_ms(200); i < frames_of_ms(400); i++)
        difference += fabs((double)dry_capture.left(i) - wet_capture.left(i));
    EXPECT_GT(difference / (double)frames_of_ms(200), 100.0);
    // An unknown preset plays dry.
    SoundStart unknown = ONCE;
    unknown.reverb_preset = 77;
    start("steady.ogg", unknown);
    Capture again = pull(400, 50);
    for (size_t i = 0; i < again.samples.size(); i++)
        ASSERT_EQ(again.samples[i], dry_capture.samples[i]);
}
