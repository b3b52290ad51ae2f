// The instruction set as one table: per opcode its mnemonic, operand layout,
// flow, no-wait membership and handler. The interpreter decodes through it,
// and the script assembler and disassembler (tools/ryk) read and write
// scripts through it, so each layout lives here only.
#pragma once
#include <cstdint>

// Operand kinds, packed without alignment, little-endian.
enum OperandKind : uint8_t {
    OPERAND_END = 0,      // ends an operand list
    OPERAND_U8,
    OPERAND_I8,
    OPERAND_U16,
    OPERAND_I16,
    OPERAND_U32,
    OPERAND_I32,
    OPERAND_UNUSED,       // one byte nothing reads
    OPERAND_STRING,       // NUL-terminated Big5
    OPERAND_TARGET,       // i32 jump target, from the start of the body
    OPERAND_SKIP,         // i32 skip, from the end of the instruction
    OPERAND_CHOICE_ITEMS, // the choice items; the first operand counts them
};

// What an instruction does to the flow of the script.
enum FlowKind : uint8_t {
    FLOW_CONTINUE,          // the next instruction runs in the same frame
    FLOW_YIELD,             // the frame ends after it
    FLOW_CONTINUE_OR_YIELD, // yields or continues depending on its operands and state
    FLOW_JUMP,              // sets the program counter (jumps, script changes, calls, returns)
    FLOW_END,               // stays on itself and yields (end marker)
};

enum { MAX_OPERANDS = 12 };

struct OpcodeInfo;

// One decoded instruction, as its handler sees it. The interpreter has moved
// the program counter past the instruction before the handler runs.
struct Instruction {
    const OpcodeInfo *info;
    uint8_t opcode;
    uint32_t offset;                   // of the opcode byte in the body
    uint32_t length;                   // bytes, the opcode and every operand included
    int32_t args[MAX_OPERANDS];        // integer operands in layout order (sign or zero extended)
    const char *strings[MAX_OPERANDS]; // string operands in layout order (valid until the script changes)
};

enum InstructionResult {
    INSTRUCTION_CONTINUE, // run the next instruction in this frame
    INSTRUCTION_YIELD,    // vm_tick returns 1
    INSTRUCTION_STOP,     // vm_tick returns 0 (an error that closes the game, a failed movie)
};

typedef InstructionResult (*InstructionHandler)(const Instruction *ins);

struct OpcodeInfo {
    uint8_t opcode;
    const char *mnemonic;                // the name in the assembler's text
    OperandKind operands[MAX_OPERANDS];  // in order, ended by OPERAND_END
    FlowKind flow;
    uint8_t no_wait;                     // may run while a motion slot runs without waiting
    InstructionHandler handler;
};

// The table, ordered by opcode, and its length (the 128 defined opcodes).
extern const OpcodeInfo opcode_table[];
extern const int opcode_table_size;

// The entry of a defined opcode, or null for an undefined one (0x00 too).
const OpcodeInfo *find_opcode(uint8_t opcode);

// The entry of a mnemonic, or null.
const OpcodeInfo *find_mnemonic(const char *mnemonic);

// Bytes an operand of a fixed-width kind occupies (0 for strings and items).
int operand_width(OperandKind kind);

enum DecodeResult {
    DECODE_OK,
    DECODE_UNDEFINED, // the opcode is not defined
    DECODE_OVERRUN,   // the instruction runs past the end of the body
};

// Decodes the instruction at offset of a body of size bytes into *out. Every
// operand and string lies inside the body when it returns DECODE_OK.
DecodeResult decode_instruction(const uint8_t *body, uint32_t size, uint32_t offset, Instruction *out);

// A choice item: the head (message id, text, condition-is-variable, condition,
// type) then the operands of its type. Types other than 3, 6 and 7 carry
// nothing after the type byte.
enum ChoiceItemField {
    CHOICE_MESSAGE_ID = 0,
    CHOICE_TEXT = 1,
    CHOICE_CONDITION_IS_VAR = 2,
    CHOICE_CONDITION = 3,
    CHOICE_TYPE = 4,
    CHOICE_TYPE_OPERANDS = 5, // type 3: sub-op, variable, value-is-variable, value, unused
                              // type 6: target, unused; type 7: script name
};

enum {
    CHOICE_ITEM_SET_VAR = 3,
    CHOICE_ITEM_JUMP = 6,
    CHOICE_ITEM_LOAD_SCRIPT = 7,
};

struct ChoiceItemOperands {
    uint32_t offset; // of the item in the body
    uint32_t length;
    int32_t args[MAX_OPERANDS];
    const char *strings[MAX_OPERANDS];
};

// The head layout and the layout of a type's operands (an empty list for
// types without operands).
const OperandKind *choice_item_head_kinds();
const OperandKind *choice_item_type_kinds(int type);

// Number of items a choice instruction holds (its count operand, 0 when negative).
int choice_item_count(const Instruction *ins);

// Offset of the first item of a decoded choice instruction.
uint32_t first_choice_item_offset(const Instruction *ins);

// Decodes the item at offset. DECODE_OK or DECODE_OVERRUN.
DecodeResult decode_choice_item(const uint8_t *body, uint32_t size, uint32_t offset, ChoiceItemOperands *out);
