// Shared by the sound tests: tone files made with oggtone and packed with arc
// into an install folder, their plain decode as the expected samples, and a
// sound system in capture mode whose mixed output is pulled while the
// streaming threads keep the rings filled (each pull waits for every live
// channel to make fresh passes, so the output does not depend on timing).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound_channel.h"
#include "tests/support/audio_capture.h"

// Runs oggtone (args after the output path); fails the test when it fails.
void make_tone_file(const std::string &path, const std::vector<std::string> &args);

// Packs the files of folder into archive (arc pack); fails the test when it fails.
void pack_sound_archive(const std::string &archive, const std::string &folder);

// The whole file decoded as 16-bit PCM (interleaved as stored).
std::vector<int16_t> decode_tone_file(const std::string &path, int *channels = nullptr, int *rate = nullptr);

class SoundTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes NAME.ogg with oggtone into the folder of archive (e.g. "se"), to
    // be packed by pack().
    std::string tone(const std::string &archive_folder, const std::string &name, const std::vector<std::string> &args);
    // Packs every folder made by tone() into FOLDER.arc in the install folder.
    void pack();

    // Waits until the channel's buffer has begun to play (its first chunk is
    // in the ring) or the channel failed or finished.
    void wait_started(SoundChannel *channel);
    // Waits until every live channel of the sound system (and extra, when
    // given) has made passes more passes.
    void wait_passes(int passes = 2, SoundChannel *extra = nullptr);
    // Pulls ms of mixed output in steps of step_ms, moving the virtual clock
    // along and letting the threads catch up before each step.
    Capture pull(uint32_t ms, uint32_t step_ms = 50, SoundChannel *extra = nullptr);

    std::string install;
    std::vector<std::string> archive_folders;
    uint32_t now = 5000;
};

// The sound instructions' tests: the install folder is the current directory,
// scripts are written in ryk's text form and run frame by frame.
class SoundScriptTest : public SoundTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Assembles text with ryk into NAME.ryk and loads it.
    void load(const std::string &name, const std::string &text);
    // One frame: the frame timers, then the interpreter.
    int32_t frame(uint32_t elapsed_ms = 15);
    std::string previous_directory;
};
