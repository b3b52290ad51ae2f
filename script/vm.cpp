// The interpreter core: vm_tick with its wait tests and instruction loop,
// dispatch through the opcode table, and the error boxes every instruction
// family shares. Owns last_opcode, input_locked and the tick's time and skip.
#include "script/vm.h"

#include <cstdarg>
#include <cstdio>

#include "common/script_vars.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "platform/window.h"
#include "scene/inset_panel.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/screen_effect.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/instructions.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/text_entry.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/keyword_windows.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"

uint8_t last_opcode;
int32_t input_locked;
uint32_t vm_tick_time;
int32_t vm_skip_held;
uint32_t vm_instruction_cap;

enum {
    OPCODE_CONDITIONAL = 0x01,
    OPCODE_SECOND_VOICE = 0x27,
    CLOSE_CHECK_INSTRUCTIONS = 4096, // instructions of one frame between looks for a close
    // Instructions between pumps of the system's events for a close: a few
    // milliseconds of a script running on, counted, not timed, so that a run
    // does the same whatever the machine's load.
    CLOSE_PUMP_INSTRUCTIONS = 65536,
};

void request_quit_now()
{
    close_allowed = 1;
    post_window_message(WINDOW_MESSAGE_CLOSE, 0);
}

int32_t resolve_value(int32_t operand, int32_t is_variable)
{
    return is_variable ? read_script_var(operand) : operand;
}

void show_script_message(unsigned type, const char *format_utf8, ...)
{
    char text[256];
    va_list args;
    va_start(args, format_utf8);
    vsnprintf(text, sizeof text, format_utf8, args);
    va_end(args);
    show_message_box(main_window, type | BOX_TEXT_UTF8, load_string_resource(STRING_SCRIPT_ERROR), "%s", text);
}

// The box of a string with a name (stop icon; not while the game is already
// closing).
static void show_string_box(int string_id, const char *name)
{
    if (!close_allowed)
        show_message_box(main_window, BOX_OK | BOX_ICON_ERROR, load_string_resource(STRING_SCRIPT_ERROR),
                         load_string_resource(string_id), name);
}

void show_missing_file(const char *name)
{
    show_string_box(STRING_FILE_NOT_OPENED, name);
}

// The box of string 15 or 13, then the forced close.
static InstructionResult stop_with_string(int string_id, const char *name)
{
    show_string_box(string_id, name);
    request_quit_now();
    return INSTRUCTION_STOP;
}

InstructionResult stop_on_missing_script(const char *name)
{
    return stop_with_string(STRING_FILE_NOT_OPENED, name);
}

void leave_ending_script()
{
    if (!abort_script())
        stop_on_missing_script(script_call_stack.frames[script_call_stack.depth].name);
}

InstructionResult stop_on_unknown_error()
{
    return stop_with_string(STRING_UNKNOWN_ERROR, "");
}

// The undefined opcode and the end of the script: the box with the script
// name, then the close, held back while a transition runs (the box repeats
// when it has ended). The program counter stays on the instruction.
static InstructionResult stop_with_japanese_box(const char *format_utf8, uint32_t offset)
{
    show_script_message(BOX_OK, format_utf8, big5_to_utf8(script_file.name).c_str());
    if (!transition_state.active)
        request_quit_now();
    script_file.pc = offset;
    return INSTRUCTION_YIELD;
}

InstructionResult stop_at_script_end(uint32_t offset)
{
    return stop_with_japanese_box("[%s]スクリプト終端を検出しました", offset);
}

static InstructionResult stop_at_undefined_opcode(uint32_t offset)
{
    return stop_with_japanese_box("[%s]未知のコマンドを検出しました", offset);
}

InstructionResult run_end_marker(const Instruction *ins)
{
    return stop_at_script_end(ins->offset);
}

// Decodes and runs the instruction at the program counter. A fetch past the
// body is the end of the script; an undefined opcode has its own box.
static InstructionResult run_instruction(Instruction *ins)
{
    uint32_t pc = script_file.pc;
    DecodeResult decoded = decode_instruction(script_file.buffer, (uint32_t)script_file.body_size, pc, ins);
    if (decoded == DECODE_OVERRUN) {
        if (pc >= (uint32_t)script_file.body_size)
            ins->opcode = 0xFF; // the end marker the missing bytes stand for
        return stop_at_script_end(pc);
    }
    if (decoded == DECODE_UNDEFINED)
        return stop_at_undefined_opcode(pc);
    script_file.pc = pc + ins->length;
    return ins->info->handler(ins);
}

// A motion slot runs and lets the script go on.
static int motion_runs_without_wait()
{
    return (layer_move_timer.running && layer_move_timer.no_wait) ||
           (layer_zoom_timer.running && layer_zoom_timer.no_wait);
}

// The instruction at the program counter is on the no-wait list (past the
// body: let the fetch report the end).
static int next_runs_without_wait()
{
    if (script_file.pc >= (uint32_t)script_file.body_size)
        return 1;
    const OpcodeInfo *info = find_opcode(script_file.buffer[script_file.pc]);
    return !info || info->no_wait;
}

// Counts one more instruction of this frame. The frame ends early at a
// harness's cap, or when a close of the window or a termination signal waits:
// a script that runs on without yielding (a jump to itself) must not keep the
// program from ending. Scripts that yield never run this many in one frame.
static inline int frame_must_end(uint32_t *instructions_run)
{
    ++*instructions_run;
    if (vm_instruction_cap && *instructions_run > vm_instruction_cap)
        return 1;
    return *instructions_run % CLOSE_CHECK_INSTRUCTIONS == 0 &&
           window_close_waiting(*instructions_run % CLOSE_PUMP_INSTRUCTIONS == 0);
}

int32_t vm_tick(uint32_t now, int32_t skip_held)
{
    // 1. Nothing runs without a script.
    if (!script_file.buffer)
        return 0;
    vm_tick_time = now;
    vm_skip_held = skip_held;

    // 2. Nothing runs while an input-method composition is under way.
    if (text_entry && text_entry->composing)
        return 1;
    // 3. Skip completion of a fully revealed message.
    MessageState &m = message_state;
    if ((m.skip_mode || m.read_skip) && m.waiting && m.complete && !glyph_fades_pending()) {
        if (page_record.page_mode && !m.page_break_seen && !page_record.lines_counted) {
            page_record.page_lines += m.current_line + 1;
            page_record.lines_counted = 1;
        }
        m.shown = m.waiting = m.page_fade_running = m.page_break_pending = 0;
    }
    // 4. A mouth track runs out once its voice has ended.
    for (int slot = 0; slot < VOICE_SLOT_COUNT; slot++)
        if (lipsync_voice_ended(slot))
            end_mouth_track(voice_slots[slot].lipsync_layer, voice_slots[slot].lipsync_track);

    // 5. Anything the script waits for. Every test runs: the effect waits
    //    clear themselves once their sound ended.
    int se_waiting = any_script_se_waiting();
    int full_screen_movie = movie_mode == MOVIE_MODE_FULL_SCREEN || movie_mode == MOVIE_MODE_SKIPPABLE;
    if (full_screen_movie || se_waiting || screen_effect_waits() || any_track_waited() || inset_panel_moving() ||
        script_wait.active || vm_timer.waiting || transition_state.active || choice_state.shown ||
        m.page_break_pending || m.page_fade_running || m.waiting || yesno_dialog.open || config_screen.open ||
        save_load_screen.open)
        return 1;

    // 6. The shortcut menu, a closing menu, the script's own backlog, the
    //    glossary windows, a motion slot that makes the script wait; the
    //    switch between the page and the window waits for the window's fade.
    if (shortcut_menu_open || menu_closing || (backlog.open && backlog_screen.source == 1) || keyword_detail_open ||
        keyword_list_open)
        return 1;
    if ((layer_move_timer.running && !layer_move_timer.no_wait) ||
        (layer_zoom_timer.running && !layer_zoom_timer.no_wait))
        return 1;
    if (page_record.mode_switch_fade && message_window_state.fading)
        return 1;

    // 7. Instruction loop.
    Instruction ins;
    uint32_t instructions_run = 0;
    for (;;) {
        if (frame_must_end(&instructions_run))
            return 1;
        // 7.1 While a motion slot runs without waiting, only instructions of
        //     the no-wait list run.
        if (motion_runs_without_wait() && !next_runs_without_wait()) {
            if (!script_vars[VAR_KEEP_WINDOW])
                hide_message_window(0);
            return 1;
        }

        // 7.2 A run of conditionals is evaluated in one go.
        InstructionResult result = INSTRUCTION_CONTINUE;
        while (result == INSTRUCTION_CONTINUE && script_file.pc < (uint32_t)script_file.body_size &&
               script_file.buffer[script_file.pc] == OPCODE_CONDITIONAL) {
            if (frame_must_end(&instructions_run))
                return 1;
            result = run_instruction(&ins);
        }
        if (result != INSTRUCTION_CONTINUE)
            return 1;

        // 7.3 Dispatch.
        result = run_instruction(&ins);

        // 7.4
        if (ins.opcode != OPCODE_SECOND_VOICE)
            last_opcode = ins.opcode;
        if (result == INSTRUCTION_YIELD)
            return 1;
        if (result == INSTRUCTION_STOP || !script_file.buffer)
            return 0;
    }
}
