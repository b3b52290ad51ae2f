// Fuzzes parse_command_line with arbitrary command lines: the label always
// ends inside its 260 bytes and the scan never leaves the line.
#include "shell/program.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that any read past the terminator is caught.
    std::string line(reinterpret_cast<const char *>(data), size);
    char *text = new char[line.size() + 1];
    memcpy(text, line.c_str(), line.size() + 1);
    StartOptions options;
    if (parse_command_line(text, &options) == 0 && strnlen(options.start_label, sizeof options.start_label) >= 260)
        __builtin_trap();
    delete[] text;
    return 0;
}
