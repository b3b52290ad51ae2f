// The system-screen instructions: the script opens the load, save and config
// screens and the quit question, locks saving and loading, asks for an auto
// save, and saves or loads its quick slot.
#include "common/script_vars.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/instructions.h"
#include "shell/cursor.h"
#include "text/choice_state.h"
#include "text/message_window.h"

// The script's screens may switch between saving and loading only with
// variable 997 set; reset_cursor follows the mouse mode.
static void open_save_load_from_script(int32_t mode)
{
    if (!read_script_var(VAR_SAVE_LOAD_SWITCH))
        save_load_switch_locked = 1;
    open_save_load_screen(mode, input_mode);
}

InstructionResult run_load_screen(const Instruction *)
{
    open_save_load_from_script(LOAD_MODE);
    return INSTRUCTION_YIELD;
}

InstructionResult run_save_screen(const Instruction *)
{
    hide_message_window(0);
    message_window_state.fading = 0;
    choice_fade.running = 0;
    open_save_load_from_script(SAVE_MODE);
    return INSTRUCTION_YIELD;
}

InstructionResult run_save_lock(const Instruction *ins)
{
    save_load_locked = ins->args[0];
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_config_screen(const Instruction *)
{
    open_config_screen(1, 1);
    return INSTRUCTION_YIELD;
}

void ask_quit_from_script()
{
    system_requests.quit = 1;
    int mouse = input_mode != 0;
    if (open_yesno(mouse ? YESNO_NONE : YESNO_NO, YESNO_QUIT) && mouse)
        start_cursor_warp(YESNO_CURSOR_X, YESNO_CURSOR_Y);
}

InstructionResult run_quit_question(const Instruction *)
{
    ask_quit_from_script();
    return INSTRUCTION_YIELD;
}

InstructionResult run_request_auto_save(const Instruction *)
{
    if (!read_script_var(VAR_NO_SAVING))
        auto_save_requested = 1;
    return INSTRUCTION_CONTINUE;
}

// The program counter has moved past the instruction, so a failed load goes
// on after it: without a quick slot silently, else with the box of the file
// that failed.
InstructionResult run_quick_load(const Instruction *)
{
    if (!load_game(newest_quick_slot(), 0))
        report_failed_load();
    return INSTRUCTION_YIELD;
}

InstructionResult run_quick_save(const Instruction *)
{
    if (!save_load_locked)
        quick_save();
    return INSTRUCTION_CONTINUE;
}
