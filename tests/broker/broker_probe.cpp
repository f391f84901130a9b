// A stand-in broker for tests: appends its command line and integrity level to the file named
// by BROKER_PROBE_LOG and exits with the code in BROKER_PROBE_EXIT (default 0).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/process_environment.h"
#include "platform/system/command_line.h"

int main(int argc, char** argv) {
    if (const char* log = std::getenv("BROKER_PROBE_LOG")) {
        if (std::FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s|%s\n",
                         lumexo::IntegrityLevelName(lumexo::CurrentIntegrityLevel()),
                         lumexo::CommandLineText(argc, argv).c_str());
            std::fclose(file);
        }
    }
    const char* code = std::getenv("BROKER_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
