// LumexoSetup.exe [/quiet]: installs the toolbar from the installer package it carries and
// prepares the installed files for Protected Mode (setup_sequence.h). With /quiet the package
// runs without its wizard and setup makes no window, so it also runs where there is no display.
//
// The exit code is the package's: 0 once it has installed, 1602 when it was cancelled, 1603
// when it failed (as exit statuses, the codes' low 8 bits: 66 and 67), 1603 when the package
// could not be started; anything but 0 comes with a sentence on standard error.

#include <cstdio>
#include <memory>
#include <string>

#include <QWidget>

#include "platform/base/text.h"
#include "platform/system/command_line.h"
#include "setup/hidden_window.h"
#include "setup/setup_sequence.h"

namespace {

constexpr int kPackageFailed = 1603;

}  // namespace

int main(int argc, char** argv) {
    using namespace lumexo;
    const std::u16string commandLine = Utf8ToUtf16(CommandLineText(argc, argv));
    const bool quiet = EqualsIgnoreCase(commandLine, u"/quiet") ||
                       EqualsIgnoreCase(commandLine, u"/q") ||
                       EqualsIgnoreCase(commandLine, u"/qn");
    std::unique_ptr<QWidget> window;
    if (!quiet)
        window = CreateHiddenWindow();
    const std::optional<DWORD> result =
        RunSetupSequence(nullptr, quiet ? SetupMode::kQuiet : SetupMode::kInteractive,
                         window ? WaitStyle::kDispatching : WaitStyle::kBlocking);
    if (!result) {
        std::fprintf(stderr,
                     "LumexoSetup: the installer package could not be started (error %d).\n",
                     kPackageFailed);
        return kPackageFailed;
    }
    if (*result != 0)
        std::fprintf(stderr,
                     "LumexoSetup: the installer package did not complete (exit status %u); "
                     "its own message above says why.\n",
                     static_cast<unsigned>(*result));
    return static_cast<int>(*result);
}
