// lumexo-reg: the registry on the command line (query, add, delete, export, import).

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/tool/command_line.h"
#include "platform/registry/tool/commands.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        std::string error;
        std::optional<lumexo::reg_tool::Command> command =
            lumexo::reg_tool::ParseCommandLine(arguments, &error);
        if (!command) {
            std::cerr << "ERROR: " << error << "\nType \"lumexo-reg /?\" for usage.\n";
            return 1;
        }
        int code = lumexo::reg_tool::RunCommand(*command, std::cout, std::cerr);
        std::cout.flush();
        return std::cout ? code : 1;
    } catch (const std::exception& exception) {
        // Only allocation failures can get here; nothing is half-written by then.
        std::cerr << "ERROR: " << exception.what() << "\n";
        return 1;
    }
}
