#pragma once
// The decision of the reader's wait step while an operation is pending and has not completed:
// what to trace, whether to drop the receive timeout to 0, and the next wait state.

#include <cstdint>

#include "proxy/http/http_request.h"

namespace lumexo {

struct PendingWaitInput {
    int waitState = kWaiting;
    std::uint64_t waitedMs = 0;  // since the pending state began
    int timeoutMs = 0;
    bool pageInCache = false;  // only asked when the request allows the cache
    int status = 0;
};

enum class WaitTrace { kNone, kFoundInCache, kRedirectedOrError, kTimedOut, kForcedTimeout };

struct PendingWaitDecision {
    int nextState = kWaiting;
    WaitTrace trace = WaitTrace::kNone;
    bool dropReceiveTimeout = false;
    // True when the step goes on to ask for available data at once (forced timeout);
    // false when it keeps waiting.
    bool queryNow = false;
};

PendingWaitDecision DecidePendingWait(const PendingWaitInput& input);

// Whether a transfer sent `elapsedMs` ago has outlived three times its timeout, the bound of
// the forced timeout: it then ends with the timeout error even while bytes keep coming (a
// server that sends one byte a second never lets the receive timeout expire). A timeout of 0
// sets no bound here.
bool TransferOverdue(std::uint64_t elapsedMs, int timeoutMs);

// Statuses that end waiting early: 301-303, 305, 307, 400-415, 449, 500-505.
bool IsRedirectOrErrorStatus(int status);

}  // namespace lumexo
