#pragma once
// Drives the asynchronous HTTP functions the way the download engine does, for the tests:
// records every status callback and waits for completions with a bound.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/inet/http_functions.h"

namespace lumexo::test {

struct CallbackRecord {
    HINTERNET handle{};
    DWORD_PTR context = 0;
    DWORD status = 0;
    INTERNET_ASYNC_RESULT result;
    std::thread::id thread;
};

class CallbackLog {
  public:
    CallbackLog() = default;
    CallbackLog(const CallbackLog&) = delete;
    CallbackLog& operator=(const CallbackLog&) = delete;

    INTERNET_STATUS_CALLBACK Callback();
    // The next completion, waiting at most `timeout`.
    std::optional<CallbackRecord> Next(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int Count() const;

  private:
    // Shared with the callbacks handed out: a callback still running on a library thread
    // keeps it alive when the log goes first.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<CallbackRecord> pending;
        int count = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

struct FetchResult {
    bool ok = false;
    LSTATUS error = 0;
    DWORD status = 0;
    std::string body;
    int pendingCompletions = 0;  // data queries or reads that completed through the callback
};

struct FetchOptions {
    DWORD flags = 0;
    std::u16string headers{};  // added with HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE
    DWORD receiveTimeoutMs = 10000;
    DWORD_PTR context = 42;
};

// Connects, sends an HTTP/1.0 GET and reads the whole body through the session's callback.
FetchResult Fetch(HINTERNET session,
                  CallbackLog& log,
                  const std::string& hostText,
                  const std::string& path,
                  const FetchOptions& options = {});

}  // namespace lumexo::test
