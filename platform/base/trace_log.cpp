#include "platform/base/trace_log.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/base/text.h"
#include "platform/base/ticks.h"

namespace lumexo {

struct TraceLog::State {
    std::mutex mutex;
    std::atomic<bool> open{false};
    std::FILE* file = nullptr;
    std::function<void(std::string_view)> sink;
};

TraceLog::TraceLog() : m_state(new State) {
    if (const char* path = std::getenv(kEnvTraceLog); path && *path)
        OpenFile(path);
}

TraceLog& TraceLog::Instance() {
    // Never destroyed, so that threads still tracing at exit find it alive.
    static TraceLog* log = new TraceLog;
    return *log;
}

bool TraceLog::IsOpen() const {
    return m_state->open.load(std::memory_order_acquire);
}

bool TraceLog::OpenFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    std::lock_guard lock(m_state->mutex);
    if (m_state->file)
        std::fclose(m_state->file);
    m_state->file = file;
    m_state->sink = nullptr;
    m_state->open.store(true, std::memory_order_release);
    return true;
}

void TraceLog::OpenSink(std::function<void(std::string_view line)> sink) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->file) {
        std::fclose(m_state->file);
        m_state->file = nullptr;
    }
    m_state->sink = std::move(sink);
    m_state->open.store(m_state->sink != nullptr, std::memory_order_release);
}

void TraceLog::Close() {
    std::lock_guard lock(m_state->mutex);
    m_state->open.store(false, std::memory_order_release);
    if (m_state->file) {
        std::fclose(m_state->file);
        m_state->file = nullptr;
    }
    m_state->sink = nullptr;
}

void TraceLog::WriteLine(std::u16string_view message) {
    std::string line = Utf16ToUtf8(Format(u"%8d ", static_cast<int>(GetTickCount())));
    line += Utf16ToUtf8(message);
    line += '\n';
    std::lock_guard lock(m_state->mutex);
    if (m_state->file) {
        std::fwrite(line.data(), 1, line.size(), m_state->file);
        std::fflush(m_state->file);
    } else if (m_state->sink) {
        m_state->sink(line);
    }
}

}  // namespace lumexo
