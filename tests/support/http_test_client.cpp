#include "tests/support/http_test_client.h"

#include "platform/base/text.h"
#include "platform/system/last_error.h"

namespace lumexo::test {

INTERNET_STATUS_CALLBACK CallbackLog::Callback() {
    return [state = m_state](HINTERNET handle, DWORD_PTR context, DWORD status, const void* info,
                             DWORD infoLength) {
        CallbackRecord record;
        record.handle = handle;
        record.context = context;
        record.status = status;
        if (info && infoLength >= sizeof(INTERNET_ASYNC_RESULT))
            record.result = *static_cast<const INTERNET_ASYNC_RESULT*>(info);
        record.thread = std::this_thread::get_id();
        {
            std::lock_guard lock(state->mutex);
            state->pending.push_back(record);
            ++state->count;
        }
        // Notified after the lock is let go: a waiter woken under it would at once block on
        // the lock again, two more switches for every completion.
        state->cv.notify_all();
    };
}

std::optional<CallbackRecord> CallbackLog::Next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->cv.wait_for(lock, timeout, [this] { return !m_state->pending.empty(); }))
        return std::nullopt;
    CallbackRecord record = m_state->pending.front();
    m_state->pending.pop_front();
    return record;
}

int CallbackLog::Count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->count;
}

namespace {

// Waits for the completion of a pending operation; its result, or a failure.
bool AwaitCompletion(CallbackLog& log, FetchResult& result, INTERNET_ASYNC_RESULT* out) {
    std::optional<CallbackRecord> record = log.Next();
    if (!record) {
        result.error = -1;  // no completion in time
        return false;
    }
    *out = record->result;
    if (!record->result.dwResult) {
        result.error = static_cast<LSTATUS>(record->result.dwError);
        return false;
    }
    return true;
}

}  // namespace

FetchResult Fetch(HINTERNET session,
                  CallbackLog& log,
                  const std::string& hostText,
                  const std::string& path,
                  const FetchOptions& options) {
    FetchResult result;
    HINTERNET connection = InternetConnect(session, U16(hostText), INTERNET_DEFAULT_HTTP_PORT, u"",
                                           u"", INTERNET_SERVICE_HTTP, 0, 0);
    if (connection == kNullHInternet) {
        result.error = static_cast<LSTATUS>(GetLastError());
        return result;
    }
    HINTERNET request = HttpOpenRequest(connection, u"GET", U16(path), u"HTTP/1.0", u"",
                                        options.flags, options.context);
    auto finish = [&] {
        // A handle that will not close is a fault of the library under test: the fetch fails.
        const bool closed = (request == kNullHInternet || InternetCloseHandle(request)) &&
                            InternetCloseHandle(connection);
        if (!closed) {
            result.ok = false;
            if (result.error == 0)
                result.error = static_cast<LSTATUS>(GetLastError());
        }
        return result;
    };
    if (request == kNullHInternet) {
        result.error = static_cast<LSTATUS>(GetLastError());
        return finish();
    }
    if (!InternetSetOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &options.receiveTimeoutMs,
                           sizeof(DWORD))) {
        result.error = static_cast<LSTATUS>(GetLastError());
        return finish();
    }
    if (!options.headers.empty() &&
        !HttpAddRequestHeaders(request, options.headers,
                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
        result.error = static_cast<LSTATUS>(GetLastError());
        return finish();
    }
    INTERNET_BUFFERS buffers;
    INTERNET_ASYNC_RESULT completion;
    if (HttpSendRequestEx(request, &buffers, HSR_INITIATE | HSR_ASYNC, options.context) ||
        GetLastError() != ERROR_IO_PENDING || !AwaitCompletion(log, result, &completion))
        return finish();
    if (HttpEndRequest(request, HSR_ASYNC, options.context) || GetLastError() != ERROR_IO_PENDING ||
        !AwaitCompletion(log, result, &completion))
        return finish();
    DWORD length = sizeof result.status;
    if (!HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &result.status,
                       &length)) {
        result.error = static_cast<LSTATUS>(GetLastError());
        return finish();
    }
    char buffer[9999];
    for (int round = 0; round < 100000; ++round) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                result.error = static_cast<LSTATUS>(GetLastError());
                return finish();
            }
            if (!AwaitCompletion(log, result, &completion))
                return finish();
            ++result.pendingCompletions;
            continue;
        }
        if (available == 0) {
            result.ok = true;
            return finish();
        }
        DWORD read = 0;
        if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
            result.error = static_cast<LSTATUS>(GetLastError());
            return finish();
        }
        result.body.append(buffer, read);
    }
    return finish();
}

}  // namespace lumexo::test
