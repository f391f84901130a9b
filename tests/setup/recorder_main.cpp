// setup-test-recorder: stands in for the programs setup starts (the installer through the
// ".msi" association, and PermitRead). It appends one line to <profile>/recorded.txt:
//   <its own file name>|<its whole command line>|<whether the first argument names a file>|
//   <InstallerRunning at that moment>
// and exits with LUMEXO_RECORDER_EXIT (default 0).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/system/command_line.h"

int main(int argc, char** argv) {
    using namespace lumexo;
    const bool firstIsFile = argc > 1 && std::filesystem::exists(argv[1]);
    const DWORD running =
        ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Orvane", u"InstallerRunning");
    std::ofstream(ProfileDirectory() + "/recorded.txt", std::ios::app)
        << std::filesystem::path(argv[0]).filename().string() << "|" << CommandLineText(argc, argv)
        << "|" << (firstIsFile ? "file" : "no file") << "|" << running << "\n";
    const char* code = std::getenv("LUMEXO_RECORDER_EXIT");
    return code ? std::atoi(code) : 0;
}
