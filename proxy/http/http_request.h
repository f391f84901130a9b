#pragma once
// The records of the download engine: one HttpConnection per server, with at most one
// HttpRequest at a time.
//
// A request's fields are written under its request-table entry lock. The flags and counters
// that the status queries read without that lock are atomics, each written by one side.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/ref_counted.h"
#include "platform/url/inet_types.h"
#include "proxy/http/download_buffer.h"
#include "proxy/http/internet.h"

namespace lumexo {

struct HttpRequest;

struct HttpConnection {
    RefPtr<InternetC> internet;
    HINTERNET connectHandle = kNullHInternet;
    std::u16string host;             // as given, port included
    HttpRequest* request = nullptr;  // the current request, owned
};

// Wait states of the reader's wait step.
enum WaitState : int {
    kWaiting = 0,
    kFoundInCache = 1,
    kRedirectOrErrorSeen = 2,
    kTimedOut = 3,
    kForcedTimeout = 4,
};

struct HttpRequest {
    HttpConnection* connection = nullptr;
    std::atomic<HINTERNET> requestHandle{kNullHInternet};
    // The body. Replaced (a redirect's page) only under both the entry lock and bufferLock;
    // threads without the entry lock (the monitor, the owner's queries) take their own
    // reference through Buffer(), so a replaced body lives on while they read it.
    RefPtr<DownloadBuffer> buffer;
    mutable std::mutex bufferLock;
    std::optional<std::u16string> referer;
    std::u16string path;  // escaped
    std::optional<std::u16string> body;
    bool sent = false;
    bool readerStarted = false;
    std::atomic<bool> done{false};
    bool pending = false;
    bool signalled = false;
    std::atomic<int> error{0};
    std::atomic<int> contentLength{0};
    std::atomic<int> status{0};
    int id = 0;
    int timeoutMs = 0;
    bool overflow = false;
    std::uint64_t pendingSince = 0;  // tick, 0 when not pending
    // Tick at which the last body bytes were taken from the library, 0 before any: where a
    // finished transfer's clock stops.
    std::atomic<std::uint64_t> lastDataTick{0};
    int sizeLimit = 0;
    int waitState = kWaiting;
    bool allowCache = false;
    std::u16string verb;
    // When the request was sent: a transfer not finished three timeouts later ends, however
    // steadily its bytes trickle in.
    std::uint64_t sentTick = 0;

    // Set by CutRequestShort: the reader ends the transfer at its next step, whether a read
    // is pending or the bytes keep coming.
    std::atomic<bool> cut{false};

    std::thread reader;  // joined by CloseRequest

    RefPtr<DownloadBuffer> Buffer() const {
        std::lock_guard lock(bufferLock);
        return buffer;
    }
    void ReplaceBuffer(RefPtr<DownloadBuffer> replacement) {
        std::lock_guard lock(bufferLock);
        buffer = std::move(replacement);
    }
};

}  // namespace lumexo
