// The program's entry point: the arguments become the design's one command
// line (blank-separated, Big5) for program_main.
#include "platform/big5.h"
#include "shell/program.h"

#include <string>

int main(int argc, char **argv)
{
    std::string command_line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    return program_main(utf8_to_big5(command_line.c_str()).c_str());
}
