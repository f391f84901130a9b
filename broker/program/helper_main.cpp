// LumexoHelper.exe: carries out one privileged request of the toolbar and reports the outcome
// through its exit code only (0 success, -1 failure). It shows and logs nothing.

#include "broker/program/broker_program.h"
#include "platform/base/text.h"
#include "platform/system/command_line.h"

int main(int argc, char** argv) {
    // The command line arrives as UTF-8 and is read in the ANSI code page, as the program's
    // requests always were: characters outside that code page become "?".
    std::string ansi =
        lumexo::Utf16ToAnsi(lumexo::Utf8ToUtf16(lumexo::CommandLineText(argc, argv)));
    return lumexo::RunBrokerCommandLine(ansi);
}
