// The broker's command program (command_program.h): carries out a request that needs more than
// the registry, with the same command line and exit codes as the broker program that started it.

#include "broker/program/broker_program.h"
#include "platform/base/text.h"
#include "platform/system/command_line.h"

int main(int argc, char** argv) {
    // Read in the ANSI code page, as the broker program reads it.
    std::string ansi =
        lumexo::Utf16ToAnsi(lumexo::Utf8ToUtf16(lumexo::CommandLineText(argc, argv)));
    return lumexo::RunBrokerCommandLine(ansi);
}
