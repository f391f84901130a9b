#include "proxy/http/transfer_monitor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/ticks.h"
#include "platform/base/trace_log.h"
#include "proxy/http/engine_internal.h"
#include "proxy/http/http_engine.h"

namespace lumexo {
namespace {

constexpr std::chrono::milliseconds kPassInterval{100};
constexpr std::uint64_t kSlowStartMs = 3000;

struct Watch {
    HttpConnection* connection;
    int mask;
    TransferCallback callback;
    void* user;
    std::uint64_t startTick;
    std::uint64_t lastProgressTick;
    int mostBytes = 0;
    bool slow = false;
};

// Counts the transfers that ended, so that a monitor waiting for its next pass runs it at
// once when one of them may be its own, instead of up to a whole interval later.
struct TransferEnds {
    std::mutex mutex;
    std::condition_variable ended;
    std::uint64_t count = 0;
};

TransferEnds& Ends() {
    static TransferEnds ends;
    return ends;
}

std::uint64_t EndsSoFar() {
    std::lock_guard lock(Ends().mutex);
    return Ends().count;
}

// Sleeps for one pass interval, or less when a transfer ends after `seen` ends were counted.
void WaitForPass(std::uint64_t seen) {
    TransferEnds& ends = Ends();
    std::unique_lock lock(ends.mutex);
    ends.ended.wait_for(lock, kPassInterval, [&] { return ends.count != seen; });
}

// The calling thread's watches.
std::vector<Watch>& ThreadWatches() {
    thread_local std::vector<Watch> watches;
    return watches;
}

bool RequestHandleClosed(const HttpConnection* connection) {
    return !connection->request || connection->request->requestHandle.load() == kNullHInternet;
}

void RunPass(std::vector<Watch>& watches) {
    const std::uint64_t now = GetTickCount64();
    // Indexes, not references: a callback may add watches to the list.
    for (size_t i = 0; i < watches.size();) {
        HttpConnection* connection = watches[i].connection;
        if (GetRequestStatus(connection) == kRequestRunning) {
            int bytes = GetReceivedBytes(connection);
            if (bytes > watches[i].mostBytes) {
                watches[i].mostBytes = bytes;
                watches[i].lastProgressTick = now;
                if (watches[i].mask & kMonitorProgress)
                    watches[i].callback(connection, kMonitorProgress, watches[i].user);
            }
            if (!watches[i].slow && (watches[i].mask & kMonitorSlowStart) &&
                now - watches[i].startTick > kSlowStartMs) {
                watches[i].slow = true;
                watches[i].callback(connection, kMonitorSlowStart, watches[i].user);
            }
            ++i;
            continue;
        }
        // A watch with bit 1 stays while the request handle is open.
        if (!RequestHandleClosed(connection) && (watches[i].mask & kMonitorComplete1)) {
            ++i;
            continue;
        }
        Watch ended = std::move(watches[i]);
        watches.erase(watches.begin() + static_cast<std::ptrdiff_t>(i));
        // Bytes that arrived after the last pass that saw the transfer running are reported
        // once more, so a watcher's count ends with the whole transfer.
        if ((ended.mask & kMonitorProgress) && GetReceivedBytes(connection) > ended.mostBytes)
            ended.callback(connection, kMonitorProgress, ended.user);
        int endBits = ended.mask & (kMonitorComplete1 | kMonitorComplete2);
        if (endBits != 0)
            ended.callback(ended.connection, endBits, ended.user);
    }
}

}  // namespace

namespace engine {

void NotifyTransferEnded() {
    {
        std::lock_guard lock(Ends().mutex);
        ++Ends().count;
    }
    Ends().ended.notify_all();
}

}  // namespace engine

void WatchTransfer(HttpConnection* connection,
                   int eventMask,
                   TransferCallback callback,
                   void* user) {
    std::uint64_t now = GetTickCount64();
    ThreadWatches().push_back(Watch{connection, eventMask, std::move(callback), user, now, now});
}

void RunMonitor() {
    std::vector<Watch>& watches = ThreadWatches();
    Trace(u"Starting monitor");
    // Ends counted before a pass are seen by that pass; a later one cuts the next wait short.
    std::uint64_t seen = EndsSoFar();
    while (!watches.empty()) {
        WaitForPass(seen);
        seen = EndsSoFar();
        RunPass(watches);
    }
    Trace(u"Stopping monitor");
    Trace(u"Monitor stopped");
    watches.clear();
}

}  // namespace lumexo
