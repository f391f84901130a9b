// system-test-child: a program for the process tests. It writes what it received to the file
// named by LUMEXO_TEST_CHILD_REPORT (when set), one "key=value" line each:
//   integrity=<low|medium>  commandline=<CommandLineText>  argc=<n>  arg<i>=<argv[i]>  cwd=<dir>
// and then acts on words of its command line:
//   exit=<n>     exits with status n (default 0)
//   sleep=<ms>   waits that long first (at most 10 s)
//   signal=<n>   ends itself by signal n

#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/process_environment.h"
#include "platform/system/command_line.h"

int main(int argc, char** argv) {
    const std::string commandLine = lumexo::CommandLineText(argc, argv);
    if (const char* reportPath = std::getenv("LUMEXO_TEST_CHILD_REPORT");
        reportPath && *reportPath) {
        std::ofstream report(reportPath, std::ios::trunc);
        report << "integrity=" << lumexo::IntegrityLevelName(lumexo::CurrentIntegrityLevel())
               << "\n";
        report << "commandline=" << commandLine << "\n";
        report << "argc=" << argc << "\n";
        for (int i = 1; i < argc; ++i)
            report << "arg" << i << "=" << argv[i] << "\n";
        char cwd[PATH_MAX];
        report << "cwd=" << (::getcwd(cwd, sizeof(cwd)) ? cwd : "") << "\n";
    }
    int exitCode = 0;
    std::istringstream words(commandLine);
    std::string word;
    while (words >> word) {
        if (word.starts_with("sleep=")) {
            int ms = std::atoi(word.c_str() + 6);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms < 0       ? 0
                                                                  : ms > 10000 ? 10000
                                                                               : ms));
        } else if (word.starts_with("signal=")) {
            ::raise(std::atoi(word.c_str() + 7));
        } else if (word.starts_with("exit=")) {
            exitCode = std::atoi(word.c_str() + 5);
        }
    }
    return exitCode;
}
