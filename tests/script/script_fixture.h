// Shared by the script engine's tests: scripts written in the assembler's
// text form and built with ryk (each also checked to disassemble and
// assemble back to the same bytes), a fresh game folder as the current
// directory, and the engine's script state reset.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

// Assembles text with ryk and returns the stored script; fails the test when
// ryk refuses it or when its disassembly does not assemble to the same bytes.
std::vector<uint8_t> assemble_text(const std::string &text);

// Runs "ryk dis" on stored bytes and returns the text.
std::string disassemble_bytes(const std::vector<uint8_t> &bytes);

class ScriptTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes NAME.ryk (assembled from text) into the game folder.
    void write_script(const std::string &name, const std::string &text);
    // Writes raw bytes as a file of the game folder.
    void write_raw(const std::string &file_name, const std::vector<uint8_t> &bytes);
    // Writes and loads the script; fails the test when the load fails.
    void load(const std::string &name, const std::string &text);

    // One frame: the frame timers, then the interpreter (the frame loop's order).
    int32_t frame(uint32_t elapsed_ms = 15);

    std::vector<CapturedMessageBox> boxes() { return take_captured_message_boxes(); }
    // How many close requests (WM_CLOSE) were posted since the last call.
    int closes_posted();

    std::string folder;
    std::string previous_directory;
    uint32_t now = 1000;
};

// The engine's Japanese box texts as captured (UTF-8, with "\r\n").
std::string end_of_script_text(const std::string &name);
std::string undefined_opcode_text(const std::string &name);
