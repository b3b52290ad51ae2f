// The ryk tool: its interface, its error messages, and the round trip of
// arbitrary bytes through the disassembler and assembler.
#include "tests/script/script_fixture.h"

#include <algorithm>
#include <random>

#include "common/game_data.h"
#include "script/opcode_table.h"
#include "script/script_file.h"
#include "tests/support/test_support.h"

// Runs the ryk command as a user would and compares its exit status, error text and output with
// exact expectations. This helper puts the tool's name in front of the arguments and is used where
// the status or the message matters. Tests that need only the result call assemble_text or
// disassemble_bytes. Files go into a folder named for the test, where in.txt is written anew for
// each case. The tests for refused and accepted operands belong together: when a limit changes,
// both sides of it have to move.
static int ryk(const std::vector<std::string> &args, std::string *out, std::string *err)
{
    std::vector<std::string> argv = {"ryk"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, out, err);
}

TEST(Ryk, AssemblesWithRotationAndTrailer)
{
    std::vector<uint8_t> bytes = assemble_text("start:\n    jump start ; back\n    .trailer 1 2\n");
    // The jump is its opcode and a 4-byte target of 0, followed by the trailer's two 4-byte
    // numbers, lowest byte first. Only the opcode needs rotating here, because a zero byte rotates
    // to itself. The trailer is stored as it is, so 1 and 2 appear unrotated.
    const uint8_t expected[] = {rotate_script_byte(0x06, 3), 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(bytes, std::vector<uint8_t>(expected, expected + sizeof expected));
    // Another game's rotation through its data file.
    std::string dir = make_test_folder("rykdata");
    write_test_file(dir + "/gamedata.txt", "script_rotation 0\n");
    write_test_file(dir + "/in.txt", "    yield 7\n");
    std::string out, err;
    ASSERT_EQ(ryk({"--game-data", dir + "/gamedata.txt", "asm", dir + "/in.txt", dir + "/out.ryk"}, &out, &err), 0)
        << err;
    // With rotation 0 the opcode 0x08 and its operand 7 are stored unchanged. No trailer was
    // written in the source, so eight zero bytes are added. The length 10 is given because the
    // string would otherwise end at its first zero.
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
        // Compares all of standard error, so a second message or a warning would fail too. The
        // expected text starts with the path as it was given on the command line.
        EXPECT_EQ(err, "ryk: " + dir + "/" + c.message + "\n");
    }
    // Seven bytes, one less than the trailer needs, so there can't even be an empty body.
    write_test_file(dir + "/short.ryk", "1234567");
    std::string out, err;
    EXPECT_EQ(ryk({"dis", dir + "/short.ryk"}, &out, &err), 1);
    EXPECT_EQ(err, "ryk: " + dir + "/short.ryk: byte offset 0: shorter than the 8-byte trailer\n");
    EXPECT_EQ(ryk({"assemble"}, &out, &err), 1);
    // The first newline is also the last character, which allows exactly one line, whatever it
    // says.
    EXPECT_EQ(err.find('\n'), err.size() - 1); // one line
}

// Assembles each text as in.txt of dir; the status and standard error.
static int assemble_in(const std::string &dir, const std::string &text, std::string *err)
{
    write_test_file(dir + "/in.txt", text);
    std::string out;
    return ryk({"asm", dir + "/in.txt", dir + "/out.ryk"}, &out, err);
}

// What the engine would misread or cut is refused with the line and what the
// engine takes: every width's bounds, texts and names longer than the fields
// they land in, and names that are not plain file names.
TEST(Ryk, RefusesWhatTheEngineCannotKeep)
{
    std::string x14(14, 'x'), x15(15, 'x'), x16(16, 'x'), x1024(1024, 'x');
    // The numeric cases sit one step outside a width's range, apart from the 142, which would fit
    // an unsigned byte. A loader's extension counts towards the limit: 14 letters and ".tbl" make
    // 18 where 17 fit, and 16 letters and ".ogg" make 20 where 19 fit. A name that already ends in
    // ".ogg" gets no second one, so its message gives 20 bytes without mentioning an extension.
    struct Case {
        std::string line;
        std::string message;
    } cases[] = {
        {"set_timer 256", "set_timer operand 1 is 256; the engine takes u8 0..255"},
        {"set_timer -1", "set_timer operand 1 is -1; the engine takes u8 0..255"},
        {"transition 142 500 0", "transition operand 1 is 142; the engine takes i8 -128..127"},
        {"transition -129 500 0", "transition operand 1 is -129; the engine takes i8 -128..127"},
        {"transition 1 65536 0", "transition operand 2 is 65536; the engine takes u16 0..65535"},
        {"transition 1 -1 0", "transition operand 2 is -1; the engine takes u16 0..65535"},
        {"test_timer 32768", "test_timer operand 1 is 32768; the engine takes i16 -32768..32767"},
        {"test_timer -32769", "test_timer operand 1 is -32769; the engine takes i16 -32768..32767"},
        {"fairy 0 4294967296 0", "fairy operand 2 is 4294967296; the engine takes u32 0..4294967295"},
        {"fairy 0 -1 0", "fairy operand 2 is -1; the engine takes u32 0..4294967295"},
        {"layer_move 0 0 0 2147483648 0 0 0",
         "layer_move operand 4 is 2147483648; the engine takes i32 -2147483648..2147483647"},
        {"layer_move 0 0 0 -2147483649 0 0 0",
         "layer_move operand 4 is -2147483649; the engine takes i32 -2147483648..2147483647"},
        {"jump 0xFFFFFFFF", "jump operand 1 is 4294967295; the engine takes an i32 target -2147483648..2147483647"},
        {"yield 256", "yield operand 1 is 256; the engine takes an unused byte 0..255"},
        // Texts.
        {"message 1 0 0 \"" + x1024 + "\"", "message operand 4 is 1024 bytes; the engine keeps 1023"},
        {"message_name 1 0 0 0 \"" + x1024 + "\" \"a\"", "message_name operand 5 is 1024 bytes; the engine keeps 1023"},
        {"append 1 \"" + x1024 + "\"", "append operand 2 is 1024 bytes; the engine keeps 1023"},
        {"chapter_title \"" + std::string(121, 'x') + "\"", "chapter_title operand 1 is 121 bytes; the engine keeps 120"},
        {"ticker 0 0 12 24 0 1 0 800 \"" + std::string(256, 'x') + "\"",
         "ticker operand 9 is 256 bytes; the engine keeps 255"},
        {"choice 1\n    item 1 \"" + x1024 + "\" 0 1 0", "item operand 2 is 1024 bytes; the engine keeps 1023"},
        // Names, with what the loaders add.
        {"bg 0 0 0 0 \"" + x16 + "\"", "bg operand 5 is 16 bytes; the engine keeps 15"},
        {"sprite 0 0 0 0 0 0 \"" + x16 + "\"", "sprite operand 7 is 16 bytes; the engine keeps 15"},
        {"layer_anim 1 0 0 0 \"" + x16 + "\"", "layer_anim operand 5 is 16 bytes; the engine keeps 15"},
        {"parts 0 0 0 \"" + x16 + "\"", "parts operand 4 is 16 bytes; the engine keeps 15"},
        {"face \"" + x16 + "\"", "face operand 1 is 16 bytes; the engine keeps 15"},
        {"inset 0 0 0 0 \"" + x16 + "\"", "inset operand 5 is 16 bytes; the engine keeps 15"},
        {"top_image 0 0 0 \"" + x16 + "\"", "top_image operand 4 is 16 bytes; the engine keeps 15"},
        {"rule_mask \"" + x16 + "\"", "rule_mask operand 1 is 16 bytes; the engine keeps 15"},
        {"overlay 6 \"" + std::string(20, 'x') + "\"", "overlay operand 2 is 20 bytes; the engine keeps 19"},
        {"weather_mask \"" + std::string(13, 'x') + "\"", "weather_mask operand 1 is 13 bytes; the engine keeps 12"},
        {"mat_load 0 \"" + std::string(13, 'x') + "\"", "mat_load operand 2 is 13 bytes; the engine keeps 12"},
        {"click_map \"" + x14 + "\"", "click_map operand 1 is 18 bytes with \".tbl\"; the engine keeps 17"},
        {"movie 2 \"" + std::string(13, 'x') + "\"", "movie operand 2 is 13 bytes; the engine keeps 12"},
        {"goto_script \"" + std::string(17, 'x') + "\"", "goto_script operand 1 is 17 bytes; the engine keeps 16"},
        {"call \"" + std::string(17, 'x') + "\"", "call operand 1 is 17 bytes; the engine keeps 16"},
        {"choice 1\n    item 1 \"a\" 0 1 7 \"" + std::string(17, 'x') + "\"",
         "item operand 6 is 17 bytes; the engine keeps 16"},
        {"se 0 1 0 0 0 10 0 0 0 \"" + x16 + "\"", "se operand 10 is 20 bytes with \".ogg\"; the engine keeps 19"},
        {"se 0 1 0 0 0 10 0 0 0 \"" + x16 + ".ogg\"", "se operand 10 is 20 bytes; the engine keeps 19"},
        {"voice 0 -1 0 0 0 0 \"" + x16 + "\"", "voice operand 7 is 20 bytes with \".ogg\"; the engine keeps 19"},
        {"voice2 0 -1 0 0 0 0 \"" + x16 + "\"", "voice2 operand 7 is 20 bytes with \".ogg\"; the engine keeps 19"},
        {"bgm 0 0 10 0 0 \"" + std::string(256, 'x') + "\"",
         "bgm operand 6 is 260 bytes with \".ogg\"; the engine keeps 259"},
        // Names that are not plain file names.
        {"bg 0 0 0 0 \"../x\"", "bg operand 5 is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\""},
        {"goto_script \"sub/A\"", "goto_script operand 1 is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\""},
        {"movie 0 \"c:op.mpg\"", "movie operand 2 is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\""},
        {"se 0 1 0 0 0 10 0 0 0 \"a\\\\b\"", "se operand 10 is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\""},
        {"sprite 0 0 0 0 0 0 \"..\"", "sprite operand 7 is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\""},
        {"face \"\"", "face operand 1 is empty; the engine needs a file name"},
    };
    std::string dir = make_test_folder("rykrefuse");
    for (const Case &c : cases) {
        std::string err;
        EXPECT_EQ(assemble_in(dir, "    yield\n    " + c.line + "\n", &err), 1) << c.line;
        size_t lines = std::count(c.line.begin(), c.line.end(), '\n');
        EXPECT_EQ(err, "ryk: " + dir + "/in.txt:" + std::to_string(2 + lines) + ": " + c.message + "\n") << c.line;
    }
}

// The bounds themselves, the longest names and texts, and the names the
// engine keeps only for some operands are taken.
TEST(Ryk, TakesWhatTheEngineKeeps)
{
    // These lengths fill the fields exactly once the extension is added: 13 and ".tbl" make 17,
    // and 15 and ".ogg" make 19. The names that get no extension stop at 12, 15 or 16.
    std::string x12(12, 'x'), x13(13, 'x'), x15(15, 'x');
    const char *lines[] = {
        "transition -128 65535 0", "transition 127 0 0", "test_timer -32768", "test_timer 32767", "set_timer 255",
        "fairy -128 4294967295 0", "layer_move 0 0 0 -2147483648 0 0 2147483647",
    };
    for (const char *line : lines)
        assemble_text(std::string("    ") + line + "\n");
    assemble_text("    message 1 0 0 \"" + std::string(1023, 'x') + "\"\n"
                  "    bg 0 0 0 0 \"" + x15 + "\"\n"
                  "    click_map \"" + x13 + "\"\n"
                  "    weather_mask \"" + x12 + "\"\n"
                  "    movie 0 \"" + std::string(40, 'x') + "\"\n" // full screen: not kept
                  "    movie 3 \"" + x12 + "\"\n"
                  "    se 0 1 0 0 0 10 0 0 0 \"" + x15 + "\"\n"
                  "    se 0 1 0 0 0 10 0 0 0 \"" + x15 + ".ogg\"\n"
                  "    goto_script \"" + std::string(16, 'x') + "\"\n");
    // The bytes of the bounds.
    std::vector<uint8_t> bytes = assemble_text("    transition -128 65535 0\n    click_map_free\n    .trailer 0 0\n");
    std::vector<uint8_t> plain;
    // Stops before the trailer, which isn't rotated and must not be unrotated. Adding the
    // trailer's size to i, instead of subtracting it from the size, keeps the unsigned arithmetic
    // from wrapping if the output is shorter than a trailer.
    for (size_t i = 0; i + SCRIPT_TRAILER_BYTES < bytes.size(); i++)
        plain.push_back(unrotate_script_byte(bytes[i], 3));
    EXPECT_EQ(plain, (std::vector<uint8_t>{0x4A, 0x80, 0xFF, 0xFF, 0, 0, 0, 0x52, 0, 0}));
}

// Every string operand of the table has its limit (the one string no
// instruction reads aside).
TEST(Ryk, EveryStringOperandHasItsLimit)
{
    std::string dir = make_test_folder("rykstrings");
    for (int k = 0; k < opcode_table_size; k++) {
        const OpcodeInfo &info = opcode_table[k];
        // An instruction can have more than one string, so each is tested in a line of its own.
        for (int s = 0; s < MAX_OPERANDS && info.operands[s] != OPERAND_END; s++) {
            if (info.operands[s] != OPERAND_STRING || info.opcode == 0xE8)
                continue;
            std::string line = std::string("    ") + info.mnemonic;
            // Only the operand under test is too long. The other strings are "a" and the numbers
            // are 2, so that the expected complaint is about this operand and not about another
            // one.
            for (int i = 0; i < MAX_OPERANDS && info.operands[i] != OPERAND_END; i++)
                line += info.operands[i] != OPERAND_STRING ? " 2" : i == s ? " \"" + std::string(1300, 'x') + "\"" : " \"a\"";
            std::string err;
            EXPECT_EQ(assemble_in(dir, line + "\n", &err), 1) << info.mnemonic;
            // " is 130" matches both 1300 and 1304, the length when a 4-byte extension is added.
            // One check therefore serves both kinds of name.
            EXPECT_NE(err.find(" is 130"), std::string::npos) << info.mnemonic << ": " << err;
        }
    }
}

// A compiled string the assembler would refuse is named in a comment, and the
// statement is marked so that it still assembles to the same bytes.
TEST(Ryk, DisassemblyMarksWhatTheAssemblerWouldRefuse)
{
    // .unchecked makes the assembler take operands it would refuse, which is the only way here to
    // get such bytes from source text. It applies to the one statement it precedes, a choice item
    // included.
    std::vector<uint8_t> bytes = assemble_text("    .unchecked bg 0 0 0 0 \"../x\"\n"
                                               "    choice 1\n"
                                               "        .unchecked item 1 \"a\" 0 1 7 \"" + std::string(17, 's') + "\"\n"
                                               "    message 1 0 0 \"fine\"\n");
    std::string text = disassemble_bytes(bytes);
    // The comment must stand directly above its statement and use the wording of the assembler's
    // own refusal. The mark is what lets this text be assembled again.
    EXPECT_NE(text.find("    ; bg operand 5 is not a plain file name; the engine takes no '/', '\\' or ':' and not "
                        "\".\" or \"..\"\n    .unchecked bg 0 0 0 0 \"../x\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("        ; item operand 6 is 17 bytes; the engine keeps 16\n        .unchecked item 1 \"a\" 0 1 7 \""),
              std::string::npos)
        << text;
    // Starting the search at the newline shows that this line has no .unchecked in front: a
    // statement the assembler accepts stays unmarked.
    EXPECT_NE(text.find("\n    message 1 0 0 \"fine\"\n"), std::string::npos) << text;
}

TEST(Ryk, DisassemblyShowsLabelsStringsAndRawBytes)
{
    std::vector<uint8_t> bytes = assemble_text("top:\n"
                                               "    message 1 0 0 \"你好\\n「世界」\"\n"
                                               "    if 3 1 2 top\n"
                                               "    .byte 0x00 0x2A\n"
                                               "    yield\n");
    std::string text = disassemble_bytes(bytes);
    // Label names are not part of the bytes, so "top" can't come back. The disassembler makes up
    // L0 for the place the if jumps to, and uses the same name in the if itself.
    EXPECT_NE(text.find("L0:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    message 1 0 0 \"你好\\n「世界」\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    if 3 1 2 L0\n"), std::string::npos) << text;
    // 0x00 and 0x2A are not opcodes. They have to come back as raw bytes, and the yield behind
    // them must not be swallowed.
    EXPECT_NE(text.find("    .byte 0x00 0x2A\n"), std::string::npos) << text;
}

// Any bytes at all disassemble into text that assembles back to them:
// random bodies, and random bodies made mostly of real opcodes.
TEST(Ryk, ArbitraryBytesRoundTrip)
{
    // A fixed seed makes each run use the same bodies. The C++ standard also fixes this
    // generator's output, so a failure on one platform can be repeated on another.
    std::mt19937 random(12345);
    std::vector<uint8_t> opcodes = {0x01, 0x02, 0x06, 0x41, 0x42, 0x03, 0x08, 0x09, 0x21, 0xFF, 0xB6, 0x4B};
    for (int n = 0; n < 40; n++) {
        // From 8 to 127 bytes. The lower end is a file that is all trailer, with an empty body.
        size_t size = 8 + random() % 120;
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; i++) {
            uint32_t r = random();
            // Even rounds are purely random. In odd rounds about one byte in three is replaced by
            // an opcode from the list, rotated first because the disassembler undoes the rotation
            // before it looks the byte up. Without this, long operand runs and choices would come
            // up less often.
            bytes[i] = (n % 2 && r % 3 == 0) ? rotate_script_byte(opcodes[r % opcodes.size()], 3) : (uint8_t)(r >> 8);
        }
        // A few small values make jumps and skips land inside the body.
        if (size > 12)
            bytes[size - 12] = rotate_script_byte(0x06, 3), bytes[size - 11] = rotate_script_byte((uint8_t)(random() % size), 3),
            bytes[size - 10] = bytes[size - 9] = bytes[size - 8] = 0;
        // Random bytes give cut-off instructions, odd strings and jumps to nowhere. None of this
        // may make the disassembler fail: what it can't express as a statement has to be written
        // in some other form that keeps the bytes.
        std::string text = disassemble_bytes(bytes);
        std::vector<uint8_t> again = assemble_text(text);
        // The whole file is compared, so unused operand bytes and the trailer have to survive in
        // the text as well. The text is printed on failure, since the bytes alone say little about
        // which statement went wrong.
        EXPECT_EQ(again, bytes) << text;
    }
}
