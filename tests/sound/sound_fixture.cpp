// The sound tests' fixture: tone files, archives, expected decodes, the
// capture-mode sound system and the paced pull of its output.
#include "tests/sound/sound_fixture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <vorbis/vorbisfile.h>

#include "common/config_record.h"
#include "common/game_data.h"
#include "common/script_vars.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "text/message_state.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"

// Gives each test a fresh install folder, cleared global sound state and a virtual clock, then
// hands the mixed output back as samples. A test calls tone() to write files, pack() to turn their
// folders into archives, and only then starts sounds. pull() alternates between waiting for the
// streaming threads, mixing one step and moving the clock by that step. The script fixture adds
// assembling, loading and ticking on the same clock. The counter below keeps the folders of tests
// in one process apart.
static int fixture_count = 0;

// A failed assertion leaves only this helper, so the calling test runs on unless it checks for the
// failure itself.
void make_tone_file(const std::string &path, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"oggtone", path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    ASSERT_EQ(run_cached_tool(argv, path, {}, &err), 0) << err;
}

void pack_sound_archive(const std::string &archive, const std::string &folder)
{
    std::string err;
    ASSERT_EQ(run_command({"arc", "pack", archive, folder}, nullptr, &err), 0) << err;
}

std::vector<int16_t> decode_tone_file(const std::string &path, int *channels, int *rate)
{
    std::vector<int16_t> pcm;
    OggVorbis_File vf;
    // A function that returns a value cannot use ASSERT, so a failed open is recorded and the
    // result is empty, with channels and rate left untouched.
    if (ov_fopen(path.c_str(), &vf) != 0) {
        ADD_FAILURE() << "cannot decode " << path;
        return pcm;
    }
    if (channels)
        *channels = ov_info(&vf, 0)->channels;
    if (rate)
        *rate = (int)ov_info(&vf, 0)->rate;
    char buffer[8192];
    int bitstream;
    long n;
    // Asks for little-endian, 2-byte, signed samples. The result counts bytes, so 4096 bytes add
    // 2048 values; zero or a negative result ends the loop.
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) {
        size_t at = pcm.size();
        pcm.resize(at + (size_t)n / 2);
        memcpy(pcm.data() + at, buffer, (size_t)n);
    }
    ov_clear(&vf);
    return pcm;
}

void SoundTest::SetUp()
{
    install = make_test_folder("install" + std::to_string(fixture_count++));
    memset(&config_values, 0, sizeof config_values);
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", install.c_str());
    for (int i = CONFIG_VOICE_VOLUME; i <= CONFIG_SE_VOLUME; i++)
        config_values.values[i] = 1000;
    memset(se_slots, 0, sizeof se_slots);
    memset(&bgm_state, 0, sizeof bgm_state);
    memset(voice_slots, 0, sizeof voice_slots);
    voice_bank = 0;
    sample_speaker = 0;
    message_state = MessageState{};
    reset_game_data(&game_data);
    // The clock and the capture are set up before the sound system is created, and TearDown()
    // undoes the three in reverse order.
    enable_virtual_clock(1, now);
    begin_audio_capture();
    ASSERT_TRUE(create_sound_system(nullptr, 0));
}

void SoundTest::TearDown()
{
    free_sound_system();
    end_audio_capture();
    enable_virtual_clock(0, 0);
}

std::string SoundTest::tone(const std::string &archive_folder, const std::string &name,
                            const std::vector<std::string> &args)
{
    std::string folder = install + "/" + archive_folder;
    bool known = false;
    for (const std::string &f : archive_folders)
        known = known || f == archive_folder;
    if (!known) {
        // make_test_folder() is given a path below the test root, so the root and its slash are
        // cut off: with root "/tmp/t", "/tmp/t/install0" becomes "install0".
        make_test_folder(install.substr(test_root().size() + 1) + "/" + archive_folder);
        archive_folders.push_back(archive_folder);
    }
    std::string path = folder + "/" + name;
    make_tone_file(path, args);
    return path;
}

// May be called again after further tone() calls; every folder recorded so far is then packed
// anew.
void SoundTest::pack()
{
    for (const std::string &f : archive_folders)
        pack_sound_archive(install + "/" + f + ".arc", install + "/" + f);
}

// The limit is 20 s of real time, because the virtual clock stands still while this polls. A
// condition that already holds returns at once.
static int wait_until(const std::function<bool()> &done)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 1;
}

void SoundTest::wait_started(SoundChannel *channel)
{
    ASSERT_TRUE(wait_until([channel] {
        int32_t state = channel->state.load();
        // Failed and finished channels end the wait too, so the caller must look at the state if
        // it matters.
        return state == CHANNEL_FAILED || state == CHANNEL_FINISHED ||
               (channel->buffer && !channel->play_pending.load());
    })) << "the channel never started";
}

void SoundTest::wait_passes(int passes, SoundChannel *extra)
{
    // All counters are read before the first wait, so the channels make their passes side by side.
    // The first pass counted may have begun before the reading; with two, the second is wholly
    // later.
    std::vector<std::pair<SoundChannel *, uint32_t>> live;
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++)
        if (SoundChannel *c = get_slot_channel(slot))
            live.push_back({c, c->passes.load()});
    if (extra)
        live.push_back({extra, extra->passes.load()});
    for (auto &[c, start] : live) {
        SoundChannel *channel = c;
        uint32_t from = start;
        ASSERT_TRUE(wait_until([channel, from, passes] {
            // A finished channel no longer has to make passes. The unsigned difference survives a
            // wrap: from 0xFFFFFFFF to 1 is 2 passes.
            return channel->state.load() == CHANNEL_FINISHED || channel->passes.load() - from >= (uint32_t)passes;
        })) << "a streaming thread stopped making passes";
    }
}

// step_ms must be above 0, or the capture never grows and the loop does not end.
Capture SoundTest::pull(uint32_t ms, uint32_t step_ms, SoundChannel *extra)
{
    Capture capture;
    size_t total = frames_of_ms(ms);
    size_t step = frames_of_ms(step_ms);
    while (capture.frames() < total) {
        wait_passes(2, extra);
        // The last step takes what is left: 5292 frames in steps of 2205 give 2205, 2205 and 882,
        // moving the clock 50, 50 and 20 ms.
        size_t n = total - capture.frames() < step ? total - capture.frames() : step;
        size_t at = capture.samples.size();
        capture.samples.resize(at + 2 * n);
        mix_captured_audio(sound_system->manager->device, capture.samples.data() + at, (uint32_t)n);
        advance_virtual_clock((uint32_t)(n * 1000 / 44100));
    }
    return capture;
}

void SoundScriptTest::SetUp()
{
    // Comes first because it makes the install folder that becomes the current directory below.
    SoundTest::SetUp();
    ASSERT_TRUE(get_current_directory(&previous_directory));
    ASSERT_TRUE(set_current_directory(install.c_str()));
    begin_message_box_capture();
    unload_script();
    memset(script_vars, 0, sizeof script_vars);
    vm_timer = VmTimer{};
    script_wait = ScriptWait{};
    auto_mode = AutoMode{};
    script_call_stack = ScriptCallStack{};
    reset_transition_state();
    memset(last_voice_name, 0, sizeof last_voice_name);
    close_allowed = 0;
    input_locked = 0;
    last_opcode = 0;
}

void SoundScriptTest::TearDown()
{
    unload_script();
    set_current_directory(previous_directory.c_str());
    SoundTest::TearDown();
}

void SoundScriptTest::load(const std::string &name, const std::string &text)
{
    std::string source = install + "/" + name + ".txt";
    write_test_file(source, text);
    std::string err;
    const std::string script = install + "/" + name + ".ryk";
    // The source is passed as an input as well, since the command line stays the same when only
    // the text changes.
    ASSERT_EQ(run_cached_tool({"ryk", "asm", source, script}, script, {source}, &err), 0) << err;
    ASSERT_EQ(load_script(name.c_str()), 1);
}

int32_t SoundScriptTest::frame(uint32_t elapsed_ms)
{
    advance_virtual_clock(elapsed_ms);
    // Read back from the clock rather than added up, because pull() advances the clock without
    // updating now.
    now = get_clock_ms();
    update_frame_timers(elapsed_ms, now);
    return vm_tick(now, 0);
}
