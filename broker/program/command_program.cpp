#include "broker/program/command_program.h"

#include <unistd.h>

#include <vector>

namespace lumexo {

void RunInCommandProgram(int argc, char** argv) {
    static char program[] = LUMEXO_BROKER_COMMAND_PROGRAM;
    std::vector<char*> arguments(argv, argv + argc);
    if (arguments.empty())
        arguments.push_back(program);
    else
        arguments[0] = program;
    arguments.push_back(nullptr);
    // Returns only on failure, which the caller answers as a failed request.
    ::execv(program, arguments.data());
}

}  // namespace lumexo
