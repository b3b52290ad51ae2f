// The sound system: effect and voice routing, the music with its ".sub"
// track and cross-fades, pause, the script's effect waits, the saved sound
// records and the restart after a load, the system sounds and a device that
// cannot be had.
#include "tests/sound/sound_fixture.h"

#include <cstdlib>
#include <cstring>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "tests/support/test_support.h"

namespace {

// Tones told apart by their frequency: each archive holds the names the
// tests play, some of them in more than one archive with another tone.
class SystemTest : public SoundTest {
protected:
    // Both names that exist in "voice" and "voice+" get different tones, so a frequency alone
    // tells which archive answered. pack() comes last because it builds the archives from the
    // tones written before it.
    void SetUp() override
    {
        SoundTest::SetUp();
        tone("se", "click.ogg", {"1000:0.3"});
        tone("se", "rain.ogg", {"300:2"});
        tone("se", "sysse01.ogg", {"500:0.3"});
        tone("se", "sysse02.ogg", {"600:0.3"});
        tone("se", "sysse03.ogg", {"700:0.3"});
        tone("voice", "ali_001.ogg", {"440:1"});
        tone("voice", "ali_002.ogg", {"550:1"});
        tone("voice+", "ali_001.ogg", {"880:1"}); // the patch wins
        tone("bgm", "theme.ogg", {"220:3"});
        tone("bgm", "theme.sub", {"330:3"});
        tone("bgm", "other.ogg", {"260:3"});
        pack();
    }

    // The frequency among candidates that sounds loudest on the left side.
    static double loudest(const Capture &capture, std::initializer_list<double> candidates)
    {
        // The window runs from 100 to 300 ms, so a capture must be at least 300 ms long. A tie
        // keeps the earlier candidate, and 0 comes back when none has an amplitude above zero.
        double best = 0, best_amplitude = 0;
        for (double hz : candidates) {
            double a = tone_amplitude(capture, 0, frames_of_ms(100), frames_of_ms(200), hz);
            if (a > best_amplitude) {
                best_amplitude = a;
                best = hz;
            }
        }
        return best;
    }
};

} // namespace

TEST_F(SystemTest, EffectsAndVoicesGoToTheirSlotsAndArchives)
{
    // Effects own slots 0 to 9. Slot 10 would be the first voice slot, so it is refused like -1,
    // and the loop checks that neither call opened a channel anywhere.
    EXPECT_FALSE(play_sound(10, "click.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(play_sound(-1, "click.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++)
        EXPECT_EQ(get_slot_channel(slot), nullptr);

    ASSERT_TRUE(play_sound(3, "click.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    ASSERT_NE(get_slot_channel(3), nullptr);
    wait_started(get_slot_channel(3));
    EXPECT_EQ(loudest(pull(400), {1000, 440, 880}), 1000);
    stop_se(3);
    EXPECT_EQ(get_slot_channel(3), nullptr);

    // Voices: slot 10 + channel, "voice+.arc" before "voice.arc".
    ASSERT_TRUE(play_sound(2, "ali_001.ogg", 1, 1000, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(get_slot_channel(2), nullptr);
    wait_started(get_slot_channel(12));
    // 880 Hz exists only in the patch archive; 440 would mean that the base archive was searched
    // first.
    EXPECT_EQ(loudest(pull(400), {440, 880, 550}), 880);
    // This name is only in "voice.arc", so it proves the fall-back. It also takes over slot 12
    // from the voice before it.
    ASSERT_TRUE(play_sound(2, "ali_002.ogg", 1, 1000, 0, 0, 0, 0, 0, 0));
    wait_started(get_slot_channel(12));
    EXPECT_EQ(loudest(pull(400), {440, 880, 550}), 550);

    // A missing sound: 0, and the slot it was meant for is empty.
    EXPECT_FALSE(play_sound(2, "none.ogg", 1, 1000, 0, 0, 0, 0, 0, 0));
    // Slot 12 held ali_002 until the failed call, so a failed open also removes what played there.
    EXPECT_EQ(get_slot_channel(12), nullptr);
    EXPECT_FALSE(play_sound(4, "none.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
}

TEST_F(SystemTest, MusicIndexOneIsTheSubTrack)
{
    // The slot is 20 + 2 * index + current_slot[index], and each play flips current_slot first.
    // From 0 both indexes go to 1, which gives slots 21 and 23. The same name is passed twice;
    // index 1 swaps the extension for ".sub".
    ASSERT_TRUE(play_bgm("theme.ogg", 0, 1000, 0, 0, -1, 0));
    ASSERT_TRUE(play_bgm("theme.ogg", 1, 1000, 0, 0, -1, 0));
    EXPECT_EQ(sound_system->current_slot[0], 1);
    EXPECT_EQ(sound_system->current_slot[1], 1);
    ASSERT_NE(get_slot_channel(21), nullptr);
    ASSERT_NE(get_slot_channel(23), nullptr);
    wait_started(get_slot_channel(21));
    wait_started(get_slot_channel(23));
    Capture capture = pull(500);
    // 220 Hz is the main track and 330 Hz the sub track; both must be in the same mix.
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(100), frames_of_ms(300), 220), 0.4);
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(100), frames_of_ms(300), 330), 0.4);
    EXPECT_TRUE(is_bgm_playing());
    // The 500 ms pulled are 0.5 s of music; the position is compared after two more passes, with
    // 60 ms of tolerance.
    wait_passes(2);
    EXPECT_NEAR(get_bgm_position(), 0.5, 0.06);

    stop_bgm(0);
    stop_bgm(1);
    EXPECT_EQ(get_slot_channel(21), nullptr);
    EXPECT_EQ(get_slot_channel(23), nullptr);
    EXPECT_FALSE(is_bgm_playing());
    EXPECT_EQ(get_bgm_position(), 0.0);
    // A failed open still flips the index's slot.
    EXPECT_FALSE(play_bgm("none.ogg", 0, 1000, 0, 0, -1, 0));
    // The index stood at 1 after the first play, so the flip leads to 0 although no track was
    // opened.
    EXPECT_EQ(sound_system->current_slot[0], 0);
}

TEST_F(SystemTest, CrossFadesHandTheTrackOverBetweenTheTwoSlots)
{
    ASSERT_TRUE(play_bgm("theme.ogg", 0, 1000, 0, 0, -1, 0)); // slot 21
    SoundChannel *first = get_slot_channel(21);
    wait_started(first);
    // The last argument asks for a delay of 500 ms, but a cross-fade drops it: otherwise the old
    // track would fade away before the new one is heard.
    ASSERT_TRUE(play_bgm("other.ogg", 0, 1000, 1, 1000, -1, 500)); // slot 20, no start delay
    SoundChannel *second = get_slot_channel(20);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->fade_direction.load(), -1);
    EXPECT_EQ(second->fade_direction.load(), 1);
    EXPECT_EQ(second->start_delay, 0u);
    pull(300);

    // While both sound, a ramp reaches both.
    ramp_bgm_volume(0, 500, 0);
    // A ramp length of 0 jumps to the target, but the new volume is only expected after the
    // passes.
    wait_passes(2);
    EXPECT_EQ(first->volume.load(), 500);
    EXPECT_EQ(second->volume.load(), 500);

    // A second cross-fade: the second track fades out from where it is, the
    // new one takes the first track's slot (which closes it).
    ASSERT_TRUE(play_bgm("theme.ogg", 0, 1000, 1, 1000, -1, 0));
    EXPECT_EQ(get_slot_channel(20), second);
    EXPECT_EQ(second->fade_direction.load(), -1);
    SoundChannel *third = get_slot_channel(21);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->fade_direction.load(), 1);
    // Both fades last 1000 ms, so the window from 1000 to 1150 ms lies just past them: 220 Hz has
    // risen and 260 Hz is gone. The first track also had 220 Hz, but it was closed with its slot.
    Capture capture = pull(1200);
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(1000), frames_of_ms(150), 220), 0.2);
    EXPECT_LT(tone_amplitude(capture, 0, frames_of_ms(1000), frames_of_ms(150), 260), 0.01);
    wait_passes(4);
    EXPECT_EQ(second->state.load(), CHANNEL_FINISHED);
    // The fade goes to the index's current slot, which is 21 again after two more flips.
    fade_out_bgm(0, 200);
    EXPECT_EQ(third->fade_direction.load(), -1);
}

TEST_F(SystemTest, PauseReachesEveryOccupiedSlot)
{
    // One sound of each sort: effect slot 0, voice channel 1 in slot 10 + 1, and music in slot 21
    // after the flip. The loop count of -1 keeps them sounding for the whole test.
    ASSERT_TRUE(play_sound(0, "rain.ogg", 0, 1000, -1, 0, 0, 0, 0, 0));
    ASSERT_TRUE(play_sound(1, "ali_001.ogg", 1, 1000, -1, 0, 0, 0, 0, 0));
    ASSERT_TRUE(play_bgm("theme.ogg", 0, 1000, 0, 0, -1, 0));
    for (int slot : {0, 11, 21})
        wait_started(get_slot_channel(slot));
    pause_all_sounds(1);
    for (int slot : {0, 11, 21})
        EXPECT_EQ(get_slot_channel(slot)->paused.load(), 1) << slot;
    Capture capture = pull(200);
    EXPECT_LT(rms(capture, 0, 0, capture.frames()), 1.0);
    pause_all_sounds(0);
    for (int slot : {0, 11, 21})
        EXPECT_EQ(get_slot_channel(slot)->paused.load(), 0) << slot;
    capture = pull(300);
    EXPECT_GT(tone_amplitude(capture, 0, frames_of_ms(50), frames_of_ms(200), 300), 0.4);
}

TEST_F(SystemTest, EffectWaitsLastAsLongAsTheirSoundsAndClearThemselves)
{
    ASSERT_TRUE(play_sound(0, "click.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    // play_sound() does not fill in the script's records, so the test sets the flags itself.
    // loop_forever is set too, to show that it is cleared together with the wait.
    se_slots[0].in_use = se_slots[0].wait_for_end = se_slots[0].loop_forever = 1;
    EXPECT_TRUE(any_script_se_waiting());
    EXPECT_TRUE(any_script_se_wait_set());
    pull(500); // the click is over
    wait_passes(4);
    // This query is not a plain read: on finding the sound over it clears the slot's flags, which
    // the following lines check. any_script_se_wait_set() only looks at the flags, so it is asked
    // afterwards.
    EXPECT_FALSE(any_script_se_waiting());
    EXPECT_EQ(se_slots[0].wait_for_end, 0);
    EXPECT_EQ(se_slots[0].loop_forever, 0);
    EXPECT_FALSE(any_script_se_wait_set());

    // A fade wait holds only while the sound fades.
    ASSERT_TRUE(play_sound(1, "rain.ogg", 0, 1000, -1, 0, 0, 0, 0, 0));
    wait_started(get_slot_channel(1));
    se_slots[1].in_use = se_slots[1].wait_for_fade_end = 1;
    // The rain plays on endlessly but does not fade, so the wait is dropped at once. That is why
    // the flag has to be set again before the fade starts.
    EXPECT_FALSE(any_script_se_waiting());
    EXPECT_EQ(se_slots[1].wait_for_fade_end, 0);
    se_slots[1].wait_for_fade_end = 1;
    fade_out_channel(get_slot_channel(1), 300);
    EXPECT_TRUE(any_script_se_waiting());
    pull(500);
    wait_passes(4);
    EXPECT_FALSE(any_script_se_waiting());

    // A channel that failed to open does not hold the script.
    write_test_file(install + "/se/bad.ogg", std::string(3000, 'z'));
    pack();
    ASSERT_TRUE(play_sound(2, "bad.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    wait_started(get_slot_channel(2));
    se_slots[2].in_use = se_slots[2].wait_for_end = 1;
    EXPECT_FALSE(any_script_se_waiting());
    EXPECT_EQ(se_slots[2].wait_for_end, 0);

    // The player ends the waits: the waited-for slots stop.
    ASSERT_TRUE(play_sound(3, "rain.ogg", 0, 1000, -1, 0, 0, 0, 0, 0));
    ASSERT_TRUE(play_sound(4, "rain.ogg", 0, 1000, -1, 0, 0, 0, 0, 0));
    // Slot 3 is waited for and slot 4 is merely in use, so the first stop may touch only slot 3
    // and the second takes the rest.
    se_slots[3].in_use = se_slots[3].wait_for_end = 1;
    se_slots[4].in_use = 1;
    stop_waited_script_se();
    EXPECT_EQ(get_slot_channel(3), nullptr);
    EXPECT_NE(get_slot_channel(4), nullptr);
    EXPECT_EQ(se_slots[3].wait_for_end, 0);
    stop_script_se();
    EXPECT_EQ(get_slot_channel(4), nullptr);
    // restart_script_se() plays from these records, so stopping the channels must not erase them.
    EXPECT_EQ(se_slots[4].in_use, 1); // the records stay
}

TEST(SoundRecords, TheSavedLayoutsRoundTripAndRefuseWhatNoScriptWrites)
{
    SeSlot slots[SCRIPT_SE_COUNT] = {};
    slots[0] = {1, 500, 1, 0, 1, 7, -300, 12, "rain.ogg"};
    // The limits in one record: the largest 16-bit delay, the lowest volume and reverb, the
    // highest pan, and a name of 19 characters that leaves just the terminator in its 20 bytes.
    slots[4] = {1, 65535, 0, 1, 0, -128, 1270, -128, "0123456789abcde.ogg"};
    uint8_t bytes[SE_SLOTS_RECORD_BYTES];
    write_se_slots(slots, bytes);
    EXPECT_EQ(bytes[4], 0xF4); // 500, little-endian
    EXPECT_EQ(bytes[5], 0x01);
    // -300 is 0xFFFFFED4, stored as D4 FE FF FF.
    EXPECT_EQ(bytes[24], 0xD4); // -300
    EXPECT_EQ(bytes[27], 0xFF);
    EXPECT_EQ(memcmp(bytes + 32, "rain.ogg", 9), 0);
    // A record takes 52 bytes, with the volume at offset 20 and the name at 32. Slot 4's volume of
    // -128 thus starts with 0x80 at byte 228.
    EXPECT_EQ(bytes[4 * 52 + 20], 0x80);
    SeSlot read[SCRIPT_SE_COUNT];
    ASSERT_TRUE(read_se_slots(bytes, read));
    // The comparison covers whole structures, so the bytes behind each name's terminator have to
    // come back as zeros too.
    EXPECT_EQ(memcmp(read, slots, sizeof slots), 0);

    // Each entry changes one byte of the valid slot 0. Byte 21 turns volume 7 into 7 + 256 = 263,
    // and byte 6 turns the delay of 500 into 500 + 65536 = 66036.
    struct Patch {
        int offset;
        uint8_t value;
    } bad[] = {
        {0, 2},         // in_use neither 0 nor 1
        {12, 3},        // wait_for_end
        {6, 1},         // a start delay beyond 16 bits
        {21, 1},        // volume 263
        {26, 0x10},     // pan beyond 1270
        {31, 0x7F},     // reverb beyond the i8 range
    };
    for (const Patch &p : bad) {
        uint8_t damaged[SE_SLOTS_RECORD_BYTES];
        memcpy(damaged, bytes, sizeof bytes);
        damaged[p.offset] = p.value;
        SeSlot untouched[SCRIPT_SE_COUNT] = {};
        EXPECT_FALSE(read_se_slots(damaged, untouched)) << p.offset;
        // A refused record must leave the caller's slots as they were, with no fields half read.
        EXPECT_EQ(untouched[0].in_use, 0);
    }
    uint8_t unterminated[SE_SLOTS_RECORD_BYTES];
    memcpy(unterminated, bytes, sizeof bytes);
    // Slot 3 is not in use, yet its name without a terminator is enough to refuse the whole
    // record.
    memset(unterminated + 3 * 52 + 32, 'x', SE_NAME_BYTES);
    EXPECT_FALSE(read_se_slots(unterminated, read));

    BgmState state = {1, -1, 7, "theme.ogg"};
    uint8_t bgm[BGM_STATE_RECORD_BYTES];
    write_bgm_state(&state, bgm);
    EXPECT_EQ(bgm[4], 0xFF);
    EXPECT_EQ(bgm[8], 7);
    EXPECT_EQ(memcmp(bgm + 12, "theme.ogg", 10), 0);
    BgmState back;
    ASSERT_TRUE(read_bgm_state(bgm, &back));
    EXPECT_EQ(memcmp(&back, &state, sizeof state), 0);
    bgm[0] = 5;
    EXPECT_FALSE(read_bgm_state(bgm, &back));
    // Each damage is undone before the next one, so that every refusal has a single cause.
    bgm[0] = 1;
    bgm[9] = 1; // mix 263
    EXPECT_FALSE(read_bgm_state(bgm, &back));
    bgm[9] = 0;
    memset(bgm + 12, 'a', BGM_NAME_BYTES);
    EXPECT_FALSE(read_bgm_state(bgm, &back));
}

TEST_F(SystemTest, AfterALoadLoopingAndWaitedEffectsAndTheMusicStartAgain)
{
    config_values.values[CONFIG_SE_VOLUME] = 800;
    config_values.values[CONFIG_BGM_VOLUME] = 600;
    // The volume is in tenths of the configured one: 800 * 5 / 10 = 400. The fifth value is a fade
    // wait, which the restart drops because the sound starts again without a fade.
    se_slots[0] = {1, 0, 1, 0, 1, 5, -1000, 0, "rain.ogg"}; // endless: plays again
    se_slots[1] = {1, 0, 0, 0, 0, 10, 0, 0, "click.ogg"};   // one-shot, not waited for: stays silent
    se_slots[2] = {1, 0, 0, 1, 0, 10, 0, 0, "click.ogg"};   // waited for: plays again, once
    bgm_state = {1, -1, 7, "theme.ogg"};
    restart_script_se(1);
    restart_script_bgm(1);
    SoundChannel *rain = get_slot_channel(0);
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->loops_left.load(), -1);
    EXPECT_EQ(rain->volume.load(), 400);
    EXPECT_EQ(rain->pan.load(), -1000);
    EXPECT_EQ(get_slot_channel(1), nullptr);
    ASSERT_NE(get_slot_channel(2), nullptr);
    EXPECT_EQ(get_slot_channel(2)->loops_left.load(), 0);
    EXPECT_EQ(se_slots[0].wait_for_fade_end, 0);
    // The slot is worked out from current_slot, since the restart flips it like any other play.
    SoundChannel *main_track = get_slot_channel(MUSIC_SLOT_BASE + sound_system->current_slot[0]);
    SoundChannel *sub_track = get_slot_channel(MUSIC_SLOT_BASE + 2 + sound_system->current_slot[1]);
    ASSERT_NE(main_track, nullptr);
    ASSERT_NE(sub_track, nullptr);
    // The mix of 7 shares the music volume between the tracks: 600 * 7 / 10 = 420 for the main one
    // and 600 * 3 / 10 = 180 for the sub track.
    EXPECT_EQ(main_track->volume.load(), 420);
    EXPECT_EQ(sub_track->volume.load(), 180);

    // Panning switched off: a load plays the effects centred, and so does
    // the config screen's restart.
    config_values.values[CONFIG_DISABLE_PAN] = 1;
    restart_script_se(1);
    EXPECT_EQ(get_slot_channel(0)->pan.load(), 0);
    stop_script_se();
    // The argument 0 stands for the config screen's restart and 1 for a load. The record still
    // holds the pan of -1000; only the channel is centred.
    restart_script_se(0);
    ASSERT_NE(get_slot_channel(0), nullptr);
    EXPECT_EQ(get_slot_channel(0)->pan.load(), 0);

    // With the effect mute on, a load ends the waits instead and plays nothing.
    stop_script_se();
    config_values.values[CONFIG_SE_MUTE] = 1;
    restart_script_se(1);
    EXPECT_EQ(get_slot_channel(0), nullptr);
    EXPECT_EQ(se_slots[2].wait_for_end, 0);
    // Music not playing after a load: the current tracks stop.
    bgm_state.playing = 0;
    restart_script_bgm(1);
    EXPECT_FALSE(is_bgm_playing());
}

TEST_F(SystemTest, SystemSoundsPlayOnTheirChannelsUnlessMuted)
{
    config_values.values[CONFIG_SE_VOLUME] = 700;
    struct Case {
        SystemSound sound;
        int channel;
        double hz;
    } cases[] = {{SOUND_CURSOR, 6, 500}, {SOUND_CLICK, 5, 600}, {SOUND_CANCEL, 5, 700}, {SOUND_QUICK_SAVE, 7, 600},
                 {SOUND_CLICK_ON_CURSOR_CHANNEL, 6, 600}};
    for (const Case &c : cases) {
        ASSERT_TRUE(play_system_sound(c.sound));
        SoundChannel *channel = get_slot_channel(c.channel);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->volume.load(), 700);
        wait_started(channel);
        EXPECT_EQ(loudest(pull(300), {500, 600, 700}), c.hz);
        // Stopping the channel keeps a sound from one case from passing for that of the next.
        stop_se(c.channel);
    }
    // An argument of 0 plays nothing, while 2 does. The 3 further down is silent only because of
    // the mute.
    play_cursor_sound(0);
    EXPECT_EQ(get_slot_channel(6), nullptr);
    play_cursor_sound(2);
    EXPECT_NE(get_slot_channel(6), nullptr);
    stop_se(6);
    config_values.values[CONFIG_SE_MUTE] = 1;
    EXPECT_FALSE(play_system_sound(SOUND_CLICK));
    play_cursor_sound(3);
    EXPECT_EQ(get_slot_channel(6), nullptr);
}

TEST(SoundSystemSetUp, ADeviceThatCannotBeHadLeavesTheErrorAndNoChannels)
{
    // SDL reads this variable when its audio starts, so an unknown driver name makes the device
    // fail on any machine.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(create_sound_system(nullptr, 0));
    // The object stays after the failure to carry the error code, but without a manager. The calls
    // below must therefore cope with a null manager and report nothing playing or waiting.
    ASSERT_NE(sound_system, nullptr);
    EXPECT_EQ(sound_system->error, SOUND_ERROR_DEVICE);
    EXPECT_EQ(sound_system->manager, nullptr);
    EXPECT_FALSE(play_sound(0, "x.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(play_bgm("x.ogg", 0, 1000, 0, 0, 0, 0));
    EXPECT_FALSE(is_bgm_playing());
    EXPECT_FALSE(any_script_se_waiting());
    pause_all_sounds(1);
    stop_bgm(0);
    free_sound_system();
    EXPECT_EQ(sound_system, nullptr);
    // The environment belongs to the whole process, so later tests need the dummy driver back.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
