// The sound instructions run by the interpreter from scripts in ryk's text
// form: music with its remix, stop and position, effects with their waits,
// volumes, fades and stops, the voices with lip-sync operands and skipping,
// refused slots, kinds and names too long, and what abort and the status
// instruction do with the sounds.
#include "tests/sound/sound_fixture.h"

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/vm.h"
#include "text/fonts.h"
#include "text/message_state.h"
#include "text/reveal.h"

namespace {

class InstructionTest : public SoundScriptTest {
protected:
    void SetUp() override
    {
        SoundScriptTest::SetUp();
        tone("se", "click.ogg", {"1000:0.3"});
        tone("se", "rain.ogg", {"300:3"});
        tone("voice", "ali_001.ogg", {"440:2"});
        tone("voice", "s_ali01.ogg", {"440:2"});
        tone("bgm", "theme.ogg", {"220:4"});
        tone("bgm", "theme.sub", {"330:4"});
        pack();
        take_captured_message_boxes();
    }

    SoundChannel *music(int index) { return get_slot_channel(MUSIC_SLOT_BASE + 2 * index + sound_system->current_slot[index]); }
    static std::string missing_box(const char *name) { return std::string("File[") + name + "] could not be opened\r\n"; }
};

} // namespace

TEST_F(InstructionTest, MusicStartsBothTracksAndTheSameTrackOnlyRemixes)
{
    load("M", "bgm 0 0 7 -1 0 \"theme\"\n"
              "yield\n"
              "bgm 0 0 3 5 0 \"THEME.ogg\"\n"
              "yield\n");
    frame();
    EXPECT_EQ(bgm_state.playing, 1);
    EXPECT_EQ(bgm_state.mix, 7);
    EXPECT_EQ(bgm_state.loops, -1);
    EXPECT_STREQ(bgm_state.name, "theme.ogg");
    SoundChannel *main_track = music(0), *sub_track = music(1);
    ASSERT_NE(main_track, nullptr);
    ASSERT_NE(sub_track, nullptr);
    EXPECT_EQ(main_track->volume.load(), 700);
    EXPECT_EQ(sub_track->volume.load(), 300);
    frame();
    EXPECT_EQ(music(0), main_track); // no restart
    EXPECT_EQ(music(1), sub_track);
    EXPECT_EQ(bgm_state.loops, 5);
    EXPECT_EQ(bgm_state.mix, 3);
    wait_passes(2);
    EXPECT_EQ(main_track->volume.load(), 300);
    EXPECT_EQ(sub_track->volume.load(), 700);
    EXPECT_TRUE(take_captured_message_boxes().empty());
}

TEST_F(InstructionTest, MissingOrMutedMusic)
{
    load("M", "bgm 0 0 5 -1 0 \"none\"\n"
              "yield\n"
              "bgm 0 0 5 -1 0 \"theme\"\n"
              "yield\n");
    frame();
    std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, missing_box("none.ogg"));
    EXPECT_EQ(boxes[0].type & 0xF0, (unsigned)BOX_ICON_ERROR);
    EXPECT_EQ(bgm_state.playing, 0);
    // Muted, nothing plays but the music counts as playing for the unmute.
    config_values.values[CONFIG_BGM_MUTE] = 1;
    frame();
    EXPECT_EQ(bgm_state.playing, 1);
    EXPECT_EQ(music(0), nullptr);
    EXPECT_TRUE(take_captured_message_boxes().empty());
}

TEST_F(InstructionTest, StopMixAndPositionOfTheMusic)
{
    load("M", "bgm_position 20 21 22\n"
              "bgm 0 0 10 -1 0 \"theme\"\n"
              "yield\n"
              "bgm_position 20 21 22\n"
              "bgm_mix 4 0\n"
              "yield\n"
              "bgm_stop 1 500\n"
              "yield\n"
              "bgm_stop 0 0\n"
              "bgm_position 20 21 22\n"
              "yield\n");
    frame();
    for (int v = 20; v <= 22; v++)
        EXPECT_EQ(script_vars[v], -1) << v; // 0x33 ran before any music
    wait_started(music(0));
    pull(1500, 100);
    wait_passes(2);
    frame();
    EXPECT_EQ(script_vars[20], 0);
    EXPECT_EQ(script_vars[21], 1);
    EXPECT_NEAR(script_vars[22], 500, 60);
    EXPECT_EQ(bgm_state.mix, 4);
    wait_passes(2);
    EXPECT_EQ(music(0)->volume.load(), 400);
    EXPECT_EQ(music(1)->volume.load(), 600);
    frame();
    EXPECT_EQ(music(0)->fade_direction.load(), -1);
    EXPECT_EQ(music(1)->fade_direction.load(), -1);
    EXPECT_EQ(bgm_state.playing, 0);
    frame();
    EXPECT_EQ(music(0), nullptr);
    EXPECT_EQ(music(1), nullptr);
    for (int v = 20; v <= 22; v++)
        EXPECT_EQ(script_vars[v], -1) << v;
}

TEST_F(InstructionTest, AnEffectThatIsWaitedForHoldsTheScriptUntilItEnds)
{
    config_values.values[CONFIG_SE_VOLUME] = 800;
    load("S", "se 0 1 1 0 0 6 0 -5 0 \"click\"\n"
              "var 1 10 0 1\n"
              "yield\n");
    frame();
    const SeSlot &s = se_slots[0];
    EXPECT_EQ(s.in_use, 1);
    EXPECT_EQ(s.wait_for_end, 1);
    EXPECT_EQ(s.loop_forever, 0);
    EXPECT_EQ(s.volume, 6);
    EXPECT_EQ(s.pan, -50);
    EXPECT_STREQ(s.name, "click.ogg");
    SoundChannel *c = get_slot_channel(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->volume.load(), 480);
    EXPECT_EQ(c->pan.load(), -50);
    EXPECT_EQ(c->loops_left.load(), 0);
    frame();
    EXPECT_EQ(script_vars[10], 0);
    wait_started(c);
    pull(500, 100);
    wait_passes(4);
    frame();
    EXPECT_EQ(script_vars[10], 1);
    EXPECT_EQ(s.wait_for_end, 0);
}

TEST_F(InstructionTest, WithTheEffectMuteAWaitedEffectDoesNotWait)
{
    config_values.values[CONFIG_SE_MUTE] = 1;
    load("S", "se 0 1 1 0 0 10 0 0 0 \"click\"\n"
              "var 1 10 0 1\n"
              "yield\n");
    frame();
    EXPECT_EQ(script_vars[10], 1);
    EXPECT_EQ(get_slot_channel(0), nullptr);
    EXPECT_EQ(se_slots[0].wait_for_end, 0);
    EXPECT_EQ(se_slots[0].in_use, 1);
}

TEST_F(InstructionTest, SkippingPlaysOnlyTheEndlessEffects)
{
    message_state.skip_mode = 1;
    load("S", "se 0 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "se 1 1 0 0 0 10 0 0 0 \"click\"\n"
              "se 2 3 0 1 200 10 100 3 4 \"rain\"\n"
              "yield\n");
    message_state.skip_mode = 0;
    message_state.read_skip = 1;
    frame();
    ASSERT_NE(get_slot_channel(0), nullptr);
    EXPECT_EQ(get_slot_channel(0)->loops_left.load(), -1);
    EXPECT_EQ(se_slots[0].loop_forever, 1);
    EXPECT_EQ(get_slot_channel(1), nullptr);
    EXPECT_EQ(se_slots[1].in_use, 1);
    EXPECT_EQ(get_slot_channel(2), nullptr);
    // The record keeps what a load replays: plays 3 is 2 further repeats.
    EXPECT_EQ(se_slots[2].start_delay, 100u);
    EXPECT_EQ(se_slots[2].pan, 30);
    EXPECT_EQ(se_slots[2].reverb_preset, 4);
    EXPECT_TRUE(take_captured_message_boxes().empty());
}

TEST_F(InstructionTest, EffectsPlayWithTheirRepeatsFadeAndPan)
{
    config_values.values[CONFIG_DISABLE_PAN] = 1;
    load("S", "se 2 3 0 1 200 10 100 3 0 \"rain\"\n"
              "se 3 -4 0 1 0 10 0 0 0 \"rain\"\n"
              "yield\n");
    frame();
    SoundChannel *c = get_slot_channel(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->loops_left.load(), 2);
    EXPECT_EQ(c->fade_direction.load(), 1);
    EXPECT_EQ(c->fade_length, 200u);
    EXPECT_EQ(c->start_delay, 100u);
    EXPECT_EQ(c->pan.load(), 0); // DisablePan
    EXPECT_EQ(se_slots[2].pan, 30);
    SoundChannel *d = get_slot_channel(3);
    EXPECT_EQ(d->loops_left.load(), -4); // endless, but not "loop forever"
    EXPECT_EQ(se_slots[3].loop_forever, 0);
    EXPECT_EQ(d->fade_direction.load(), 0); // a fade of 0 ms is none
}

TEST_F(InstructionTest, EffectVolumeFadeStopAndWaits)
{
    load("S", "se 0 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "se 1 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "se 2 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "se_volume 0 3 400\n"
              "yield\n"
              "se_wait_fade 1\n"
              "se_fade 1 300\n"
              "var 1 10 0 1\n"
              "yield\n"
              "se_stop 255\n"
              "se_wait 3\n"
              "var 1 11 0 1\n"
              "yield\n");
    frame();
    EXPECT_EQ(se_slots[0].volume, 3);
    EXPECT_EQ(get_slot_channel(0)->ramp_length, 400u);
    EXPECT_EQ(get_slot_channel(0)->target_volume, 300);
    // 0x32 before the fade: the effect is playing, so the wait is set, and
    // the fade instruction then clears every wait of the slot.
    frame();
    EXPECT_EQ(script_vars[10], 0);
    frame();
    EXPECT_EQ(get_slot_channel(1)->fade_direction.load(), -1);
    EXPECT_EQ(se_slots[1].in_use, 0);
    EXPECT_EQ(se_slots[1].wait_for_fade_end, 0);
    EXPECT_EQ(script_vars[10], 1);
    // 0x31 on a slot whose effect is over still yields one frame.
    frame();
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        EXPECT_EQ(get_slot_channel(k), nullptr) << k;
        EXPECT_EQ(se_slots[k].in_use, 0) << k;
    }
    EXPECT_EQ(script_vars[11], 0);
    frame();
    EXPECT_EQ(script_vars[11], 1);
}

TEST_F(InstructionTest, SlotsAndKindsBeyondTheGamesAreRefused)
{
    load("S", "se 7 1 0 0 0 10 0 0 0 \"click\"\n"
              "se -1 1 0 0 0 10 0 0 0 \"click\"\n"
              "se_volume 9 3 0\n"
              "se_fade 5 100\n"
              "se_stop 6\n"
              "voice 0 -1 0 5 0 0 \"ali_001\"\n"
              "se_wait 8\n"
              "var 1 10 0 1\n"
              "yield\n");
    ASSERT_TRUE(play_sound(5, "click.ogg", 0, 1000, -1, 0, 0, 0, 0, 0)); // a system sound
    frame();
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++) {
        if (slot == 5)
            continue;
        EXPECT_EQ(get_slot_channel(slot), nullptr) << slot;
    }
    EXPECT_NE(get_slot_channel(5), nullptr);
    EXPECT_EQ(voice_bank, 0);
    EXPECT_STREQ(last_voice_name, "ali_001.ogg");
    EXPECT_EQ(script_vars[10], 0); // se_wait yields in every case
    frame();
    EXPECT_EQ(script_vars[10], 1);
    EXPECT_TRUE(take_captured_message_boxes().empty());
}

// An effect's name must fit the slot's 20 bytes with its extension. One that
// does not is missing: its box shows it cut to 19 bytes, nothing plays and the
// slot is free again.
TEST_F(InstructionTest, EffectNamesTooLongForTheSlotAreMissing)
{
    load("S", "se 0 1 0 0 0 10 0 0 0 \"abcdefghijklmno\"\n"
              ".unchecked se 1 1 0 0 0 10 0 0 0 \"abcdefghijklmnop\"\n"
              ".unchecked se 2 1 0 0 0 10 0 0 0 \"click.ogg.abcdefghijklm\"\n"
              "yield\n");
    frame();
    struct Case {
        const char *shown; // in the box and the slot
        int in_use;
    } cases[] = {
        {"abcdefghijklmno.ogg", 1}, // 19 bytes fit (but no archive holds so long a name)
        {"abcdefghijklmnop", 0},    // 16 and ".ogg" do not
        {"click.ogg.abcdefghi", 0}, // a name with its own extension is cut too
    };
    std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(boxes[k].text, missing_box(cases[k].shown)) << k;
        EXPECT_STREQ(se_slots[k].name, cases[k].shown) << k;
        EXPECT_EQ(se_slots[k].in_use, cases[k].in_use) << k;
        EXPECT_EQ(get_slot_channel(k), nullptr) << k;
    }
}

TEST_F(InstructionTest, VoicesTakeLipSyncOperandsFromVariablesAndSkipKeepsTheBank)
{
    load("V", "var 1 30 0 4\n"
              "var 1 31 0 9\n"
              "voice 1 30 2 0 0 0 \"ali_001\"\n"
              "yield\n"
              "voice2 3 30 31 1 0 0 \"ALI_001.OGG\"\n"
              "yield\n"
              "voice 0 -1 0 0 0 0 \"ali_002\"\n"
              "yield\n"
              "voice_stop 0\n"
              "yield\n");
    frame();
    EXPECT_EQ(voice_slots[0].lipsync_layer, 4);
    EXPECT_EQ(voice_slots[0].lipsync_track, 2);
    EXPECT_EQ(voice_slots[0].lipsync_active, 1);
    EXPECT_EQ(voice_slots[0].playing, 1);
    EXPECT_STREQ(last_voice_name, "ali_001.ogg");
    ASSERT_NE(get_slot_channel(VOICE_SLOT_BASE + 4), nullptr);
    uint8_t opcode_before = last_opcode;

    // In skip mode the second voice is not played and its mouth stays still.
    message_state.skip_mode = 1;
    frame();
    EXPECT_EQ(last_opcode, opcode_before); // 0x27 leaves last_opcode alone
    EXPECT_STREQ(last_voice_name, "ALI_001.OGG");
    EXPECT_EQ(voice_bank, 1);
    EXPECT_EQ(voice_slots[1].lipsync_active, 0);
    EXPECT_EQ(get_slot_channel(VOICE_SLOT_BASE + 7), nullptr);
    message_state.skip_mode = 0;

    // A missing voice: its box, and the name still recorded.
    frame();
    std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, missing_box("ali_002.ogg"));
    EXPECT_STREQ(last_voice_name, "ali_002.ogg");
    EXPECT_EQ(voice_bank, 0);
    frame();
    EXPECT_EQ(voice_bank, 1);
}

// A "%V" message reveals over the length of the voice before it: 2 x a
// hundredth of the stream's bytes, 70560 for 20 s of 44.1 kHz stereo. The
// value passes 16 bits (cut to 16 bits it would be 5024, and the whole text
// would stand after 5 s); variable 993, the scripts' 16-bit mirror, holds at
// its bound.
TEST_F(InstructionTest, AVoiceTimedRevealLongerThanSixteenBitsKeepsItsLength)
{
    use_fake_fonts(1); // the message is laid out without the system's faces
    tone("voice", "ali_020.ogg", {"0:20"});
    pack();
    load("V", "voice 0 -1 0 0 0 0 \"ali_020\"\n"
              "message 1 0 15 \"%Vabcdefghij\"\n"
              "end\n");
    frame();
    const MessageState &m = message_state;
    ASSERT_STREQ(m.text, "abcdefghij");
    ASSERT_EQ(m.voice_reveal, 1);
    EXPECT_EQ(m.voice_reveal_ms, 70560);
    EXPECT_EQ(read_script_var(993), 32767);

    // Ten bytes over 70.56 s: one at the start, one more each 7.056 s.
    struct RevealPoint {
        uint32_t after_ms;
        int shown;
    };
    const RevealPoint points[] = {{0, 1}, {5024, 1}, {35280, 6}, {60000, 9}, {70559, 10}, {70560, 10}, {90000, 10}};
    for (const RevealPoint &p : points) {
        SCOPED_TRACE(p.after_ms);
        advance_virtual_clock(p.after_ms - (get_clock_ms() - (uint32_t)m.voice_reveal_start));
        EXPECT_EQ(reveal_text(m.text, (uint32_t)m.voice_reveal_ms, (uint32_t)m.voice_reveal_start, 15), p.shown);
    }
    message_state = MessageState{};
    free_glyph_caches();
    use_fake_fonts(0);
}

TEST_F(InstructionTest, AbortStopsTheScriptsEffectsAndVoicesAndStatusSeesTheSample)
{
    load("A", "se 0 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "se 4 -1 0 0 0 10 0 0 0 \"rain\"\n"
              "voice 0 -1 0 0 0 0 \"ali_001\"\n"
              "yield\n"
              "status\n"
              "yield\n");
    frame();
    ASSERT_TRUE(play_voice_sample(1, 0));
    SoundChannel *v = get_slot_channel(VOICE_SLOT_BASE + 4);
    ASSERT_NE(v, nullptr);
    frame();
    EXPECT_EQ(script_vars[VAR_VOICE_SAMPLE_BUSY], 1);
    EXPECT_TRUE(abort_script());
    EXPECT_EQ(get_slot_channel(0), nullptr);
    EXPECT_EQ(get_slot_channel(4), nullptr);
    EXPECT_EQ(se_slots[0].in_use, 1); // the records stay
    EXPECT_EQ(v->fade_direction.load(), -1);
    EXPECT_EQ(get_slot_channel(VOICE_SLOT_BASE + VOICE_SAMPLE_CHANNEL)->fade_direction.load(), -1);
}
