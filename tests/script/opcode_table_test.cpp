// The opcode table against the instruction set's own lists: which opcodes
// exist, the stated lengths, the no-wait list; and the decoder's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "script/opcode_table.h"

// Compares the opcode table with lists written out here by hand, then runs the decoder over small
// bodies. The table tests go both ways, so an opcode that is missing and one that is too many both
// fail. The decoder tests rely on the same table for operand kinds and widths. They check the
// values read, the reported length and the result code, with the body's size as the limit no read
// may pass.
TEST(OpcodeTable, DefinesExactlyTheInstructionSet)
{
    std::set<int> defined;
    auto add = [&](int from, int to) {
        for (int op = from; op <= to; op++)
            defined.insert(op);
    };
    add(0x01, 0x0E);
    add(0x21, 0x29);
    add(0x30, 0x33);
    add(0x41, 0x59);
    add(0x60, 0x69);
    add(0x70, 0x79);
    add(0x81, 0x8E);
    add(0xA0, 0xAE);
    add(0xB1, 0xBF);
    add(0xE0, 0xE0);
    add(0xE2, 0xEB);
    add(0xFF, 0xFF);
    // The ranges above include both ends and add up to 14 + 9 + 4 + 25 + 10 + 10 + 14 + 15 + 15 +
    // 1 + 10 + 1 = 128. This guards the hand-written list before the table is measured against it.
    EXPECT_EQ(defined.size(), 128u);
    EXPECT_EQ(opcode_table_size, 128);
    std::set<std::string> mnemonics;
    // Goes through every byte value, so the gaps between the ranges, such as 0xE1, must give null.
    for (int op = 0; op < 256; op++) {
        const OpcodeInfo *info = find_opcode((uint8_t)op);
        EXPECT_EQ(info != nullptr, defined.count(op) == 1) << std::hex << op;
        if (info) {
            EXPECT_EQ(info->opcode, op);
            EXPECT_NE(info->handler, nullptr) << std::hex << op;
            // insert reports false for a name already present. Mnemonics have to be unique, or
            // find_mnemonic could not lead back to this same entry.
            EXPECT_TRUE(mnemonics.insert(info->mnemonic).second) << info->mnemonic;
            EXPECT_EQ(find_mnemonic(info->mnemonic), info);
        }
    }
}

TEST(OpcodeTable, NoWaitList)
{
    const std::set<int> no_wait = {0x03, 0x05, 0x0B, 0x0C, 0x21, 0x22, 0x33, 0x23, 0x24, 0x25,
                                   0x26, 0x27, 0x28, 0x29, 0x30, 0x08, 0x41, 0xB6, 0x42, 0xB4,
                                   0xB5, 0x31, 0x32, 0xE5, 0x06, 0x01, 0x88, 0x4B, 0x81};
    // Compares in both directions: a listed opcode without the flag fails, and so does a flagged
    // opcode that isn't listed.
    for (int i = 0; i < opcode_table_size; i++)
        EXPECT_EQ(opcode_table[i].no_wait != 0, no_wait.count(opcode_table[i].opcode) == 1)
            << std::hex << (int)opcode_table[i].opcode;
}

// Bytes before the first string (the whole length for fixed layouts), as
// the instruction set states them; where a stated length is shorter than the
// operand list (0x23, 0x25, 0x27) the list holds.
struct StatedLength {
    int opcode;
    // Counts the opcode byte too. Opcode 0x41 has 5: the opcode, two bytes for its first operand
    // and one each for the next two, followed by one string.
    int bytes;
    int strings;
};

static const StatedLength stated_lengths[] = {
    {0x01, 11, 0}, {0x03, 8, 0}, {0x04, 1, 0}, {0x05, 3, 0}, {0x06, 5, 0}, {0x07, 1, 1}, {0x08, 2, 0},
    {0x09, 1, 1}, {0x0A, 1, 0}, {0x0B, 3, 0}, {0x0C, 4, 0}, {0x0D, 8, 0}, {0x0E, 3, 0}, {0x81, 3, 0},
    {0x82, 4, 0}, {0x86, 3, 0}, {0x87, 4, 0}, {0x88, 4, 0}, {0xAB, 2, 0}, {0xE6, 3, 0}, {0xFF, 1, 0},
    {0x41, 5, 1}, {0x42, 6, 2}, {0x89, 2, 0}, {0x8C, 4, 0}, {0xB6, 3, 1}, {0xE4, 3, 0}, {0xE5, 2, 0},
    {0xE7, 4, 0}, {0xE8, 1, 1}, {0xE9, 2, 0}, {0x21, 11, 1}, {0x22, 5, 0}, {0x23, 10, 1}, {0x24, 2, 0},
    {0x25, 12, 1}, {0x26, 3, 0}, {0x27, 10, 1}, {0x28, 6, 0}, {0x29, 5, 0}, {0x30, 5, 0}, {0x31, 3, 0},
    {0x32, 3, 0}, {0x33, 8, 0}, {0x61, 2, 1}, {0x83, 2, 0}, {0x84, 2, 0}, {0x85, 3, 0}, {0x8A, 2, 0},
    {0x8B, 2, 0}, {0x8D, 2, 0}, {0x8E, 2, 0}, {0xA6, 2, 0}, {0xE2, 2, 0}, {0xE3, 2, 0}, {0x43, 7, 1},
    {0x44, 5, 0}, {0x45, 5, 0}, {0x46, 10, 1}, {0x47, 3, 0}, {0x48, 12, 1}, {0x49, 4, 0}, {0x4A, 7, 0},
    {0x4B, 21, 0}, {0x4C, 9, 0}, {0x4F, 5, 0}, {0x50, 1, 1}, {0x51, 6, 0}, {0x52, 3, 0}, {0x53, 6, 1},
    {0x54, 1, 1}, {0x55, 2, 0}, {0x56, 2, 0}, {0x57, 10, 0}, {0x58, 9, 0}, {0x63, 4, 0}, {0x64, 9, 0},
    {0x65, 6, 0}, {0x66, 23, 0}, {0x67, 9, 0}, {0x68, 10, 0}, {0x69, 3, 0}, {0x70, 9, 0}, {0x71, 1, 1},
    {0x72, 2, 0}, {0x73, 10, 1}, {0x74, 3, 0}, {0x75, 10, 0}, {0x76, 18, 0}, {0x77, 10, 0}, {0xA0, 7, 0},
    {0xA1, 8, 0}, {0xB1, 6, 0}, {0xB7, 6, 1}, {0xB8, 4, 0}, {0xB9, 4, 0}, {0xBC, 5, 0}, {0xBE, 4, 0},
    {0xEA, 2, 1}, {0xEB, 2, 0}, {0x4D, 14, 0}, {0x4E, 5, 0}, {0x59, 1, 1}, {0x60, 2, 0}, {0x62, 2, 0},
    {0x78, 9, 0}, {0x79, 2, 0}, {0xA2, 7, 0}, {0xA3, 7, 0}, {0xA4, 7, 0}, {0xA5, 3, 0}, {0xA7, 2, 0},
    {0xA8, 17, 0}, {0xA9, 2, 0}, {0xAA, 4, 0}, {0xAC, 2, 0}, {0xAD, 11, 0}, {0xAE, 2, 0}, {0xB2, 3, 1},
    {0xB3, 3, 0}, {0xB4, 13, 0}, {0xB5, 8, 0}, {0xBA, 12, 1}, {0xBB, 2, 0}, {0xBD, 3, 0}, {0xBF, 9, 0},
    {0xE0, 1, 1},
};

TEST(OpcodeTable, LayoutsHaveTheStatedLengths)
{
    // 128 opcodes less 0x02, the choice, whose length depends on its items and so can't be stated
    // as one number.
    EXPECT_EQ(sizeof stated_lengths / sizeof stated_lengths[0], 127u); // every opcode but the choice
    for (const StatedLength &s : stated_lengths) {
        const OpcodeInfo *info = find_opcode((uint8_t)s.opcode);
        ASSERT_NE(info, nullptr) << std::hex << s.opcode;
        // fixed starts at 1 for the opcode byte itself.
        int fixed = 1, strings = 0, seen_string = 0;
        for (int i = 0; i < MAX_OPERANDS && info->operands[i] != OPERAND_END; i++) {
            if (info->operands[i] == OPERAND_STRING) {
                strings++;
                seen_string = 1;
            } else {
                // Strings have to come last. A fixed operand behind one would have no constant
                // offset, and the stated byte count would not describe the layout.
                EXPECT_FALSE(seen_string) << "fixed operand after a string in " << info->mnemonic;
                fixed += operand_width(info->operands[i]);
            }
        }
        EXPECT_EQ(fixed, s.bytes) << info->mnemonic;
        EXPECT_EQ(strings, s.strings) << info->mnemonic;
    }
}

// Builds a body from bytes given as a string literal.
static std::vector<uint8_t> bytes_of(const char *data, size_t size)
{
    // The size is passed in because the literals contain zero bytes, at which a string constructor
    // would stop.
    return std::vector<uint8_t>(data, data + size);
}

TEST(Decoder, EveryOperandStaysInsideTheBody)
{
    // message 7 1 2 "ab", whole and cut at every length.
    std::vector<uint8_t> body = bytes_of("\x41\x07\x00\x01\x02" "ab\0", 8);
    Instruction ins;
    ASSERT_EQ(decode_instruction(body.data(), (uint32_t)body.size(), 0, &ins), DECODE_OK);
    // Five fixed bytes, two letters and the closing zero make 8.
    EXPECT_EQ(ins.length, 8u);
    EXPECT_EQ(ins.args[0], 7);
    EXPECT_EQ(ins.args[1], 1);
    EXPECT_EQ(ins.args[2], 2);
    // Strings are indexed by operand position, as args are, so the fourth operand is strings[3]
    // and not strings[0].
    EXPECT_STREQ(ins.strings[3], "ab");
    // Covers 0 to 7 bytes. At 7 only the closing zero is missing, and that must still be an
    // overrun: the string may not be read on past the body.
    for (uint32_t size = 0; size < body.size(); size++)
        EXPECT_EQ(decode_instruction(body.data(), size, 0, &ins), DECODE_OVERRUN) << size;
    // Signed and unsigned operands.
    std::vector<uint8_t> jump = bytes_of("\x06\xFE\xFF\xFF\xFF", 5);
    ASSERT_EQ(decode_instruction(jump.data(), 5, 0, &ins), DECODE_OK);
    EXPECT_EQ(ins.args[0], -2);
    std::vector<uint8_t> undefined = bytes_of("\x00\x2A", 2);
    // Neither 0x00 nor 0x2A is an opcode. Offset 2 is the end of the body, so there is no byte to
    // judge and the result is an overrun instead.
    EXPECT_EQ(decode_instruction(undefined.data(), 2, 0, &ins), DECODE_UNDEFINED);
    EXPECT_EQ(decode_instruction(undefined.data(), 2, 1, &ins), DECODE_UNDEFINED);
    EXPECT_EQ(decode_instruction(undefined.data(), 2, 2, &ins), DECODE_OVERRUN);
}

TEST(Decoder, ChoiceItemsByType)
{
    // count 4: a jump item, a set-variable item, a script item, an item of
    // an unknown type that carries nothing after its type byte.
    const char data[] = "\x02\x04\x00"
                        "\x01\x00" "a\0" "\x00\x01\x00" "\x06" "\x10\x00\x00\x00\x00"
                        "\x02\x00" "b\0" "\x01\x05\x00" "\x03" "\x01\x0A\x00\x00\x05\x00\x00"
                        "\x03\x00" "c\0" "\x00\x00\x00" "\x07" "S\0"
                        "\x04\x00" "d\0" "\x00\x01\x00" "\x09";
    // Takes off the zero the compiler adds to the literal; the zeros written in it belong to the
    // items. What is left is a 3-byte head and items of 13, 15, 10 and 8 bytes, 49 in all.
    std::vector<uint8_t> body = bytes_of(data, sizeof data - 1);
    Instruction ins;
    ASSERT_EQ(decode_instruction(body.data(), (uint32_t)body.size(), 0, &ins), DECODE_OK);
    EXPECT_EQ(ins.length, body.size());
    ASSERT_EQ(choice_item_count(&ins), 4);
    // Items have no fixed size, so they can only be reached in order, each from the end of the one
    // before.
    uint32_t at = first_choice_item_offset(&ins);
    const int types[] = {6, 3, 7, 9};
    for (int n = 0; n < 4; n++) {
        ChoiceItemOperands item;
        ASSERT_EQ(decode_choice_item(body.data(), (uint32_t)body.size(), at, &item), DECODE_OK);
        EXPECT_EQ(item.args[CHOICE_MESSAGE_ID], n + 1);
        EXPECT_EQ(item.args[CHOICE_TYPE], types[n]);
        if (n == 0) {
            EXPECT_EQ(item.args[CHOICE_TYPE_OPERANDS], 0x10);
        }
        if (n == 1) {
            EXPECT_EQ(item.args[CHOICE_CONDITION_IS_VAR], 1);
            EXPECT_EQ(item.args[CHOICE_CONDITION], 5);
            // The item's last seven bytes are operands of type 3. 0A 00 gives 10 as the second of
            // them, and the 05 further on gives 5 as the fourth.
            EXPECT_EQ(item.args[CHOICE_TYPE_OPERANDS + 1], 10);
            EXPECT_EQ(item.args[CHOICE_TYPE_OPERANDS + 3], 5);
        }
        if (n == 2) {
            EXPECT_STREQ(item.strings[CHOICE_TYPE_OPERANDS], "S");
        }
        at += item.length;
    }
    // The lengths must add up to the body exactly; one wrong item would shift all that follow.
    EXPECT_EQ(at, body.size());
    // A count beyond the items present runs past the body; a negative count
    // holds no items.
    body[1] = 5;
    EXPECT_EQ(decode_instruction(body.data(), (uint32_t)body.size(), 0, &ins), DECODE_OVERRUN);
    // Only the byte after the opcode changes and the next one stays 0, so the count is a single
    // signed byte: 0xFF is -1, not 255. The length is then the 3-byte head alone.
    body[1] = 0xFF;
    ASSERT_EQ(decode_instruction(body.data(), (uint32_t)body.size(), 0, &ins), DECODE_OK);
    EXPECT_EQ(ins.length, 3u);
    EXPECT_EQ(choice_item_count(&ins), 0);
}

// Fixed layouts are read by a fast path away from the end of the body and
// byte by byte near it: both give the same operands, signed and unsigned.
TEST(Decoder, FastAndNearTheEndReadsAgree)
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    uint32_t seed = 99;
    for (int i = 0; i < opcode_table_size; i++) {
        const OpcodeInfo *info = &opcode_table[i];
        int length = 1, fixed = 1;
        for (int k = 0; k < MAX_OPERANDS && info->operands[k] != OPERAND_END; k++) {
            // A width of 0 marks an operand without a fixed size, such as a string. Layouts that
            // have one are left out below.
            fixed = fixed && operand_width(info->operands[k]) > 0;
            length += operand_width(info->operands[k]);
        }
        if (!fixed)
            continue;
        for (int round = 0; round < 8; round++) {
            // Three spare bytes follow the instruction. The first decode may see them, while the
            // second is told that the body ends with the instruction's last byte.
            std::vector<uint8_t> body(length + 3);
            body[0] = info->opcode;
            // Takes the bits from 16 upwards, because the low bits of such a generator repeat
            // after short cycles.
            for (size_t b = 1; b < body.size(); b++)
                body[b] = (uint8_t)((seed = seed * 1103515245 + 12345) >> 16);
            Instruction fast, near_end;
            ASSERT_EQ(decode_instruction(body.data(), (uint32_t)body.size(), 0, &fast), DECODE_OK);
            ASSERT_EQ(decode_instruction(body.data(), (uint32_t)length, 0, &near_end), DECODE_OK);
            EXPECT_EQ(fast.length, (uint32_t)length);
            EXPECT_EQ(near_end.length, (uint32_t)length);
            for (int k = 0; k < MAX_OPERANDS && info->operands[k] != OPERAND_END; k++)
                EXPECT_EQ(fast.args[k], near_end.args[k]) << info->mnemonic << " operand " << k;
        }
    }
}
