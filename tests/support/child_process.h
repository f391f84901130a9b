#pragma once
// Runs a program of the build as a child process for tests: argument vector (no shell), the test's
// environment with some variables changed, standard output and error captured to files, and a
// bounded wait.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumexo::test {

class ChildProcess {
  public:
    // `environment` entries override the test's own; an empty value removes the variable.
    ChildProcess(const std::string& program,
                 const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {});
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // The exit code, or null when the child did not end within `timeoutMs` (it is then
    // killed) or did not exit normally.
    std::optional<int> Wait(int timeoutMs);

    // Sends `signal` to a child not yet reaped (Wait reaps it).
    void Kill(int signal);

    std::string Output() const;  // standard output so far
    std::string Errors() const;  // standard error so far

  private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
    bool m_reaped = false;
    std::string m_outPath;
    std::string m_errPath;
};

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not end in time
    std::string output;
    std::string errors;
};

// Runs a program of the build's bin folder to its end, at most `timeoutMs`.
ProgramResult RunProgram(const std::string& programName,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {},
                         int timeoutMs = 20000);

// Runs a program of the build to its end under /usr/bin/time (the "time" package) and sets
// `peakKb` to its peak resident memory in KiB (0 when it could not be had). A child spawned
// straight from this process would be charged with this process's own peak as well.
ProgramResult RunProgramMeasuringMemory(const std::string& programName,
                                        const std::vector<std::string>& arguments,
                                        const std::map<std::string, std::string>& environment,
                                        int timeoutMs,
                                        long* peakKb);

// Runs lumexo-reg to its end.
inline ProgramResult RunReg(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {},
                            int timeoutMs = 20000) {
    return RunProgram("lumexo-reg", arguments, environment, timeoutMs);
}

}  // namespace lumexo::test
