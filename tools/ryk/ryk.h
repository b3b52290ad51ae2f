// The script assembler and disassembler: a readable text form of compiled
// scripts, written and read through the interpreter's opcode table.
//
// Text form (UTF-8), one statement per line, ';' starts a comment:
//   name:                     a label (letters, digits, '_'); may precede a statement
//   MNEMONIC operand ...      an instruction; operands in table order: numbers
//                             (decimal, negative, 0x hex), "strings", and labels
//                             or numbers for jump targets and conditional skips
//   choice COUNT              a choice, followed by COUNT lines of
//   item ID "TEXT" CONDVAR COND TYPE operand ...   (type 3: SUBOP VAR ISVAR VALUE,
//                             type 6: TARGET, type 7: "SCRIPT"; other types none)
//   .byte N ...               raw bytes (what the disassembler cannot decode)
//   .trailer W0 W1            the two trailer words (0 0 when absent)
//   .unchecked STATEMENT      an instruction or item whose strings need not
//                             fit what the engine keeps (tests of its refusals)
// Unused bytes of an operand list are either all written or all left out (0).
// Numbers must fit their operand's kind (i8 -128..127, u8 0..255, ...);
// strings must fit what the engine keeps of them, and names must be plain
// file names.
// Strings: UTF-8 becomes Big5; \xHH is a byte, \" a quote, \\ a backslash; a
// backslash before anything else is itself (so "\n" is the newline marker).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Assembles text into a stored script (body rotated by rotation, trailer
// behind it). 1, or 0 with a one-line message naming the line.
int assemble_script(const std::string &text, int rotation, std::vector<uint8_t> *out, std::string *error);

// Disassembles a stored script into text that assembles to the same bytes. 1,
// or 0 with a one-line message naming the byte offset.
int disassemble_script(const std::vector<uint8_t> &file, int rotation, std::string *out, std::string *error);

// Checks string operand number operand (in layout order; opcode 0x02 with
// the item's layout for a choice item) against what the engine keeps of it.
// numbers holds the integer operands in layout order (a movie's mode decides
// whether its name is kept). 1, or 0 with *why saying what the engine allows.
int check_string_operand(uint8_t opcode, int operand, const std::string &bytes, const int32_t *numbers,
                         std::string *why);
