#include "proxy/http/wait_state.h"

namespace lumexo {

bool IsRedirectOrErrorStatus(int status) {
    return (status >= 301 && status <= 303) || status == 305 || status == 307 ||
           (status >= 400 && status <= 415) || status == 449 || (status >= 500 && status <= 505);
}

PendingWaitDecision DecidePendingWait(const PendingWaitInput& input) {
    const std::uint64_t timeout = static_cast<std::uint64_t>(input.timeoutMs);
    PendingWaitDecision decision;
    decision.nextState = input.waitState;
    switch (input.waitState) {
        case kWaiting:
            if (input.pageInCache) {
                decision.trace = WaitTrace::kFoundInCache;
                decision.nextState = kFoundInCache;
            } else if (IsRedirectOrErrorStatus(input.status)) {
                decision.trace = WaitTrace::kRedirectedOrError;
                decision.nextState = kRedirectOrErrorSeen;
            } else if (input.waitedMs > timeout) {
                decision.trace = WaitTrace::kTimedOut;
                decision.dropReceiveTimeout = true;
                decision.nextState = kTimedOut;
            }
            break;
        case kFoundInCache:
        case kRedirectOrErrorSeen:
            decision.dropReceiveTimeout = true;
            decision.nextState = kTimedOut;
            break;
        case kTimedOut:
            if (input.waitedMs > 3 * timeout) {
                decision.trace = WaitTrace::kForcedTimeout;
                decision.nextState = kForcedTimeout;
                decision.queryNow = true;
            }
            break;
        default:
            decision.queryNow = true;
            break;
    }
    return decision;
}

bool TransferOverdue(std::uint64_t elapsedMs, int timeoutMs) {
    return timeoutMs > 0 && elapsedMs > 3 * static_cast<std::uint64_t>(timeoutMs);
}

}  // namespace lumexo
