// The frame shared by the tools that pack a text form into a game file and
// list one back through the engine's reader (pandat, tips): the command line
//
//   NAME pack IN.txt OUT    NAME list IN
//
// and its failures, each one line "NAME: message" on standard error and exit
// status 1. Each tool defines its record pack_list_tool.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/tool_source.h"

struct PackListTool {
    const char *name;
    const char *usage; // the command lines, after "usage: "
    int (*pack)(const char *in_path, const char *out_path); // exit status
    int (*list)(const char *in_path);                       // exit status
};

extern const PackListTool pack_list_tool;

// Prints "NAME: message" on standard error; the exit status 1.
inline int tool_fail(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", pack_list_tool.name, message.c_str());
    return 1;
}

// The whole file at path, a regular file of at most max_bytes, into *data:
// 1, or 0 after "cannot read PATH".
inline int read_tool_input(const char *path, uint64_t max_bytes, std::string *data)
{
    if (read_checked_file(path, max_bytes, data) == FILE_CHECK_OK)
        return 1;
    tool_fail(std::string("cannot read ") + path);
    return 0;
}

// The bytes to path (through a temporary file): 1, or 0 after "cannot write PATH".
inline int write_tool_output(const char *path, const std::vector<uint8_t> &data)
{
    if (write_file_atomically(path, data.data(), data.size()))
        return 1;
    tool_fail(std::string("cannot write ") + path);
    return 0;
}

// Runs the pack or list the arguments ask for, else prints the usage; the
// exit status.
inline int run_pack_list_tool(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "pack"))
        return pack_list_tool.pack(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "list"))
        return pack_list_tool.list(argv[2]);
    return tool_fail(std::string("usage: ") + pack_list_tool.usage);
}
