// The script tests' fixture and the ryk round trip every fixture script takes.
#include "tests/script/script_fixture.h"

#include <cstring>

#include "common/game_data.h"
#include "common/script_vars.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "tests/support/test_support.h"

// Builds scripts with the ryk command line tool and runs them in a cleared engine. Text goes
// through assemble_text into a .ryk file in the test's own folder, which SetUp makes the current
// directory so that load_script finds it by bare name; frame then moves time on and runs the
// interpreter. The counter is shared by all folder-making helpers, so no two calls in one process
// use the same folder name.
static int fixture_count = 0;

std::vector<uint8_t> assemble_text(const std::string &text)
{
    std::string dir = make_test_folder("ryk" + std::to_string(fixture_count++));
    write_test_file(dir + "/in.txt", text);
    std::string err;
    int status = run_command({"ryk", "asm", dir + "/in.txt", dir + "/out.ryk"}, nullptr, &err);
    EXPECT_EQ(status, 0) << err << "\n" << text;
    std::string bytes = read_test_file(dir + "/out.ryk");
    // The bytes are compared, not the texts, so the listing may differ from the source in layout
    // and still pass.
    std::string listing;
    status = run_command({"ryk", "dis", dir + "/out.ryk"}, &listing, &err);
    EXPECT_EQ(status, 0) << err;
    write_test_file(dir + "/again.txt", listing);
    status = run_command({"ryk", "asm", dir + "/again.txt", dir + "/again.ryk"}, nullptr, &err);
    EXPECT_EQ(status, 0) << err << "\n" << listing;
    EXPECT_EQ(read_test_file(dir + "/again.ryk"), bytes) << "disassembly does not assemble back:\n" << listing;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string disassemble_bytes(const std::vector<uint8_t> &bytes)
{
    std::string dir = make_test_folder("dis" + std::to_string(fixture_count++));
    write_test_file(dir + "/in.ryk", std::string(bytes.begin(), bytes.end()));
    std::string out, err;
    EXPECT_EQ(run_command({"ryk", "dis", dir + "/in.ryk"}, &out, &err), 0) << err;
    return out;
}

void ScriptTest::SetUp()
{
    folder = make_test_folder("game" + std::to_string(fixture_count++));
    ASSERT_TRUE(get_current_directory(&previous_directory));
    ASSERT_TRUE(set_current_directory(folder.c_str()));
    // The clock starts at the same value as now, and frame adds the same amount to both, so they
    // stay equal.
    enable_virtual_clock(1, now);
    begin_message_box_capture();
    reset_game_data(&game_data);
    // Must come before the memset below, which wipes the buffer pointer that unloading needs.
    unload_script();
    memset(&script_file, 0, sizeof script_file);
    memset(&script_call_stack, 0, sizeof script_call_stack);
    memset(script_vars, 0, sizeof script_vars);
    memset(&vm_timer, 0, sizeof vm_timer);
    memset(&script_wait, 0, sizeof script_wait);
    memset(&auto_mode, 0, sizeof auto_mode);
    reset_transition_state();
    close_allowed = 0;
    closes_posted(); // none left from an earlier test
    input_locked = 0;
    last_opcode = 0;
    ending_script = 0;
}

void ScriptTest::TearDown()
{
    unload_script();
    set_current_directory(previous_directory.c_str());
}

void ScriptTest::write_script(const std::string &name, const std::string &text)
{
    write_raw(name + ".ryk", assemble_text(text));
}

void ScriptTest::write_raw(const std::string &file_name, const std::vector<uint8_t> &bytes)
{
    write_test_file(folder + "/" + file_name, std::string(bytes.begin(), bytes.end()));
}

void ScriptTest::load(const std::string &name, const std::string &text)
{
    write_script(name, text);
    // A failed ASSERT returns from this helper only; the calling test records the failure but runs
    // on.
    ASSERT_EQ(load_script(name.c_str()), 1);
}

int ScriptTest::closes_posted()
{
    int closes = 0;
    WindowMessage message;
    // Empties the whole queue: messages of other types are taken and dropped too, and a second
    // call in a row returns 0.
    while (take_window_message(&message))
        closes += message.type == WINDOW_MESSAGE_CLOSE;
    return closes;
}

int32_t ScriptTest::frame(uint32_t elapsed_ms)
{
    // Time moves before the interpreter runs, so the first default frame of a test executes at
    // 1015, not 1000.
    advance_virtual_clock(elapsed_ms);
    now += elapsed_ms;
    update_frame_timers(elapsed_ms, now);
    return vm_tick(now, 0);
}

std::string end_of_script_text(const std::string &name)
{
    return "[" + name + "]スクリプト終端を検出しました\r\n";
}

std::string undefined_opcode_text(const std::string &name)
{
    return "[" + name + "]未知のコマンドを検出しました\r\n";
}
