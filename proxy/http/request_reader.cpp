// The reader thread of a request: alternating wait and read steps until the body has arrived,
// failed or timed out, then the final status (and the redirect page for a redirect).

#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/base/trace_log.h"
#include "platform/system/last_error.h"
#include "proxy/http/download_buffer.h"
#include "proxy/http/engine_internal.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/request_table.h"
#include "proxy/http/wait_state.h"

namespace lumexo::engine {
namespace {

constexpr std::chrono::milliseconds kRoundPause{20};
constexpr int kWouldBlockRetries = 100;
// How many bytes of reads the step gathers before appending them to the body.
constexpr int kReadBlockBytes = 256 * 1024;
// How many bytes one read step takes at most. The step goes on past the amount the wait step
// found while more has arrived, so a fast transfer is not held back a whole round (and its
// sender paused) by data that came in while the step was reading. The bound keeps a step short
// enough that the request's lock, which the step holds, is not kept from its owner for long.
constexpr int kMaxStepBytes = 16 * 1024 * 1024;

struct StepResult {
    bool proceed = false;     // go on with the next step
    bool goneOrDone = false;  // the request is gone or already finished
    int amount = 0;           // bytes available (wait step)
};

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307;
}

// A header as text; nothing when it cannot be read.
std::optional<std::u16string> QueryHeaderText(HINTERNET handle, DWORD level) {
    std::u16string text(kMaxReadBytes, u'\0');
    DWORD length = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (!HttpQueryInfo(handle, level, text.data(), &length))
        return std::nullopt;
    text.resize(length / sizeof(char16_t));
    return text;
}

int QueryStatusCode(HINTERNET handle) {
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfo(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length))
        return 0;
    return static_cast<int>(status);
}

// Replaces the body by a page that names the redirect target, which the HTML reader knows.
void BuildRedirectPage(HttpRequest& request) {
    if (request.waitState == kRedirectOrErrorSeen)
        Trace(u"Redirected (timeout)...");
    else
        Trace(u"Redirected...");
    std::optional<std::u16string> location =
        QueryHeaderText(request.requestHandle, HTTP_QUERY_LOCATION);
    if (!location)
        return;
    Trace(u"Actual URL: %s", *location);
    RefPtr<DownloadBuffer> page = MakeRef<DownloadBuffer>(DownloadBuffer::kMaxMemory);
    const std::string text =
        "<html><body><a href=" + Utf16ToAnsi(*location) + ">ORVANEREDIRECT</a></body></html>";
    if (!page->Append(text.data(), static_cast<int>(text.size()))) {
        request.error = kErrorWriteFault;
        return;
    }
    // A monitor counting the old body's bytes keeps its own reference to it.
    request.ReplaceBuffer(std::move(page));
    request.status = 200;
}

// Whether the transfer must end now although bytes may still be coming: cut short by its owner,
// or past its bound. Records the timeout error and traces a forced end.
bool EndsNow(HttpRequest& request, std::uint64_t now) {
    if (request.cut) {
        request.error = static_cast<int>(ERROR_INTERNET_TIMEOUT);
        return true;
    }
    if (TransferOverdue(now - request.sentTick, request.timeoutMs)) {
        Trace(u"Forced timeout : %s/%s", request.connection->host, request.path);
        request.waitState = kForcedTimeout;
        SetReceiveTimeout(request.requestHandle, 0);
        request.error = static_cast<int>(ERROR_INTERNET_TIMEOUT);
        return true;
    }
    return false;
}

StepResult WaitStep(int id) {
    RequestTable::Locked request = RequestTable::Instance().Lookup(id);
    if (!request || request->done)
        return {false, true, 0};
    const std::u16string& host = request->connection->host;
    const std::uint64_t now = GetTickCount64();
    const std::uint64_t waited = now - request->pendingSince;
    HINTERNET handle = request->requestHandle;

    if (EndsNow(*request, now))
        return {false, false, 0};

    if (request->pending && !request->signalled) {
        PendingWaitInput input;
        input.waitState = request->waitState;
        input.waitedMs = waited;
        input.timeoutMs = request->timeoutMs;
        input.pageInCache =
            request->waitState == kWaiting && request->allowCache && PageIsCached(*request);
        input.status = request->status;
        PendingWaitDecision decision = DecidePendingWait(input);
        switch (decision.trace) {
            case WaitTrace::kFoundInCache:
                Trace(u"Found in cache : %s/%s", host, request->path);
                break;
            case WaitTrace::kRedirectedOrError:
                Trace(u"Redirected, or error : %s/%s", host, request->path);
                break;
            case WaitTrace::kTimedOut:
                Trace(u"Timed out      : %s/%s", host, request->path);
                break;
            case WaitTrace::kForcedTimeout:
                Trace(u"Forced timeout : %s/%s", host, request->path);
                break;
            case WaitTrace::kNone:
                break;
        }
        if (decision.dropReceiveTimeout)
            SetReceiveTimeout(handle, 0);
        request->waitState = decision.nextState;
        if (!decision.queryNow)
            return {true, false, 0};
    }

    request->pending = false;
    request->signalled = false;
    request->pendingSince = 0;
    DWORD available = 0;
    if (InternetQueryDataAvailable(handle, &available, 0, static_cast<DWORD_PTR>(id))) {
        if (available > 0) {
            request->waitState = kWaiting;
            return {true, false, static_cast<int>(available)};
        }
        request->error = 0;  // the end of the body
        return {false, false, 0};
    }
    DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        request->waitState = kWaiting;
        request->pending = true;
        request->pendingSince = GetTickCount64();
        return {true, false, 0};
    }
    if (error == ERROR_ACCESS_DENIED || error == static_cast<DWORD>(WSAEWOULDBLOCK))
        return {true, false, 0};
    request->error = static_cast<int>(error);
    return {false, false, 0};
}

StepResult ReadStep(int id, int amount) {
    RequestTable::Locked request = RequestTable::Instance().Lookup(id);
    if (!request || request->done)
        return {false, true, 0};
    if (amount == 0)
        return {true, false, 0};
    const std::u16string& host = request->connection->host;
    HINTERNET handle = request->requestHandle;
    // Only this thread replaces the body, and it holds the entry lock.
    DownloadBuffer& buffer = *request->buffer;
    // The reads of one step gathered before they go to the body: one write per block instead
    // of one per read.
    thread_local std::vector<char> block(kReadBlockBytes);
    int gathered = 0;
    auto flush = [&] {
        const bool ok = buffer.Append(block.data(), gathered);
        gathered = 0;
        return ok;
    };
    DWORD lastRead = 0;
    int wouldBlock = 0;
    int stepBytes = 0;
    StepResult result{true, false, 0};
    while (amount > 0) {
        // A body that keeps coming is still cut short, or bounded, within one step.
        if (EndsNow(*request, GetTickCount64())) {
            result = {false, false, 0};
            break;
        }
        if (gathered + kMaxReadBytes > kReadBlockBytes && !flush()) {
            request->error = kErrorWriteFault;
            return {false, false, 0};
        }
        DWORD read = 0;
        DWORD ask = static_cast<DWORD>(std::min(amount, kMaxReadBytes));
        const bool ok = InternetReadFile(handle, block.data() + gathered, ask, &read);
        if (ok && read > 0) {
            lastRead = read;
            amount -= static_cast<int>(read);
            stepBytes += static_cast<int>(read);
            if (request->sizeLimit > 0 &&
                buffer.Size() + gathered + static_cast<int>(read) >= request->sizeLimit) {
                // The rest is not wanted: the step ends here rather than reading it to drop it.
                Trace(u"Overflow   : %s/%s", host, request->path);
                request->overflow = true;
                SetReceiveTimeout(handle, 1);
                result = {false, false, 0};
                break;
            }
            gathered += static_cast<int>(read);
            request->lastDataTick = GetTickCount64();
            if (amount == 0 && stepBytes < kMaxStepBytes) {
                // What came in meanwhile is read in this step too. Nothing more (or a failure)
                // is left to the check after the loop, which asks again.
                DWORD more = 0;
                if (InternetQueryDataAvailable(handle, &more, 0, static_cast<DWORD_PTR>(id)))
                    amount = static_cast<int>(
                        std::min<DWORD>(more, static_cast<DWORD>(kMaxStepBytes - stepBytes)));
            }
            continue;
        }
        // Success with no bytes is the end of the body.
        DWORD error = ok ? 0 : GetLastError();
        if (error == ERROR_IO_PENDING) {
            request->pending = true;
            // The wait step measures its timeouts from here.
            request->pendingSince = GetTickCount64();
            break;
        }
        if (error == static_cast<DWORD>(WSAEWOULDBLOCK) && ++wouldBlock < kWouldBlockRetries)
            continue;
        request->error = static_cast<int>(error);
        result = {false, false, 0};
        break;
    }
    if (gathered > 0 && !flush()) {
        request->error = kErrorWriteFault;
        return {false, false, 0};
    }
    if (!result.proceed || request->pending)
        return result;
    Trace(u"Read(%5d)    : %s/%s", static_cast<int>(lastRead), host, request->path);
    if (lastRead == 0)
        return {false, false, 0};
    // The body may have ended with these bytes: the transfer then finishes now, not after one
    // more round's pause. A failure is left to the next wait step, which asks again.
    DWORD available = 0;
    if (InternetQueryDataAvailable(handle, &available, 0, static_cast<DWORD_PTR>(id))) {
        if (available == 0) {
            request->error = 0;
            return {false, false, 0};
        }
    } else if (GetLastError() == ERROR_IO_PENDING) {
        request->pending = true;
        request->pendingSince = GetTickCount64();
    }
    return {true, false, 0};
}

}  // namespace

// The rounds of wait and read steps, then the final status.
static void ReadToTheEnd(int requestId) {
    {
        RequestTable::Locked request = RequestTable::Instance().Lookup(requestId);
        if (!request || request->done)
            return;
        if (auto length = QueryHeaderText(request->requestHandle, HTTP_QUERY_CONTENT_LENGTH))
            request->contentLength = IntegerOfText(*length);
    }
    for (;;) {
        StepResult wait = WaitStep(requestId);
        if (wait.goneOrDone)
            return;
        if (!wait.proceed)
            break;
        StepResult read = ReadStep(requestId, wait.amount);
        if (read.goneOrDone)
            return;
        if (!read.proceed)
            break;
        std::this_thread::sleep_for(kRoundPause);
    }
    RequestTable::Locked request = RequestTable::Instance().Lookup(requestId);
    if (!request || request->done)
        return;
    if (request->error != 0) {
        request->done = true;
    } else if (request->overflow) {
        request->error = kErrorOutOfMemory;
    } else {
        request->status = QueryStatusCode(request->requestHandle);
        if (IsRedirectStatus(request->status))
            BuildRedirectPage(*request);
        request->done = true;
    }
}

void RunReader(int requestId) {
    ReadToTheEnd(requestId);
    NotifyTransferEnded();
}

}  // namespace lumexo::engine
