#pragma once
// The process-wide trace log shared by the download engine and the HTML reader.
//
// Closed by default: while it is closed every trace call returns at once and costs nothing
// but the check. For diagnostics it opens when the environment names a file,
// LUMEXO_TRACE_LOG=<path> (appended to), or when a caller opens it (tests, lumexo-fetch --trace).
// Each line is the tick count in milliseconds formatted "%8d ", the message and a line feed,
// written in UTF-8 and flushed at once. Thread-safe.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/format.h"

namespace lumexo {

inline constexpr const char* kEnvTraceLog = "LUMEXO_TRACE_LOG";

class TraceLog {
  public:
    // The process's trace log, opened from the environment on first use.
    static TraceLog& Instance();

    bool IsOpen() const;

    // Opens (appending) the file at `path`; false when it cannot be opened.
    bool OpenFile(const std::string& path);
    // Sends the lines to a function instead of a file (one call per finished line).
    void OpenSink(std::function<void(std::string_view line)> sink);
    void Close();

    // Writes one line. The message is formatted only while the log is open.
    template <typename... Args>
    void Write(std::u16string_view format, const Args&... args) {
        if (!IsOpen())
            return;
        WriteLine(Format(format, args...));
    }

  private:
    TraceLog();
    void WriteLine(std::u16string_view message);

    struct State;
    State* m_state;  // lives as long as the process
};

// Shorthand for TraceLog::Instance().Write(...).
template <typename... Args>
void Trace(std::u16string_view format, const Args&... args) {
    TraceLog::Instance().Write(format, args...);
}

}  // namespace lumexo
