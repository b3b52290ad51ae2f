// The interpreter and the flow, variable and timer instructions, driven
// frame by frame through vm_tick with scripts in the assembler's text form.
#include "tests/script/script_fixture.h"

#include <string>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"

class VmTest : public ScriptTest {};

TEST_F(VmTest, VariableSubOps)
{
    struct Case {
        int sub_op;
        int16_t v;
        int value_is_var;
        int operand;
        int16_t expected;
        const char *what;
    } cases[] = {
        {1, 3, 0, 5, 5, "set"},
        {1, 3, 1, 20, 9, "set from variable 20"},
        {2, 32767, 0, 1, -32768, "add wraps"},
        {3, -32768, 0, 1, 32767, "subtract wraps"},
        {2, 100, 1, 21, 98, "add variable 21 (-2)"},
        {4, 0, 0, 5, 7, "copy variable 5"},
        {4, 0, 1, 5, 42, "copy through variables 5 and 7"},
        {5, -7, 0, 3, -1, "modulo keeps the sign of V"},
        {5, 8, 0, -3, 2, "modulo by a negative number"},
        {5, 8, 0, 0, 8, "modulo by 0 leaves V"},
        {6, 8, 0, 0, 8, "random modulo 0 leaves V"},
        {6, 8, 1, 30, 8, "random modulo variable 30 (0) leaves V"},
        {7, 8, 0, 1, 8, "sub-op 7 does nothing"},
        {255, 8, 0, 1, 8, "sub-op 255 does nothing"},
    };
    for (const Case &c : cases) {
        load("START", "    var " + std::to_string(c.sub_op) + " 10 " + std::to_string(c.value_is_var) + " " +
                          std::to_string(c.operand) + "\n    yield\n    end\n");
        script_vars[10] = c.v;
        script_vars[20] = 9;
        script_vars[21] = -2;
        script_vars[5] = 7;
        script_vars[7] = 42;
        script_vars[30] = 0;
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(script_vars[10], c.expected) << c.what;
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(VmTest, RandomModuloUsesTheGenerator)
{
    seed_random(1234);
    int first = next_random() % 10;
    seed_random(1234);
    load("START", "    var 6 10 0 10\n    yield\n    end\n");
    frame();
    EXPECT_EQ(script_vars[10], first);
}

TEST_F(VmTest, ClearResetsThePlayThroughVariables)
{
    load("START", "    var 0 0 0 0\n    yield\n    end\n");
    script_vars[0] = 1;
    script_vars[930] = 2;
    script_vars[999] = 3;
    script_vars[1000] = 4;
    script_vars[2999] = 5;
    play_time_game = 5000;
    frame();
    EXPECT_EQ(script_vars[0], 0);
    EXPECT_EQ(script_vars[930], 0);
    EXPECT_EQ(script_vars[999], 0);
    EXPECT_EQ(script_vars[1000], 4);
    EXPECT_EQ(script_vars[2999], 5);
    EXPECT_EQ(play_time_game, 0u);
}

TEST_F(VmTest, VariableIndicesOutsideTheArrayAreRefused)
{
    // Writes outside 0..2999 are dropped and reads there give 0, through
    // every path: direct, indirect, the double indirection, the conditional.
    load("START",
         "    var 1 3000 0 5\n"
         "    var 1 -1 0 5\n"
         "    var 1 32767 0 5\n"
         "    var 1 11 1 3000\n"      // v11 := v3000 (0)
         "    var 4 12 1 13\n"        // v12 := v[v13], v13 = 30000
         "    if 0x13 14 -5 skip\n"   // v14 == v-5 (0): taken
         "    var 1 15 0 1\n"
         "skip:\n"
         "    yield\n"
         "    end\n");
    script_vars[11] = 1;
    script_vars[12] = 1;
    script_vars[13] = 30000;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[11], 0);
    EXPECT_EQ(script_vars[12], 0);
    EXPECT_EQ(script_vars[15], 1);
    EXPECT_EQ(script_vars[2999], 0);
}

TEST_F(VmTest, ConditionalComparisons)
{
    struct Case {
        int code;
        int16_t v, x;
        int holds;
    } cases[] = {
        {1, 5, 5, 1}, {1, 4, 5, 0}, {1, -1, -2, 1},
        {2, 5, 5, 1}, {2, 6, 5, 0}, {2, -32768, 32767, 1},
        {3, 7, 7, 1}, {3, 7, -7, 0},
        {4, 7, 7, 0}, {4, 7, -7, 1},
        {5, 6, 5, 1}, {5, 5, 5, 0}, {5, 0, -1, 1},
        {6, 4, 5, 1}, {6, 5, 5, 0}, {6, -1, 0, 1},
        {0, 1, 1, 0}, {7, 1, 1, 0}, {15, 1, 1, 0}, // codes without a comparison count as false
    };
    for (const Case &c : cases) {
        for (int by_variable = 0; by_variable < 2; by_variable++) {
            // With bit 0x10 the value operand names variable 2, which holds X;
            // the literal 2 would compare differently in most cases.
            int condition = c.code | (by_variable ? 0x10 : 0) | 0x20; // higher bits are ignored
            std::string value = by_variable ? "2" : std::to_string(c.x);
            load("START", "    if " + std::to_string(condition) + " 1 " + value + " skip\n"
                          "    var 1 3 0 1\n"
                          "skip:\n"
                          "    yield\n"
                          "    end\n");
            script_vars[1] = c.v;
            script_vars[2] = c.x;
            script_vars[3] = 0;
            frame();
            EXPECT_EQ(script_vars[3], c.holds) << c.code << " " << c.v << " " << c.x << " by variable " << by_variable;
        }
    }
}

TEST_F(VmTest, ConditionalSkipsBackwardsAndChains)
{
    // A negative skip loops until the comparison holds; a false conditional
    // lands on another conditional, which is evaluated at once.
    load("START",
         "loop:\n"
         "    var 2 1 0 1\n"
         "    if 1 1 5 loop\n"  // until v1 >= 5
         "    if 3 1 0 second\n" // v1 == 0: false
         "    var 1 2 0 99\n"
         "second:\n"
         "    if 4 1 0 done\n"   // v1 != 0: true
         "    var 1 3 0 1\n"
         "done:\n"
         "    yield\n"
         "    end\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[1], 5);
    EXPECT_EQ(script_vars[2], 0);
    EXPECT_EQ(script_vars[3], 1);
}

// Every way of leaving the body ends like the end marker: its box with the
// script name, then the forced close; the program counter stays.
TEST_F(VmTest, LeavingTheBodyIsTheEndOfTheScript)
{
    struct Case {
        const char *text;
        uint32_t pc_after;
        const char *what;
    } cases[] = {
        {"    end\n", 0, "the end marker"},
        {"    var 1 1 0 1\n", 8, "running off the end"},
        {"    jump 1000\n    end\n", 0, "a jump beyond the body"},
        {"    jump -1\n    end\n", 0, "a jump before the body"},
        {"    if 3 0 1 1000\n    end\n", 0, "a skip beyond the body"},
        {"    if 3 0 1 -100\n    end\n", 0, "a skip before the body"},
        {"    if 3 0 1 0\n", 11, "a conditional at the very end"},
        {"    var 1 1 0 1\n    .byte 0x41 0x01 0x00 0x00 0x00 0x41\n", 8, "a truncated message"},
        {"    var 1 1 0 1\n    .byte 0x06 0x00 0x00\n", 8, "a truncated jump"},
    };
    for (const Case &c : cases) {
        close_allowed = 0;
        load("TAIL", c.text);
        EXPECT_EQ(frame(), 1) << c.what;
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, end_of_script_text("TAIL")) << c.what;
        EXPECT_EQ(shown[0].caption, "Script excuting error");
        EXPECT_EQ(shown[0].type, (unsigned)(BOX_OK | BOX_TEXT_UTF8)) << c.what;
        EXPECT_EQ(close_allowed, 1) << c.what;
        EXPECT_EQ(closes_posted(), 1) << c.what;
        EXPECT_EQ(script_file.pc, c.pc_after) << c.what;
    }
}

TEST_F(VmTest, UndefinedOpcodeClosesOnlyAfterATransition)
{
    load("START", "    var 1 1 0 1\n    .byte 0x00\n    end\n");
    transition_state.active = 1;
    EXPECT_EQ(frame(), 1); // the transition holds the script
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(closes_posted(), 0);
    EXPECT_EQ(script_vars[1], 0);
    transition_state.active = 0;
    EXPECT_EQ(frame(), 1);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, undefined_opcode_text("START"));
    EXPECT_EQ(close_allowed, 1);
    EXPECT_EQ(script_file.pc, 8u);
    EXPECT_EQ(last_opcode, 0x00);
    // Every undefined opcode, e.g. 0x2A and 0xE1.
    for (const char *op : {"0x2A", "0xE1", "0x5F", "0xC0"}) {
        load("START", std::string("    .byte ") + op + "\n");
        frame();
        shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << op;
        EXPECT_EQ(shown[0].text, undefined_opcode_text("START")) << op;
    }
}

TEST_F(VmTest, EndGameClosesWithoutAskingUnlessVariable992)
{
    load("START", "    end_game\n    var 1 1 0 1\n    yield\n    end\n");
    transition_state.active = 1;
    EXPECT_EQ(frame(), 1); // a running transition holds it
    EXPECT_EQ(close_allowed, 0);
    transition_state.active = 0;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(close_allowed, 1);
    EXPECT_EQ(closes_posted(), 1);
    EXPECT_EQ(script_file.pc, 0u); // stays, so it runs again after a transition
    close_allowed = 0;
    // Variable 992 asks instead (the question itself: the screens' tests;
    // here no dialog files exist, so the request is dropped).
    script_vars[992] = 1;
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(close_allowed, 0);
    EXPECT_EQ(script_file.pc, 1u);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[1], 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(VmTest, FillStopsAtTheEdgesOfTheArray)
{
    struct Case {
        int first, count;
        int filled_from, filled_to; // inclusive; from > to: nothing
        int box;
    } cases[] = {
        {10, 3, 10, 12, 0},
        {-2, 4, 1, 0, 1},       // the first index is negative: the box, nothing filled
        {2997, 10, 2997, 2999, 0},
        {5, 0, 1, 0, 0},
        {5, -3, 1, 0, 0},
    };
    for (const Case &c : cases) {
        load("START", "    fill " + std::to_string(c.first) + " " + std::to_string(c.count) + " -9\n    yield\n    end\n");
        memset(script_vars, 0, sizeof script_vars);
        EXPECT_EQ(frame(), 1);
        for (int i = 0; i < SCRIPT_VAR_COUNT; i++)
            EXPECT_EQ(script_vars[i], (i >= c.filled_from && i <= c.filled_to) ? -9 : 0) << c.first << " " << i;
        auto shown = boxes();
        ASSERT_EQ(shown.size(), (size_t)c.box);
        if (c.box) {
            EXPECT_EQ(shown[0].text, "変更不可能な変数を初期化しようとしています\r\n");
            EXPECT_EQ(shown[0].type, (unsigned)(BOX_OK | BOX_TEXT_UTF8));
        }
        EXPECT_EQ(close_allowed, 0);
    }
}

// The wait for the script timer holds exactly one frame both after a timer
// of 0 tenths (which expires in the next frame's timer pass) and without any
// timer (it only yields).
TEST_F(VmTest, TimerWaitsOfOneFrame)
{
    struct Case {
        const char *timer;
        int waiting;
    } cases[] = {{"    set_timer 0\n", 1}, {"", 0}};
    for (const Case &c : cases) {
        load("START", std::string(c.timer) + "    wait_timer 1\n    var 2 1 0 1\n    yield\n    end\n");
        script_vars[1] = 0;
        vm_timer = VmTimer{};
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(vm_timer.waiting, c.waiting);
        EXPECT_EQ(script_vars[1], 0);
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(vm_timer.waiting, 0);
        EXPECT_EQ(script_vars[1], 1);
    }
}

TEST_F(VmTest, TimerWaitsForItsDeadline)
{
    // Set in the first frame (clock 1015): 100 ms later is 1115, reached by
    // the eighth frame (1120).
    load("START", "    set_timer 1\n    test_timer 5\n    wait_timer 0\n    test_timer 6\n    yield\n    end\n");
    int frames = 0;
    do
        frames++;
    while (frame() == 1 && script_vars[6] == 0 && frames < 100);
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(script_vars[5], 0);
    EXPECT_EQ(script_vars[6], 1);
    EXPECT_EQ(vm_timer.armed, 0);
}

TEST_F(VmTest, TimerDeadlineIsWrapSafe)
{
    now = 0xFFFFFF00u;
    enable_virtual_clock(1, now);
    load("START", "    set_timer 5\n    wait_timer 0\n    var 1 1 0 1\n    yield\n    end\n");
    frame(); // armed at 0xFFFFFF0F, deadline past the wrap
    for (int i = 0; i < 30; i++)
        frame();
    EXPECT_EQ(script_vars[1], 0); // 450 ms: still waiting
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(script_vars[1], 1);
}

TEST_F(VmTest, TimedWaitEndsAfterItsDuration)
{
    load("START", "    wait_ms 100\n    var 2 1 0 1\n    yield\n    end\n");
    EXPECT_EQ(frame(), 1); // started at 1015
    EXPECT_EQ(script_wait.active, 1);
    EXPECT_EQ(auto_mode.timing, 1);
    for (int i = 0; i < 6; i++)
        frame(); // up to 1105
    EXPECT_EQ(script_vars[1], 0);
    frame(); // 1120
    EXPECT_EQ(script_vars[1], 1);
}

TEST_F(VmTest, TimedWaitUntilDecideEndsInAutoModeAfterFiveCharacterDelays)
{
    config_values.values[CONFIG_AUTO_MSG] = 1; // 75 ms per character
    auto_mode.on = 1;
    load("START", "    wait_ms 0\n    var 2 1 0 1\n    yield\n    end\n");
    frame(); // 1015
    int frames = 1;
    while (script_vars[1] == 0 && frames < 100) {
        frame();
        frames++;
    }
    // 5 x 75 = 375 ms after 1015 is 1390, reached at 1390 (frame 26).
    EXPECT_EQ(frames, 26);
    // Without auto mode the wait holds (until the decide input).
    auto_mode.on = 0;
    load("START", "    wait_ms 0\n    var 2 1 0 1\n    yield\n    end\n");
    script_vars[1] = 0;
    for (int i = 0; i < 100; i++)
        frame();
    EXPECT_EQ(script_vars[1], 0);
    config_values.values[CONFIG_AUTO_MSG] = 0;
}

TEST_F(VmTest, LockInputAndStatus)
{
    config_values.SysVoice = 3;
    auto_mode.on = 1;
    load("START", "    lock_input 1\n    status\n    yield\n    lock_input 0\n    yield\n    end\n");
    frame();
    EXPECT_EQ(input_locked, 1);
    EXPECT_EQ(auto_mode.on, 0);
    EXPECT_EQ(script_vars[931], 3);
    EXPECT_EQ(script_vars[933], 0); // a loose file
    frame();
    EXPECT_EQ(input_locked, 0);
    config_values.SysVoice = 0;
}

TEST_F(VmTest, ContinuingInstructionsRunOnAndWaitingOnesEndTheFrame)
{
    // A continuing instruction (the sprite zoom) runs on in the same frame;
    // a sound wait (with no sound playing too) and a click map's result end
    // it, so a loop of them still gives the frame back.
    load("START",
         "loop:\n"
         "    sprite_zoom 0 100 100 0\n"
         "    var 2 1 0 1\n"
         "    se_wait 1\n"
         "    click_result 0 0\n"
         "    jump loop\n");
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(script_vars[1], 1);
    EXPECT_EQ(frame(), 1); // the click map's result
    EXPECT_EQ(frame(), 1); // around again up to the sound wait
    EXPECT_EQ(script_vars[1], 2);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(close_allowed, 0);
}
