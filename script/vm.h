// The interpreter: vm_tick runs the loaded script once per frame until an
// instruction yields, after testing everything the script waits for. Owns
// `last_opcode`, `input_locked` and the shared error boxes of instructions.
#pragma once
#include <cstdint>

#include "script/opcode_table.h"

extern uint8_t last_opcode;   // the last instruction run (0x27 does not record itself)
extern int32_t input_locked;  // the script ignores the player (set by 0x0E)
extern uint32_t vm_tick_time; // vm_tick's now: the start time of motion instructions
extern int32_t vm_skip_held;  // vm_tick's skip held: the player holds the skip key

// 0 for the game: instructions run until one yields, or until a close of the
// window or a termination signal waits (looked for every few thousand
// instructions), so that a script that jumps to itself cannot keep the
// program from ending. A fuzz harness sets a cap of its own, after which the
// frame ends as if an instruction yielded.
extern uint32_t vm_instruction_cap;

// Runs the script for one frame. 0 when no script is loaded or after an error
// that closes the game; 1 otherwise (also when nothing ran).
int32_t vm_tick(uint32_t now, int32_t skip_held);

// A value operand: the literal, or the current value of the variable it
// indexes when is_variable is set (an index outside 0..2999 reads 0).
int32_t resolve_value(int32_t operand, int32_t is_variable);

// The forced close after a fatal script error: close_allowed is set and the
// window is asked to close (WM_CLOSE), which it does without the quit
// question when it next takes its messages.
void request_quit_now();

// The end marker's handling, also used for any fetch or jump that leaves the
// body: its box, then the game closes unless a transition runs; the program
// counter stays. Returns INSTRUCTION_YIELD.
InstructionResult stop_at_script_end(uint32_t offset);

// A script that cannot be loaded: string 15 with the name (unless the game is
// already closing), then the game closes. Returns INSTRUCTION_STOP.
InstructionResult stop_on_missing_script(const char *name);

// The player leaves an ending script for its caller (abort_script); a caller
// that cannot be loaded again is a missing script: string 15 with its name,
// then the game closes.
void leave_ending_script();

// A sound or movie that cannot be opened: string 15 with the name (stop icon;
// not while the game is already closing). The script goes on.
void show_missing_file(const char *name);

// A failed return: string 13, then the game closes. Returns INSTRUCTION_STOP.
InstructionResult stop_on_unknown_error();

// A box of the engine's own (Japanese) texts, captioned by string 17: the
// format and its string arguments are UTF-8 (convert Big5 names with
// big5_to_utf8 first). type gives the icon (none for recoverable checks).
void show_script_message(unsigned type, const char *format_utf8, ...) __attribute__((format(printf, 2, 3)));
