// Script files and the call stack: rotation, loading and its refusals, calls
// and returns, the abort, and the call stack's stored form.
#include "tests/script/script_fixture.h"

#include <cstdio>
#include <cstring>

#include "common/config_record.h"
#include "common/game_data.h"
#include "common/script_vars.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "tests/support/test_support.h"

TEST(ScriptRotation, EveryByteAndCountRoundTrips)
{
    for (int count = 0; count < 8; count++)
        for (int b = 0; b < 256; b++) {
            uint8_t stored = rotate_script_byte((uint8_t)b, count);
            EXPECT_EQ(unrotate_script_byte(stored, count), b) << count << " " << b;
            EXPECT_EQ(stored, (uint8_t)((b << count) | (b >> ((8 - count) & 7)))) << count << " " << b;
        }
    EXPECT_EQ(rotate_script_byte(0x81, 3), 0x0C);
}

class ScriptFileTest : public ScriptTest {};

TEST_F(ScriptFileTest, LoadsTheLooseFileWithItsTrailer)
{
    load("START", ".trailer 7 0xDEADBEEF\n    yield\n    end\n");
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(script_file.body_size, 3);
    EXPECT_EQ(script_file.trailer[0], 7u);
    EXPECT_EQ(script_file.trailer[1], 0xDEADBEEFu);
    EXPECT_EQ(script_file.from_patch, 0);
    EXPECT_EQ(script_file.pc, 0u);
    EXPECT_EQ(script_file.buffer[0], 0x08); // rotated back
    EXPECT_EQ(script_file.buffer[2], 0xFF);
    // The file name is matched without regard to case, like every game file.
    ASSERT_EQ(load_script("start"), 1);
    EXPECT_STREQ(script_file.name, "start");
}

// The loose file in the current directory wins over the patch archive, which
// wins over the base archive (both in the install folder); from_patch tells
// the patch archive apart. Each version of START stores its source in v1.
TEST_F(ScriptFileTest, LooseFileThenPatchArchiveThenBaseArchive)
{
    std::string install = make_test_folder("install");
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", install.c_str());
    struct Case {
        int loose, patch, base; // which sources hold START
        int source;             // 1 loose, 2 patch, 3 base, 0 none
    } cases[] = {
        {1, 1, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 2}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        std::string patch_dir = make_test_folder("patch"), base_dir = make_test_folder("base");
        std::string version[4];
        for (int n = 1; n <= 3; n++)
            version[n] = "    var 1 1 0 " + std::to_string(n) + "\n    yield\n    end\n";
        // Every archive holds another script, so an archive without START is searched too.
        write_test_file(patch_dir + "/OTHER.ryk", "12345678");
        write_test_file(base_dir + "/OTHER.ryk", "12345678");
        std::vector<uint8_t> bytes;
        if (c.patch) {
            bytes = assemble_text(version[2]);
            write_test_file(patch_dir + "/START.ryk", std::string(bytes.begin(), bytes.end()));
        }
        if (c.base) {
            bytes = assemble_text(version[3]);
            write_test_file(base_dir + "/START.ryk", std::string(bytes.begin(), bytes.end()));
        }
        std::string err;
        ASSERT_EQ(run_command({"arc", "pack", install + "/ORU+.ARC", patch_dir}, nullptr, &err), 0) << err;
        ASSERT_EQ(run_command({"arc", "pack", install + "/ORU.ARC", base_dir}, nullptr, &err), 0) << err;
        remove((folder + "/START.ryk").c_str());
        if (c.loose)
            write_script("START", version[1]);
        ASSERT_EQ(load_script("START"), c.source != 0) << c.loose << c.patch << c.base;
        if (!c.source)
            continue;
        EXPECT_EQ(script_file.from_patch, c.source == 2);
        script_vars[1] = 0;
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(script_vars[1], c.source) << c.loose << c.patch << c.base;
    }
    // Variable 933 reports the patch archive.
    remove((folder + "/START.ryk").c_str());
    std::vector<uint8_t> status = assemble_text("    status\n    yield\n");
    std::string patch_dir = make_test_folder("patch");
    write_test_file(patch_dir + "/START.ryk", std::string(status.begin(), status.end()));
    ASSERT_EQ(run_command({"arc", "pack", install + "/ORU+.ARC", patch_dir}, nullptr, nullptr), 0);
    ASSERT_EQ(load_script("START"), 1);
    frame();
    EXPECT_EQ(script_vars[933], 1);
    config_values.InstallDir[0] = '\0';
}

TEST_F(ScriptFileTest, RefusesShortFilesAndBadNames)
{
    write_raw("SHORT.ryk", {1, 2, 3, 4, 5, 6, 7});
    write_raw("EMPTY.ryk", {0, 0, 0, 0, 0, 0, 0, 0});
    write_script("A23456789012345X", "    end\n");
    load("START", "    end\n");
    struct Case {
        const char *name;
        int loads;
    } cases[] = {
        {"SHORT", 0},             // shorter than the trailer
        {"EMPTY", 1},             // a trailer and no code
        {"MISSING", 0},
        {"A23456789012345X", 1},  // 16 characters fit
        {"A23456789012345XY", 0}, // 17 do not
        {"../START", 0},          // names never leave the folder
        {"", 0},
    };
    for (const Case &c : cases) {
        load_script("START");
        EXPECT_EQ(load_script(c.name), c.loads) << c.name;
        // A failed load leaves no script loaded.
        EXPECT_EQ(script_file.buffer != nullptr, c.loads == 1) << c.name;
    }
    EXPECT_EQ(vm_tick(now, 0), 0); // no script: nothing runs
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptFileTest, EndingScriptsIgnoreCase)
{
    write_script("END_B", "    end\n");
    write_script("Other", "    end\n");
    ASSERT_EQ(load_script("end_b"), 1);
    EXPECT_EQ(ending_script, 1);
    ASSERT_EQ(load_script("Other"), 1);
    EXPECT_EQ(ending_script, 0);
    snprintf(game_data.ending_scripts[3], GAME_NAME_BYTES, "Other");
    ASSERT_EQ(load_script("OTHER"), 1);
    EXPECT_EQ(ending_script, 1);
}

TEST_F(ScriptFileTest, CallAndReturnContinueAfterTheCall)
{
    write_script("SUB", "    var 1 2 0 22\n    return\n");
    load("START", "    call \"SUB\"\n    var 1 3 0 33\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[2], 22);
    EXPECT_EQ(script_vars[3], 33);
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(script_call_stack.depth, 0);
    EXPECT_EQ(script_file.pc, 15u); // on the end marker, after the yield
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptFileTest, TheNinthNestedCallFailsAndTheScriptGoesOn)
{
    // Each level counts itself in variable 1 and calls itself again.
    load("DEEP", "    var 2 1 0 1\n    call \"DEEP\"\n    var 1 2 0 7\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_call_stack.depth, CALL_STACK_DEPTH);
    EXPECT_EQ(script_vars[1], 9);   // the first script and eight called ones
    EXPECT_EQ(script_vars[2], 7);   // the ninth call was refused, the script went on
    EXPECT_STREQ(script_file.name, "DEEP");
    EXPECT_EQ(close_allowed, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScriptFileTest, ReturningWithAnEmptyStackClosesTheGame)
{
    load("START", "    return\n    end\n");
    EXPECT_EQ(frame(), 0);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unknown error\r\n");
    EXPECT_EQ(shown[0].caption, "Script excuting error");
    EXPECT_EQ(shown[0].type, (unsigned)(BOX_OK | BOX_ICON_ERROR));
    EXPECT_EQ(close_allowed, 1);
    EXPECT_EQ(return_script(), 0);
}

TEST_F(ScriptFileTest, MissingScriptsCloseTheGameOnce)
{
    // 0x07 and 0x09 alike: the box names the script, the game closes and no
    // script is left; with the game already closing no box is shown.
    for (const char *mnemonic : {"goto_script", "call"}) {
        close_allowed = 0;
        load("START", std::string("    ") + mnemonic + " \"NOWHERE\"\n    end\n");
        EXPECT_EQ(frame(), 0) << mnemonic;
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << mnemonic;
        EXPECT_EQ(shown[0].text, "File[NOWHERE] could not be opened\r\n");
        EXPECT_EQ(shown[0].type, (unsigned)(BOX_OK | BOX_ICON_ERROR));
        EXPECT_EQ(close_allowed, 1);
        EXPECT_EQ(script_file.buffer, nullptr);
        EXPECT_EQ(frame(), 0);
        load("START", std::string("    ") + mnemonic + " \"NOWHERE\"\n    end\n");
        EXPECT_EQ(frame(), 0);
        EXPECT_TRUE(boxes().empty());
        script_call_stack.depth = 0;
    }
}

TEST_F(ScriptFileTest, GotoScriptRunsTheNewScriptFromItsStart)
{
    // The name operand lies in the buffer that the load frees.
    write_script("NEXT", "    var 1 4 0 44\n    yield\n    end\n");
    load("START", "    goto_script \"NEXT\"\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_STREQ(script_file.name, "NEXT");
    EXPECT_EQ(script_vars[4], 44);
}

TEST_F(ScriptFileTest, ReturnOffsetsAreCheckedAgainstTheReloadedScript)
{
    load("START", "    yield\n    end\n");
    script_call_stack.depth = 1;
    CallFrame *frame0 = &script_call_stack.frames[0];
    snprintf(frame0->name, sizeof frame0->name, "START");
    ASSERT_EQ(script_file.body_size, 3);
    for (int32_t offset : {-1, 4, 1000}) {
        frame0->return_offset = offset;
        script_call_stack.depth = 1;
        EXPECT_EQ(return_script(), 0) << offset;
        EXPECT_EQ(script_file.buffer, nullptr);
    }
    // The body's end is a place to return to, as a jump may go there.
    for (int32_t offset : {1, 3}) {
        frame0->return_offset = offset;
        script_call_stack.depth = 1;
        EXPECT_EQ(return_script(), 1) << offset;
        EXPECT_EQ(script_file.pc, (uint32_t)offset);
    }
    EXPECT_EQ(set_script_pc(4), 0);
    EXPECT_EQ(set_script_pc(-1), 0);
    EXPECT_EQ(set_script_pc(3), 1);
    EXPECT_EQ(set_script_pc(0), 1);
}

TEST_F(ScriptFileTest, AbortCancelsWaitsAndReturnsToTheCaller)
{
    load("START", "    yield\n    yield\n    end\n");
    script_file.pc = 2;
    input_locked = 1;
    vm_timer.waiting = 1;
    transition_state.active = 1;
    // With an empty stack the script stays where it is.
    EXPECT_EQ(abort_script(), 1);
    EXPECT_EQ(script_file.pc, 2u);
    EXPECT_EQ(input_locked, 0);
    EXPECT_EQ(vm_timer.waiting, 0);
    EXPECT_EQ(transition_state.active, 0);
    // From a called script it goes back behind the call.
    write_script("SUB", "    yield\n    end\n");
    load("START", "    call \"SUB\"\n    var 1 5 0 55\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_STREQ(script_file.name, "SUB");
    EXPECT_EQ(abort_script(), 1);
    EXPECT_STREQ(script_file.name, "START");
    EXPECT_EQ(script_file.pc, 5u);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[5], 55);
}

TEST(CallStackRecord, StoredFormRoundTripsAndIsChecked)
{
    ScriptCallStack stack;
    memset(&stack, 0xA5, sizeof stack); // frames not in use keep their bytes
    stack.depth = 2;
    for (int i = 0; i < 2; i++) {
        stack.frames[i].read_block = 100 + i;
        stack.frames[i].return_offset = 40 + i;
        memset(stack.frames[i].name, 0, SCRIPT_NAME_BYTES);
        snprintf(stack.frames[i].name, SCRIPT_NAME_BYTES, "S%d", i);
    }
    uint8_t bytes[CALL_STACK_BYTES];
    write_call_stack(&stack, bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 100);       // frame 0 read block
    EXPECT_EQ(bytes[8], 40);        // frame 0 return offset
    EXPECT_EQ(bytes[12], 'S');      // frame 0 name
    EXPECT_EQ(bytes[4 + 28 + 4], 41);
    ScriptCallStack read;
    ASSERT_EQ(read_call_stack(bytes, &read), 1);
    EXPECT_EQ(memcmp(&read, &stack, sizeof stack), 0);

    struct Bad {
        int offset;
        uint8_t value;
    } bad[] = {
        {0, 9}, {3, 0x80}, // depth 9 and a negative depth
        {8 + 3, 0x80},     // a negative return offset of a frame in use
    };
    for (const Bad &b : bad) {
        uint8_t copy[CALL_STACK_BYTES];
        memcpy(copy, bytes, sizeof copy);
        copy[b.offset] = b.value;
        ScriptCallStack untouched = read;
        EXPECT_EQ(read_call_stack(copy, &untouched), 0) << b.offset;
        EXPECT_EQ(memcmp(&untouched, &read, sizeof read), 0);
    }
    // A name that fills its field without a NUL is refused in a frame in
    // use, kept as it lies in a frame that is not.
    uint8_t copy[CALL_STACK_BYTES];
    memcpy(copy, bytes, sizeof copy);
    memset(copy + 4 + 28 + 8, 'x', SCRIPT_NAME_BYTES);
    EXPECT_EQ(read_call_stack(copy, &read), 0);
    copy[0] = 1;
    EXPECT_EQ(read_call_stack(copy, &read), 1);
}
