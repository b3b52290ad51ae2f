// The ryk tool: its interface, its error messages, and the round trip of
// arbitrary bytes through the disassembler and assembler.
#include "tests/script/script_fixture.h"

#include <random>

#include "common/game_data.h"
#include "script/script_file.h"
#include "tests/support/test_support.h"

static int ryk(const std::vector<std::string> &args, std::string *out, std::string *err)
{
    std::vector<std::string> argv = {"ryk"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, out, err);
}

TEST(Ryk, AssemblesWithRotationAndTrailer)
{
    std::vector<uint8_t> bytes = assemble_text("start:\n    jump start ; back\n    .trailer 1 2\n");
    const uint8_t expected[] = {rotate_script_byte(0x06, 3), 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(bytes, std::vector<uint8_t>(expected, expected + sizeof expected));
    // Another game's rotation through its data file.
    std::string dir = make_test_folder("rykdata");
    write_test_file(dir + "/gamedata.txt", "script_rotation 0\n");
    write_test_file(dir + "/in.txt", "    yield 7\n");
    std::string out, err;
    ASSERT_EQ(ryk({"--game-data", dir + "/gamedata.txt", "asm", dir + "/in.txt", dir + "/out.ryk"}, &out, &err), 0)
        << err;
    EXPECT_EQ(read_test_file(dir + "/out.ryk"), std::string("\x08\x07\0\0\0\0\0\0\0\0", 10));
}

TEST(Ryk, FailuresNameTheLineOrTheByteOffset)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"    yield\n    frobnicate 1\n", "in.txt:2: unknown mnemonic frobnicate"},
        {"    var 1 2 3\n", "in.txt:1: var takes 4 operands (or 5 with its unused bytes)"},
        {"    yield 256\n", "in.txt:1: yield operand 1 is out of range"},
        {"    jump nowhere\n", "in.txt:1: unknown label nowhere"},
        {"a:\na:\n", "in.txt:2: label a defined twice"},
        {"    message 1 0 0 \"open\n", "in.txt:1: string without its closing quote"},
        {"    message 1 0 0 \"\xF0\x9F\x98\x80\"\n", "in.txt:1: character \xF0\x9F\x98\x80 has no Big5 form"},
        {"    choice 2\n        item 1 \"a\" 0 1 6 0\n    yield\n", "in.txt:3: the choice needs 1 more items"},
        {"    item 1 \"a\" 0 1 6 0\n", "in.txt:1: item outside a choice"},
        {"    message 1 0 0 7\n", "in.txt:1: message operand 4 must be a string"},
    };
    std::string dir = make_test_folder("rykerr");
    for (const Case &c : cases) {
        write_test_file(dir + "/in.txt", c.text);
        std::string out, err;
        EXPECT_EQ(ryk({"asm", dir + "/in.txt", dir + "/out.ryk"}, &out, &err), 1) << c.text;
        EXPECT_EQ(err, "ryk: " + dir + "/" + c.message + "\n");
    }
    write_test_file(dir + "/short.ryk", "1234567");
    std::string out, err;
    EXPECT_EQ(ryk({"dis", dir + "/short.ryk"}, &out, &err), 1);
    EXPECT_EQ(err, "ryk: " + dir + "/short.ryk: byte offset 0: shorter than the 8-byte trailer\n");
    EXPECT_EQ(ryk({"assemble"}, &out, &err), 1);
    EXPECT_EQ(err.find('\n'), err.size() - 1); // one line
}

TEST(Ryk, DisassemblyShowsLabelsStringsAndRawBytes)
{
    std::vector<uint8_t> bytes = assemble_text("top:\n"
                                               "    message 1 0 0 \"你好\\n「世界」\"\n"
                                               "    if 3 1 2 top\n"
                                               "    .byte 0x00 0x2A\n"
                                               "    yield\n");
    std::string text = disassemble_bytes(bytes);
    EXPECT_NE(text.find("L0:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    message 1 0 0 \"你好\\n「世界」\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    if 3 1 2 L0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    .byte 0x00 0x2A\n"), std::string::npos) << text;
}

// Any bytes at all disassemble into text that assembles back to them:
// random bodies, and random bodies made mostly of real opcodes.
TEST(Ryk, ArbitraryBytesRoundTrip)
{
    std::mt19937 random(12345);
    std::vector<uint8_t> opcodes = {0x01, 0x02, 0x06, 0x41, 0x42, 0x03, 0x08, 0x09, 0x21, 0xFF, 0xB6, 0x4B};
    for (int n = 0; n < 40; n++) {
        size_t size = 8 + random() % 120;
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; i++) {
            uint32_t r = random();
            bytes[i] = (n % 2 && r % 3 == 0) ? rotate_script_byte(opcodes[r % opcodes.size()], 3) : (uint8_t)(r >> 8);
        }
        // A few small values make jumps and skips land inside the body.
        if (size > 12)
            bytes[size - 12] = rotate_script_byte(0x06, 3), bytes[size - 11] = rotate_script_byte((uint8_t)(random() % size), 3),
            bytes[size - 10] = bytes[size - 9] = bytes[size - 8] = 0;
        std::string text = disassemble_bytes(bytes);
        std::vector<uint8_t> again = assemble_text(text);
        EXPECT_EQ(again, bytes) << text;
    }
}
