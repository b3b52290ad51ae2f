// ryk: the script assembler and disassembler.
//   ryk [--game-data FILE] asm IN.txt OUT.ryk
//   ryk [--game-data FILE] dis IN.ryk            (text to standard output)
// The rotation count comes from the game data file (its default otherwise).
// Exit status 0, or 1 with a one-line message on standard error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/game_data.h"
#include "platform/files.h"
#include "script/script_file.h"
#include "tools/tool_source.h"
#include "tools/ryk/ryk.h"

// Returns the exit status, so main can report an error and leave in one statement.
static int fail(const std::string &message)
{
    fprintf(stderr, "ryk: %s\n", message.c_str());
    return 1;
}

int main(int argc, char **argv)
{
    int arg = 1;
    GameData data;
    // The defaults are set first, so the rotation count has a value when no --game-data is given.
    reset_game_data(&data);
    // An option without its file name does not match here and ends at the usage message.
    if (arg + 1 < argc && strcmp(argv[arg], "--game-data") == 0) {
        std::string text, error;
        if (read_checked_file(argv[arg + 1], GAME_DATA_MAX_BYTES, &text) != FILE_CHECK_OK)
            return fail(std::string("cannot read ") + argv[arg + 1]);
        if (!parse_game_data(text, &data, &error))
            return fail(std::string(argv[arg + 1]) + ": " + error);
        // Stepping over the option and its value lets the tests below count the command's
        // arguments the same way with or without it.
        arg += 2;
    }
    if (argc - arg == 3 && strcmp(argv[arg], "asm") == 0) {
        std::string text, error;
        if (read_checked_file(argv[arg + 1], TOOL_SOURCE_MAX_BYTES, &text) != FILE_CHECK_OK)
            return fail(std::string("cannot read ") + argv[arg + 1]);
        std::vector<uint8_t> bytes;
        // No blank after the colon, since the error starts with the line number: "IN.txt:12:
        // unknown mnemonic foo".
        if (!assemble_script(text, data.script_rotation, &bytes, &error))
            return fail(std::string(argv[arg + 1]) + ":" + error);
        // Reached only once the whole text has assembled, so a source error leaves an existing
        // output file as it was.
        if (!write_file_atomically(argv[arg + 2], bytes.data(), bytes.size()))
            return fail(std::string("cannot write ") + argv[arg + 2]);
        return 0;
    }
    if (argc - arg == 2 && strcmp(argv[arg], "dis") == 0) {
        std::string data_bytes, text, error;
        if (read_checked_file(argv[arg + 1], SCRIPT_FILE_MAX_BYTES, &data_bytes) != FILE_CHECK_OK)
            return fail(std::string("cannot read ") + argv[arg + 1]);
        std::vector<uint8_t> bytes(data_bytes.begin(), data_bytes.end());
        // The text is built completely before anything is printed, so a refused file puts nothing
        // on standard output.
        if (!disassemble_script(bytes, data.script_rotation, &text, &error))
            return fail(std::string(argv[arg + 1]) + ": " + error);
        fwrite(text.data(), 1, text.size(), stdout);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    return fail("usage: ryk [--game-data FILE] asm IN.txt OUT.ryk | ryk [--game-data FILE] dis IN.ryk");
}
