// Voices: the bank switch, channels and volumes by kind and speaker, mutes
// and volume changes of groups, the pan from the pan table and the sprites,
// skipping, the samples, auto mode waiting for the voice, and the pan table
// reader.
#include "tests/sound/sound_fixture.h"

#include <cstring>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/game_data.h"
#include "media/pan_table.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "scene/layer.h"
#include "script/frame_timers.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

namespace {

// pan.dat written with the pandat tool from its text form.
void write_pan_table(const std::string &install, const std::string &text)
{
    write_test_file(install + "/pan.txt", text);
    std::string err;
    ASSERT_EQ(run_command({"pandat", "pack", install + "/pan.txt", install + "/pan.dat"}, nullptr, &err), 0) << err;
}

class VoiceTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        for (const char *name : {"ali_001.ogg", "ali_002.ogg", "ali_003.ogg", "fin_001.ogg", "mob_001.ogg",
                                 "s_cor07.ogg"})
            tone("voice", name, {"440:2"});
        pack();
        for (Layer &layer : layers)
            layer = Layer{};
        free_pan_table();
    }
    void TearDown() override
    {
        free_pan_table();
        SoundTest::TearDown();
    }

    SoundChannel *voice_channel(int channel) { return get_slot_channel(VOICE_SLOT_BASE + channel); }

    StoryVoiceResult voice(int slot, const char *name, int kind, int32_t pan = 0, int32_t layer = -1)
    {
        char file[20];
        return start_story_voice(slot, name, kind, pan, 0, layer, 3, file);
    }

    static void place_sprite_layer(int layer, const char *image, int left, int width)
    {
        layers[layer].visible = 1;
        snprintf(layers[layer].name, sizeof layers[layer].name, "%s", image);
        layers[layer].src = {0, 0, width, 500};
        layers[layer].dst = {left, 0, left + width, 500};
    }
};

} // namespace

// Every line switches the bank before it plays, so from bank 0 the first
// line takes channel 4, the next channel 0, the third channel 4 again.
TEST_F(VoiceTest, LinesInARowAlternateBanksAndThePreviousLineFadesOut)
{
    EXPECT_EQ(voice(0, "ali_001", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING);
    EXPECT_EQ(voice_bank, 1);
    SoundChannel *first = voice_channel(4);
    ASSERT_NE(first, nullptr);
    wait_started(first);
    EXPECT_TRUE(is_voice_playing());

    EXPECT_EQ(voice(0, "ali_002", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING);
    EXPECT_EQ(voice_bank, 0);
    EXPECT_EQ(first->fade_direction.load(), -1);
    EXPECT_EQ(first->fade_length, (uint32_t)VOICE_FADE_MS);
    SoundChannel *second = voice_channel(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->fade_direction.load(), 0);

    EXPECT_EQ(voice(0, "ali_003", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING);
    EXPECT_EQ(second->fade_direction.load(), -1);
    EXPECT_EQ(voice_bank, 1);
    ASSERT_NE(voice_channel(4), nullptr); // back on the first line's channel
    EXPECT_EQ(voice_channel(4)->fade_direction.load(), 0);
    EXPECT_TRUE(voice_slots[0].playing);

    // stop_voice(-1) fades the current bank and switches.
    stop_voice(-1);
    EXPECT_EQ(voice_channel(4)->fade_direction.load(), -1);
    EXPECT_EQ(voice_bank, 0);
    pull(200);
    wait_passes(4);
    EXPECT_FALSE(is_voice_playing());
}

TEST_F(VoiceTest, OtherVoicesUseTheCommonVolumeAndFollowTheirSprite)
{
    config_values.values[CONFIG_OTHER_VOICE_VOLUME] = 350;
    config_values.values[CONFIG_VOICE_VOLUME + 0] = 900;
    write_pan_table(install, "200 ali_a ali_\n0 mob_a mob_\n");
    ASSERT_TRUE(load_pan_table());
    place_sprite_layer(3, "ALI_A", 200, 400);
    EXPECT_EQ(voice(1, "ali_001.ogg", VOICE_KIND_OTHER, VOICE_PAN_FOLLOWS_SPRITE), STORY_VOICE_PLAYING);
    EXPECT_EQ(voice_bank, 1);
    SoundChannel *c = voice_channel(7); // bank 1, slot 1, kind 1
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->volume.load(), 350);
    EXPECT_EQ(c->pan.load(), 0); // the sprite stands on its reference position
    EXPECT_EQ(voice_slots[1].pan_from_sprite, 1);
    EXPECT_EQ(voice_slots[1].sprite_layer, 3);
    wait_started(c);

    layers[3].dst.left = 800; // 600 to the right of the record's x
    update_voice_pan();
    EXPECT_EQ(c->pan.load(), 1000);
    layers[3].dst.left = -100; // 300 to the left
    update_voice_pan();
    EXPECT_EQ(c->pan.load(), -500);
    config_values.values[CONFIG_DISABLE_PAN] = 1;
    update_voice_pan();
    EXPECT_EQ(c->pan.load(), 0);
    wait_passes(2);
    EXPECT_EQ(c->pan_change_pending, 0);
}

TEST_F(VoiceTest, PansFromOperandsSpritesAndTheirRecords)
{
    write_pan_table(install, "100 ali_a ali_\n100 fin_a\n");
    ASSERT_TRUE(load_pan_table());
    struct Case {
        int left, width, x;
        int32_t pan;
    } cases[] = {
        {700, 400, 100, 1000}, {-200, 400, 100, -500}, {100, 400, 100, 0}, {5000, 10, 0, 1000}, {160, 0, 100, 150},
    };
    for (const Case &c : cases) {
        place_sprite_layer(2, "x", c.left, c.width);
        EXPECT_EQ(pan_for_layer(2, c.x), c.pan) << c.left << " " << c.width;
    }
    // A source rectangle from a save can be anything: no division by zero.
    layers[2].src = {0, 0, -800, 1};
    EXPECT_EQ(pan_for_layer(2, 0), 1000);
    layers[2].dst.left = 0;
    EXPECT_EQ(pan_for_layer(2, 0), 0);
    EXPECT_EQ(pan_for_layer(9, 0), 0);

    int32_t x = 0, layer = 0;
    for (Layer &l : layers)
        l = Layer{};
    EXPECT_EQ(voice_pan_from_sprites("ali_001.ogg", &x, &layer), NO_VOICE_PAN);
    place_sprite_layer(5, "fin_a", 400, 200); // an empty prefix takes every voice
    place_sprite_layer(4, "ali_a", 300, 200);
    EXPECT_EQ(voice_pan_from_sprites("ALI_001.ogg", &x, &layer), 400); // layer 4 comes first
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(x, 100);
    layers[4].visible = 0;
    EXPECT_EQ(voice_pan_from_sprites("ali_001.ogg", &x, &layer), 600);
    EXPECT_EQ(layer, 5);

    // Operands are tenths; 101 without a matching sprite is centred.
    for (Layer &l : layers)
        l = Layer{};
    voice(0, "ali_001", VOICE_KIND_CHARACTER, -40);
    EXPECT_EQ(voice_channel(4)->pan.load(), -400);
    voice(0, "ali_002", VOICE_KIND_CHARACTER, VOICE_PAN_FOLLOWS_SPRITE);
    EXPECT_EQ(voice_channel(0)->pan.load(), 0);
    EXPECT_EQ(voice_slots[0].pan_from_sprite, 0);
    config_values.values[CONFIG_DISABLE_PAN] = 1;
    voice(0, "ali_003", VOICE_KIND_CHARACTER, 70);
    EXPECT_EQ(voice_channel(4)->pan.load(), 0);
}

TEST_F(VoiceTest, SpeakersOwnVolumesAndMutesAndAnUnlistedOneUsesIndexTwentyOne)
{
    EXPECT_EQ(voice_prefix_index("ALI_001.ogg"), 0);
    EXPECT_EQ(voice_prefix_index("fin_001"), 5);
    EXPECT_EQ(voice_prefix_index("mob_001"), SPEAKER_UNLISTED);
    EXPECT_EQ(voice_prefix_index("al"), SPEAKER_UNLISTED);

    config_values.values[21] = 250;
    EXPECT_EQ(voice(0, "mob_001", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING);
    EXPECT_EQ(voice_channel(4)->volume.load(), 250);
    EXPECT_EQ(voice_slots[0].speaker, SPEAKER_UNLISTED);
    config_values.values[46] = 1;
    EXPECT_EQ(voice(0, "mob_001", VOICE_KIND_CHARACTER), STORY_VOICE_SKIPPED);
    EXPECT_EQ(voice_channel(0), nullptr);
    // The muted line still switched the bank and faded the previous one out.
    EXPECT_EQ(voice_bank, 0);
    EXPECT_EQ(voice_channel(4)->fade_direction.load(), -1);
    // Other voices have a mute of their own.
    config_values.values[CONFIG_OTHER_VOICE_MUTE] = 1;
    EXPECT_EQ(voice(1, "ali_001", VOICE_KIND_OTHER), STORY_VOICE_SKIPPED);
    EXPECT_EQ(voice(1, "ali_001", 2), STORY_VOICE_SKIPPED); // no third kind
    EXPECT_EQ(voice(1, "ali_none", VOICE_KIND_CHARACTER), STORY_VOICE_MISSING);
}

TEST_F(VoiceTest, MutingAGroupFadesOutOnlyItsSpeakers)
{
    EXPECT_EQ(voice(0, "fin_001", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING); // speaker 5, group 1
    EXPECT_EQ(voice(1, "ali_001", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING); // speaker 0, group 0
    // Each line switched the bank first: slot 0 in bank 1 (channel 4), slot 1
    // in bank 0 (channel 1).
    SoundChannel *fin = voice_channel(4), *ali = voice_channel(1);
    ASSERT_NE(fin, nullptr);
    ASSERT_NE(ali, nullptr);
    set_voice_mute(1, 1); // group 0
    EXPECT_EQ(fin->fade_direction.load(), 0);
    EXPECT_EQ(ali->fade_direction.load(), -1);
    for (int s = 0; s < 5; s++)
        EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE + s], 1);
    EXPECT_EQ(config_values.values[CONFIG_VOICE_MUTE + 5], 0);
    EXPECT_TRUE(voice_mute_matches(1, 1));
    EXPECT_FALSE(voice_mute_matches(3, 1));
    set_voice_mute(0, 1); // group 1
    EXPECT_EQ(fin->fade_direction.load(), -1);
    EXPECT_EQ(fin->fade_length, (uint32_t)VOICE_FADE_MS);
    EXPECT_FALSE(voice_mute_matches(3, 1)); // 46 is still on
    set_voice_mute(2, 1);
    EXPECT_TRUE(voice_mute_matches(3, 1));
    EXPECT_EQ(config_values.values[44], 0); // type 2 sets only 46
    set_voice_mute(3, 0);
    for (int i = 38; i <= 47; i++)
        EXPECT_EQ(config_values.values[i], 0) << i;
    EXPECT_TRUE(voice_mute_matches(3, 0));
    EXPECT_TRUE(voice_mute_matches(2, 0));
}

TEST_F(VoiceTest, AllVoiceVolumesChangeAtOnceOnThePlayingVoices)
{
    voice(0, "ali_001", VOICE_KIND_CHARACTER);
    SoundChannel *c = voice_channel(4);
    wait_started(c);
    set_voice_volume_all(300);
    for (int i = 13; i <= 22; i++)
        EXPECT_EQ(config_values.values[i], 300) << i;
    wait_passes(2);
    EXPECT_EQ(c->volume.load(), 300);
}

TEST_F(VoiceTest, SamplesPlayOnChannelEightAtTheirSpeakersVolume)
{
    config_values.values[CONFIG_VOICE_VOLUME + 2] = 640;
    EXPECT_TRUE(play_voice_sample(7, 2)); // "s_cor07.ogg"
    EXPECT_EQ(sample_speaker, 2);
    SoundChannel *c = voice_channel(VOICE_SAMPLE_CHANNEL);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->volume.load(), 640);
    EXPECT_FALSE(play_voice_sample(8, 2));
    EXPECT_FALSE(play_voice_sample(1, 6));
    // Muting the sample's speaker fades it; a new line also fades it.
    EXPECT_TRUE(play_voice_sample(7, 2));
    set_voice_mute(1, 1);
    EXPECT_EQ(voice_channel(VOICE_SAMPLE_CHANNEL)->fade_direction.load(), -1);
}

// AutoMsg 1 and a 20-byte message: auto mode ends it 1500 ms after its timer
// started, but not while its voice still plays; once the voice is over the
// next pass ends it.
TEST_F(VoiceTest, AutoModeEndsAMessageAfterItsDelayButNotWhileItsVoicePlays)
{
    config_values.values[CONFIG_AUTO_MSG] = 1;
    for (int with_voice : {0, 1}) {
        SCOPED_TRACE(with_voice ? "with its voice" : "without a voice");
        auto_mode = AutoMode{1, 1, 20, now};
        message_state.click_wait = message_state.waiting = message_state.shown = 1;
        if (with_voice) {
            ASSERT_EQ(voice(0, "ali_001", VOICE_KIND_CHARACTER), STORY_VOICE_PLAYING);
            wait_started(voice_channel(4));
            ASSERT_TRUE(is_voice_playing());
        }
        update_frame_timers(15, now + 1499);
        EXPECT_EQ(message_state.waiting, 1);
        update_frame_timers(15, now + 1500);
        EXPECT_EQ(message_state.waiting, with_voice);
        if (with_voice) {
            stop_voice(-1);
            pull(200);
            wait_passes(4);
            ASSERT_FALSE(is_voice_playing());
            update_frame_timers(15, now + 1515);
            EXPECT_EQ(message_state.waiting, 0);
        }
        EXPECT_EQ(message_state.shown, 0);
    }
    message_state = MessageState{};
    auto_mode = AutoMode{};
    config_values.values[CONFIG_AUTO_MSG] = 0;
}

TEST_F(VoiceTest, DuringSkipVoicesPlayNothingAndTheBankStays)
{
    message_state.skip_mode = 1;
    char file[20];
    EXPECT_EQ(start_story_voice(0, "ali_001", VOICE_KIND_CHARACTER, 0, 0, 2, 4, file), STORY_VOICE_SKIPPED);
    EXPECT_STREQ(file, "ali_001.ogg");
    EXPECT_EQ(voice_bank, 0);
    EXPECT_EQ(voice_channel(4), nullptr);
    EXPECT_EQ(voice_slots[0].lipsync_active, 0);
    message_state.skip_mode = 0;
    message_state.read_skip = 1;
    EXPECT_EQ(start_story_voice(0, "ali_001", VOICE_KIND_CHARACTER, 0, 0, 2, 4, file), STORY_VOICE_SKIPPED);
    EXPECT_EQ(voice_bank, 0);
    message_state.read_skip = 0;
    // A voice meant to play starts its mouth track, also when it is missing.
    EXPECT_EQ(start_story_voice(0, "none", VOICE_KIND_CHARACTER, 0, 0, 2, 4, file), STORY_VOICE_MISSING);
    EXPECT_EQ(voice_slots[0].lipsync_active, 1);
    EXPECT_EQ(voice_slots[0].lipsync_layer, 2);
    EXPECT_EQ(voice_slots[0].lipsync_track, 4);
    // The mouth runs out once neither channel of the slot plays: a missing
    // voice never played, so its track is left to the script.
    EXPECT_FALSE(lipsync_voice_ended(0));
    EXPECT_EQ(start_story_voice(0, "ali_001", VOICE_KIND_CHARACTER, 0, 0, 2, 4, file), STORY_VOICE_PLAYING);
    EXPECT_FALSE(lipsync_voice_ended(0));
    stop_voice(-1); // the bank switches: the mouth may stop after its cycle
    EXPECT_TRUE(lipsync_voice_ended(0));
    // A name too long for the field is cut and counts as missing.
    EXPECT_EQ(start_story_voice(0, "ali_0123456789abcdef", VOICE_KIND_CHARACTER, 0, 0, -1, 0, file),
              STORY_VOICE_MISSING);
    EXPECT_EQ(strlen(file), 19u);
}

TEST(PanTableReader, ReadsRecordsAndRefusesDamagedFiles)
{
    std::string folder = make_test_folder("pan");
    write_pan_table(folder, "120 alice ali_\n-40 BOB_2\n");
    std::string good = read_test_file(folder + "/pan.dat");
    ASSERT_EQ(good.size(), 4u + 2 * 32);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(good.data());
    PanTable table;
    ASSERT_TRUE(parse_pan_table(bytes, good.size(), &table));
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.records[0].x, 120);
    EXPECT_STREQ(table.records[0].image, "alice");
    EXPECT_STREQ(table.records[0].prefix, "ali_");
    EXPECT_EQ(table.records[1].x, -40);
    EXPECT_STREQ(table.records[1].prefix, "");
    clear_pan_table(&table);
    // Trailing bytes after the records are ignored.
    std::string longer = good + "xyz";
    ASSERT_TRUE(parse_pan_table(reinterpret_cast<const uint8_t *>(longer.data()), longer.size(), &table));
    clear_pan_table(&table);

    struct Damage {
        const char *what;
        std::string bytes;
    };
    std::string huge = good, negative = good, open_image = good, open_prefix = good;
    write_u32_le(reinterpret_cast<uint8_t *>(&huge[0]), 0x7FFFFFFF);
    write_u32_le(reinterpret_cast<uint8_t *>(&negative[0]), 0xFFFFFFFF);
    memset(&open_image[4 + 4], 'i', PAN_IMAGE_BYTES);
    memset(&open_prefix[4 + 32 + 17], 'p', PAN_PREFIX_BYTES);
    Damage damages[] = {
        {"empty", ""}, {"short count", good.substr(0, 3)}, {"truncated record", good.substr(0, 4 + 32 + 31)},
        {"huge count", huge}, {"negative count", negative}, {"image unterminated", open_image},
        {"prefix unterminated", open_prefix},
    };
    for (const Damage &d : damages) {
        EXPECT_FALSE(parse_pan_table(reinterpret_cast<const uint8_t *>(d.bytes.data()), d.bytes.size(), &table))
            << d.what;
        EXPECT_EQ(table.count, 0);
        EXPECT_EQ(table.records, nullptr);
    }
}

TEST(PanTableReader, TheInstallFoldersFileIsReadOnceAndLookedUpWithoutCase)
{
    std::string folder = make_test_folder("panload");
    memset(&config_values, 0, sizeof config_values);
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", folder.c_str());
    EXPECT_TRUE(load_pan_table()); // missing: empty
    EXPECT_EQ(pan_table.count, 0);
    EXPECT_EQ(find_pan_record("alice"), nullptr);
    write_pan_table(folder, "1 alice ali_\n2 Alice x\n");
    ASSERT_TRUE(load_pan_table());
    ASSERT_NE(find_pan_record("ALICE"), nullptr);
    EXPECT_EQ(find_pan_record("ALICE")->x, 1); // the first record wins
    write_test_file(folder + "/pan.dat", std::string("\x05\0\0\0", 4));
    EXPECT_FALSE(load_pan_table()); // damaged: empty
    EXPECT_EQ(pan_table.count, 0);
    free_pan_table();
}
