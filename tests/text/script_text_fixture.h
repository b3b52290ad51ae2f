// Text tests that run scripts: a fresh folder as the current directory, the
// virtual clock, captured message boxes, the interpreter's state from zero,
// and a script assembled with ryk from its text.
#pragma once
#include "tests/text/text_fixture.h"

#include "common/game_data.h"
#include "common/script_vars.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "script/frame_timers.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/message_window.h"
#include "text/read_flags.h"

// Runs a script from its text against an interpreter with nothing left over from the test before.
// SetUp moves into a new folder, starts the virtual clock at now and zeroes the shared globals;
// load then assembles the text to TEST.ryk in that folder, and each tick runs the interpreter
// once. A test must call load before its first tick. TearDown undoes the folder and the clock.
class ScriptTextTest : public TextTest {
protected:
    std::string folder, previous;
    uint32_t now = 1000;
    void SetUp() override
    {
        TextTest::SetUp();
        // Counts across the tests of the process, so each gets a folder of its own.
        static int n = 0;
        folder = make_test_folder("script" + std::to_string(n++));
        ASSERT_TRUE(get_current_directory(&previous));
        ASSERT_TRUE(set_current_directory(folder.c_str()));
        enable_virtual_clock(1, now);
        begin_message_box_capture();
        reset_game_data(&game_data);
        unload_script();
        memset(script_vars, 0, sizeof script_vars);
        memset(&auto_mode, 0, sizeof auto_mode);
        memset(&choice_state, 0, sizeof choice_state);
        memset(&message_window_state, 0, sizeof message_window_state);
        clear_read_flags();
        close_allowed = 0;
        input_locked = 0;
        last_opcode = 0;
    }
    void TearDown() override
    {
        unload_script();
        set_current_directory(previous.c_str());
        enable_virtual_clock(0, 0);
        TextTest::TearDown();
    }
    void load(const std::string &text)
    {
        write_test_file(folder + "/in.txt", text);
        std::string err;
        ASSERT_EQ(run_cached_tool({"ryk", "asm", folder + "/in.txt", folder + "/TEST.ryk"}, folder + "/TEST.ryk",
                                  {folder + "/in.txt"}, &err),
                  0)
            << err;
        // The bare name is found because SetUp made this folder the current directory.
        ASSERT_EQ(load_script("TEST"), 1);
    }
    int tick()
    {
        // The clock and now move together, so the first tick runs at 1015 on both.
        advance_virtual_clock(15);
        now += 15;
        return vm_tick(now, 0);
    }
};
