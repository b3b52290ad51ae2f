// The instructions that steer the script itself: the conditional, jumps,
// script changes, calls and returns, the variable instruction, the script
// timer and its wait, the timed wait, input locking, status queries and the
// end of the game. The end marker lives with the interpreter's error boxes.
#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "scene/layer_motion.h"
#include "scene/screen_frame.h"
#include "script/frame_timers.h"
#include "script/instructions.h"
#include "script/key_dispatch.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"
#include "text/message_state.h"
#include "text/message_window.h"

// Moves the program counter to a target inside the body (the body's end
// included); a target outside is handled like the end of the script.
static InstructionResult jump_to(const Instruction *ins, int64_t target)
{
    if (target < 0 || target > script_file.body_size)
        return stop_at_script_end(ins->offset);
    script_file.pc = (uint32_t)target;
    return INSTRUCTION_CONTINUE;
}

// The six comparisons of signed 16-bit values; other codes count as false.
static int compare_values(int code, int32_t v, int32_t x)
{
    switch (code) {
    case 1: return v >= x;
    case 2: return v <= x;
    case 3: return v == x;
    case 4: return v != x;
    case 5: return v > x;
    case 6: return v < x;
    default: return 0;
    }
}

InstructionResult run_conditional(const Instruction *ins)
{
    int32_t condition = ins->args[0];
    int32_t v = read_script_var(ins->args[1]);
    int32_t x = resolve_value(ins->args[2], condition & 0x10);
    if (compare_values(condition & 0x0F, v, x))
        return INSTRUCTION_CONTINUE;
    return jump_to(ins, (int64_t)script_file.pc + ins->args[3]);
}

InstructionResult run_variable_op(const Instruction *ins)
{
    int32_t sub_op = ins->args[0];
    int32_t var = ins->args[1];
    int32_t value_is_var = ins->args[2];
    int32_t operand = ins->args[3];
    int32_t v = read_script_var(var);
    int32_t x = resolve_value(operand, value_is_var);
    const int16_t full_redraw_before = script_vars[VAR_FULL_REDRAW];
    const int16_t skin_before = script_vars[VAR_WINDOW_SKIN];
    const int16_t frame_before = script_vars[VAR_SCREEN_FRAME];
    switch (sub_op) {
    case 0:
        memset(script_vars, 0, PLAY_VAR_COUNT * sizeof script_vars[0]);
        message_state.skip_mode = 0;
        message_state.read_skip = 0;
        play_time_game = 0;
        load_window_skin(script_vars[VAR_WINDOW_SKIN]);
        message_state.skin_number = script_vars[VAR_WINDOW_SKIN];
        break;
    case 1:
        write_script_var(var, x);
        if (var == VAR_WINDOW_SKIN) {
            load_window_skin(script_vars[VAR_WINDOW_SKIN]);
            message_state.skin_number = script_vars[VAR_WINDOW_SKIN];
            hide_message_window(0);
        }
        break;
    case 2:
        write_script_var(var, v + x);
        break;
    case 3:
        write_script_var(var, v - x);
        break;
    case 4:
        // One more indirection with the value-is-variable byte: V := var[var[operand]].
        write_script_var(var, value_is_var ? read_script_var(read_script_var(operand)) : read_script_var(operand));
        break;
    case 5:
        if (x != 0)
            write_script_var(var, v % x);
        break;
    case 6:
        if (x != 0)
            write_script_var(var, next_random() % x);
        break;
    default:
        break;
    }
    // A change of variable 930 or 978 redraws the face picture and the whole
    // message; one of 991 selects the screen frame (its result is not used).
    if (script_vars[VAR_FULL_REDRAW] != full_redraw_before || script_vars[VAR_WINDOW_SKIN] != skin_before) {
        face_picture.drawn = 0;
        message_state.full_redraw = 1;
    }
    if (script_vars[VAR_SCREEN_FRAME] != frame_before)
        select_screen_frame(script_vars[VAR_SCREEN_FRAME]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_end_game(const Instruction *ins)
{
    if (read_script_var(VAR_ASK_BEFORE_QUIT) == 0) {
        // During a transition the instruction runs again once it has ended.
        if (!transition_state.active)
            request_quit_now();
        script_file.pc = ins->offset;
        return INSTRUCTION_YIELD;
    }
    // With variable 992 set the player is asked; the script goes on after the
    // instruction (and waits while the dialog is up).
    ask_quit_from_script();
    return INSTRUCTION_YIELD;
}

InstructionResult run_wait_timer(const Instruction *ins)
{
    if (ins->args[0] != 0 && (message_state.skip_mode || message_state.read_skip)) {
        vm_timer.armed = 0;
        if (!read_script_var(VAR_KEEP_WINDOW))
            hide_message_window(0);
        return INSTRUCTION_CONTINUE;
    }
    if (vm_timer.armed || vm_timer.expired) {
        vm_timer.waiting = 1;
        if (!read_script_var(VAR_KEEP_WINDOW))
            hide_message_window(0);
    }
    return INSTRUCTION_YIELD;
}

InstructionResult run_jump(const Instruction *ins)
{
    return jump_to(ins, ins->args[0]);
}

InstructionResult run_goto_script(const Instruction *ins)
{
    // The operand lies in the buffer that the load frees.
    char name[SCRIPT_NAME_BYTES] = {};
    strncpy(name, ins->strings[0], sizeof name - 1);
    if (!load_script(name))
        return stop_on_missing_script(name);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_yield(const Instruction *)
{
    return INSTRUCTION_YIELD;
}

InstructionResult run_call_script(const Instruction *ins)
{
    // A full stack refuses the call and the script goes on after it.
    if (script_call_stack.depth >= CALL_STACK_DEPTH)
        return INSTRUCTION_CONTINUE;
    char name[SCRIPT_NAME_BYTES] = {};
    strncpy(name, ins->strings[0], sizeof name - 1);
    if (!call_script(name))
        return stop_on_missing_script(name);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_return_script(const Instruction *)
{
    if (!return_script())
        return stop_on_unknown_error();
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_set_timer(const Instruction *ins)
{
    vm_timer.armed = 1;
    vm_timer.expired = 0;
    vm_timer.start_ms = get_clock_ms();
    vm_timer.deadline_ms = vm_timer.start_ms + (uint32_t)ins->args[0] * 100;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_test_timer(const Instruction *ins)
{
    write_script_var(ins->args[0], vm_timer.expired ? 1 : 0);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_fill_vars(const Instruction *ins)
{
    int32_t first = ins->args[0];
    int32_t count = ins->args[1];
    for (int32_t i = 0; i < count; i++) {
        int32_t index = first + i;
        if (index < 0) {
            show_script_message(BOX_OK, "%s", "変更不可能な変数を初期化しようとしています");
            break;
        }
        if (index >= SCRIPT_VAR_COUNT)
            break;
        script_vars[index] = (int16_t)ins->args[2];
    }
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_lock_input(const Instruction *ins)
{
    message_state.read_skip = 0;
    message_state.skip_mode = 0;
    auto_mode.on = 0;
    input_locked = ins->args[0] != 0;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_nothing(const Instruction *)
{
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_wait_ms(const Instruction *ins)
{
    if (message_state.skip_mode || message_state.read_skip)
        return INSTRUCTION_CONTINUE;
    script_wait.active = 1;
    auto_mode.start_ms = get_clock_ms();
    auto_mode.timing = 1;
    script_wait.duration_ms = ins->args[0];
    if (ins->args[0] != 0)
        script_wait.start_ms = get_clock_ms();
    return INSTRUCTION_YIELD;
}

InstructionResult run_status_vars(const Instruction *)
{
    write_script_var(VAR_SYS_VOICE, config_values.SysVoice);
    write_script_var(VAR_SKIP_STATUS, skip_key_held || message_state.skip_mode);
    write_script_var(VAR_VOICE_SAMPLE_BUSY, is_channel_playing(VOICE_SLOT_BASE + VOICE_SAMPLE_CHANNEL));
    write_script_var(VAR_FROM_PATCH, script_file.from_patch);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_test_skip(const Instruction *ins)
{
    write_script_var(ins->args[0], message_state.skip_mode || message_state.read_skip);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_test_motion(const Instruction *)
{
    write_script_var(VAR_MOTION_A_RUNS, layer_move_timer.running != 0);
    write_script_var(VAR_MOTION_B_RUNS, layer_zoom_timer.running != 0);
    return INSTRUCTION_CONTINUE;
}
