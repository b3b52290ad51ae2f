// Compiled scripts and the call stack: loading a script by name (loose file,
// patch archive, base archive), calls and returns between scripts, and the
// abort back to the caller. Owns `script_file`, `script_call_stack` and
// `ending_script`.
#pragma once
#include <cstdint>

enum {
    SCRIPT_NAME_BYTES = 20,    // the name field, NUL included
    SCRIPT_NAME_MAX = 16,      // longest script name (slot files keep 17 bytes)
    SCRIPT_TRAILER_BYTES = 8,  // two u32 words behind the body
    // The largest stored script, loose or in an archive: far beyond any
    // story's, and small enough to hold whole.
    SCRIPT_FILE_MAX_BYTES = 16 << 20,
    CALL_STACK_DEPTH = 8,
    CALL_STACK_BYTES = 228,    // the stored form in slot files
};

// The loaded script. The program counter is kept as an offset into buffer.
struct ScriptFile {
    int32_t from_patch;         // 1 when it came from "ORU+.ARC"
    int32_t body_size;          // bytes of code in buffer
    uint32_t trailer[2];        // the trailer words as read; nothing interprets them
    char name[SCRIPT_NAME_BYTES];
    uint8_t *buffer;            // the code, owned; null while no script is loaded
    uint32_t pc;                // offset of the next instruction
};

struct CallFrame {
    int32_t read_block;         // the read-flag block at the time of the call
    int32_t return_offset;      // the caller's program counter after the call
    char name[SCRIPT_NAME_BYTES];
};

struct ScriptCallStack {
    int32_t depth;              // 0..8; frame depth - 1 is the latest caller
    CallFrame frames[CALL_STACK_DEPTH];
};

extern ScriptFile script_file;
extern ScriptCallStack script_call_stack;
extern int32_t ending_script; // 1 while the loaded script is one of the game's ending scripts

// Body bytes are stored rotated left by the game's rotation count.
inline uint8_t rotate_script_byte(uint8_t plain, int count)
{
    count &= 7;
    return (uint8_t)((plain << count) | (plain >> ((8 - count) & 7)));
}
inline uint8_t unrotate_script_byte(uint8_t stored, int count)
{
    count &= 7;
    return (uint8_t)((stored >> count) | (stored << ((8 - count) & 7)));
}

// A script read from its file and not yet current.
struct ScriptText {
    int32_t from_patch;
    int32_t body_size;
    uint32_t trailer[2];
    char name[SCRIPT_NAME_BYTES];
    uint8_t *buffer;            // owned until installed or freed
};

// Reads the named script as load_script does, touching nothing of the
// running one. 1, or 0 with *text empty.
int read_script_text(const char *name, ScriptText *text);
void free_script_text(ScriptText *text);

// Makes a read script current (the old one is freed) at offset 0; *text is
// empty afterwards.
void install_script_text(ScriptText *text);

// 1 when the named script can be read and offset lies inside its body or at
// its end; the running script is not touched.
int script_offset_fits(const char *name, int32_t offset);

// Loads the named script (name without extension) and makes it current: the
// loose file "name.ryk" in the current directory, else the entry in
// "ORU+.ARC", else in "ORU.ARC" (both in the install folder). The current
// script is freed first, so a failed load leaves none. 1 or 0.
int load_script(const char *name);

// Frees the loaded script (no script is loaded afterwards).
void unload_script();

// Pushes the current position and loads another script. 0 when the stack is
// full (nothing changes) or the load failed (no script is loaded then).
int call_script(const char *name);

// Pops the latest frame, reloads that script and continues after the call. 0
// when the stack is empty or the caller cannot be reloaded (no script then).
int return_script();

// Cancels what the running script has started and returns to its caller as
// return_script does; with an empty stack the script stays where it is.
// Returns return_script's result, or 1 when the stack was empty.
int abort_script();

// Moves the program counter to a stored offset (a save's); 0 when no script
// is loaded or the offset lies outside the body (its end is inside).
int set_script_pc(int32_t offset);

// The call stack's stored form: depth, then per frame read block, return
// offset and name (frames not in use as they lie in memory).
void write_call_stack(const ScriptCallStack *stack, uint8_t out[CALL_STACK_BYTES]);
// Refuses (0, *stack untouched) a depth outside 0..8, or a frame in use with a
// negative return offset or a name not ended within its field.
int read_call_stack(const uint8_t in[CALL_STACK_BYTES], ScriptCallStack *stack);
