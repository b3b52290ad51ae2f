// End to end: the real program starts its sound system with SDL's disk audio
// driver, the start script plays music, and the file the driver writes holds
// both tracks; losing the focus pauses the sound unless DeactivePlay keeps
// it going, and a reveal paced by its voice waits with the voice. The sounds
// are made with oggtone and arc, the scripts with ryk.
#include <gtest/gtest.h>

#include <cstring>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/audio.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "shell/config.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

namespace {

std::string disk_file;

// The game folder with bgm.arc and a start script that plays it; the audio
// goes to a file; DeactivePlay as given.
std::string make_sound_game(int deactive_play)
{
    std::string game = make_test_game("game", "    bgm 0 0 5 -1 0 \"theme\"\n"
                                               "idle:\n"
                                               "    yield\n"
                                               "    jump idle\n");
    make_test_folder("game/bgm");
    make_tone_file(game + "/bgm/theme.ogg", {"440:20"});
    make_tone_file(game + "/bgm/theme.sub", {"--left", "660:20"});
    pack_sound_archive(game + "/bgm.arc", game + "/bgm");
    install_test_game(game);
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t volumes[14];
    for (int32_t &v : volumes)
        v = 1000;
    uint8_t volume_bytes[sizeof volumes];
    memcpy(volume_bytes, volumes, sizeof volumes); // little-endian, as the registry keeps them
    write_registry_value(key, "Volume", REGISTRY_BINARY, volume_bytes, sizeof volume_bytes);
    int32_t flag = deactive_play;
    write_registry_value(key, "DeactivePlay", REGISTRY_BINARY, &flag, sizeof flag);
    close_registry_key(key);
    disk_file = make_test_folder("disk") + "/out.raw";
    use_disk_audio(disk_file);
    return game;
}

// What the driver has written so far, as stereo frames.
Capture written()
{
    return read_disk_audio(disk_file);
}

// Runs frames while real time passes (the driver writes at the pace of a
// sound card) until the file holds at least frames frames.
void play_until(size_t frames)
{
    play_until_written(disk_file, frames);
}

} // namespace

TEST(SoundEndToEnd, TheStartScriptsMusicReachesTheDeviceAndPausesWithTheFocus)
{
    make_sound_game(0);
    ASSERT_TRUE(start_game());
    ASSERT_NE(sound_system, nullptr);
    EXPECT_EQ(sound_system->error, 0);
    play_until(frames_of_ms(100));
    size_t start = written().frames();
    play_until(start + frames_of_ms(600));
    Capture capture = written();
    // Mix 5: each track at half the music volume, 6 dB down. The main track
    // sounds on both sides, the ".sub" track (left only) with it.
    size_t at = capture.frames() - frames_of_ms(300);
    EXPECT_GT(tone_amplitude(capture, 1, at, frames_of_ms(200), 440), 0.2);
    EXPECT_GT(tone_amplitude(capture, 0, at, frames_of_ms(200), 660), 0.2);
    EXPECT_LT(tone_amplitude(capture, 1, at, frames_of_ms(200), 660), 0.02);

    // Deactivated, the sounds pause: the device goes on writing silence.
    set_window_focus(0);
    run_game_frames(2);
    size_t paused_from = written().frames() + frames_of_ms(100);
    play_until(paused_from + frames_of_ms(300));
    capture = written();
    EXPECT_LT(rms(capture, 1, paused_from, frames_of_ms(200)), 1.0);
    set_window_focus(1);
    run_game_frames(2);
    size_t resumed_from = written().frames() + frames_of_ms(100);
    play_until(resumed_from + frames_of_ms(300));
    EXPECT_GT(tone_amplitude(written(), 1, resumed_from, frames_of_ms(200), 440), 0.2);
    stop_game();
    EXPECT_EQ(sound_system, nullptr);
}

TEST(SoundEndToEnd, WithDeactivePlayTheMusicSoundsOnWithoutTheFocus)
{
    make_sound_game(1);
    ASSERT_TRUE(start_game());
    ASSERT_EQ(sound_system->manager->global_focus, 1);
    play_until(frames_of_ms(300));
    set_window_focus(0);
    run_game_frames(2);
    size_t from = written().frames() + frames_of_ms(100);
    play_until(from + frames_of_ms(300));
    EXPECT_GT(tone_amplitude(written(), 1, from, frames_of_ms(200), 440), 0.2);
    stop_game();
}

// A reveal paced by its voice stands with the voice while the window is
// inactive: the voice pauses, and after the focus comes back the text goes on
// from where it stood, not from where the time away would have carried it.
TEST(SoundEndToEnd, AVoicePacedRevealStandsWithItsPausedVoice)
{
    std::string game = make_test_game("paced", "    voice 0 -1 0 0 0 0 \"talk\"\n"
                                                "    message 1 0 15 \"%Vabcdefghijklmnopqrst\"\n"
                                                "idle:\n"
                                                "    yield\n"
                                                "    jump idle\n");
    make_test_folder("paced/voice");
    make_tone_file(game + "/voice/talk.ogg", {"440:2"});
    pack_sound_archive(game + "/voice.arc", game + "/voice");
    install_test_game(game);
    use_fake_fonts(1);
    begin_audio_capture();
    ASSERT_TRUE(start_game());
    use_instant_text_settings();
    const MessageState &m = message_state;
    for (int n = 0; n < 20 && !m.voice_reveal; n++)
        run_game_frames(1);
    ASSERT_TRUE(m.voice_reveal);
    // Some characters in, the window loses the focus for about a third of the
    // reveal.
    const uint32_t third = (uint32_t)m.voice_reveal_ms / 3;
    run_game_frames((int)(third / 15));
    const int before = m.revealed_bytes;
    ASSERT_GT(before, 1);
    set_window_focus(0);
    run_game_frames(2);
    SoundChannel *voice = get_slot_channel(VOICE_SLOT_BASE + voice_channel_table[voice_bank][0][0]);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->paused.load(), 1);
    run_game_frames((int)(third / 15));
    set_window_focus(1);
    run_game_frames(2);
    EXPECT_EQ(voice->paused.load(), 0);
    EXPECT_LE(m.revealed_bytes, before + 1);
    EXPECT_FALSE(m.complete);
    stop_game();
    end_audio_capture();
    use_fake_fonts(0);
}
