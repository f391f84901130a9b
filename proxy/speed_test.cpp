// The speed test of one entry: the test page fetched through the entry's address on a thread
// of its own, compared byte for byte with the copy fetched without a proxy, and the transfer's
// speed stored in the entry.

#include <optional>
#include <utility>

#include "platform/base/format.h"
#include "platform/base/ticks.h"
#include "platform/url/inet_types.h"
#include "proxy/http/download_tracer.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/transfer_monitor.h"
#include "proxy/proxy.h"
#include "proxy/proxy_manager.h"
#include "proxy/test_page_url.h"

namespace lumexo {

int ProxyC::StartTest(std::u16string_view page, int timeoutSeconds) {
    if (m_removal != kLive)
        return m_removal;
    {
        std::lock_guard lock(m_lock);
        if (m_state == kRunning)
            return 0;
        m_state = kRunning;
        m_changed = true;
        m_speed = 0;
    }
    // The previous test's thread has set its result already; it only has to end.
    if (m_testThread.joinable())
        m_testThread.join();
    m_testPage = std::u16string(page);
    m_timeoutSeconds = timeoutSeconds;
    m_testThread = std::thread([this] { RunTest(); });
    return 0;
}

void ProxyC::AbortTest() {
    std::lock_guard lock(m_lock);
    if (m_requestId != 0)
        CutRequestShort(m_requestId);
}

namespace {

std::u16string TransferFailure(int status) {
    switch (status) {
        case ERROR_INTERNET_TIMEOUT:
            return u"timed out";
        case ERROR_INTERNET_CANNOT_CONNECT:
            return u"proxy cannot be reached";
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return u"proxy name not resolved";
        default:
            return Format(u"transfer error %d", status);
    }
}

}  // namespace

void ProxyC::RunTest() {
    TestOutcome outcome;
    const ProxyTestState result = MeasureThroughProxy(outcome);
    std::lock_guard lock(m_lock);
    m_outcome = std::move(outcome);
    if (result != m_state) {
        m_state = result;
        m_changed = true;
    }
}

ProxyTestState ProxyC::MeasureThroughProxy(TestOutcome& outcome) {
    const std::optional<TestPageUrl> url = SplitTestPageUrl(m_testPage);
    if (!url) {
        outcome.failure = u"test page is not an http URL";
        return kFailed;
    }
    m_connection = OpenConnection(url->host, m_address);
    if (!m_connection) {
        outcome.failure = u"no connection";
        return kFailed;
    }

    DownloadTracerC tracer;
    m_tracer = &tracer;
    tracer.Start();
    const int id =
        SendRequest(m_connection, url->path, std::nullopt, m_timeoutSeconds * 1000, std::nullopt, 0,
                    AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo);
    {
        std::lock_guard lock(m_lock);
        m_requestId = id;
    }
    if (id == 0) {
        m_tracer = nullptr;
        CloseConnection(std::exchange(m_connection, nullptr));
        outcome.failure = u"request not sent";
        return kFailed;
    }

    WatchTransfer(
        m_connection, kMonitorProgress,
        [](HttpConnection* connection, int, void* user) {
            auto* watched = static_cast<DownloadTracerC*>(user);
            watched->SetExpectedSize(GetResultSize(connection));
            watched->Progress(GetReceivedBytes(connection));
        },
        &tracer);
    RunMonitor();
    // The clock stops where the transfer ended, before the comparison (which may first have to
    // fetch the reference copy).
    const std::uint64_t endTick = GetTransferEndTick(m_connection);
    tracer.Finish(GetResultSize(m_connection), endTick != 0 ? endTick : GetTickCount64());

    ProxyTestState result = kFailed;
    {
        std::lock_guard lock(m_lock);
        const int status = GetRequestStatus(m_connection);
        outcome.bytes = GetReceivedBytes(m_connection);
        if (status != 0) {
            outcome.failure = TransferFailure(status);
        } else {
            switch (m_manager->CompareWithReference(m_testPage, m_timeoutSeconds,
                                                    GetResultBuffer(m_connection).Get())) {
                case ReferenceComparison::kSame:
                    m_speed = tracer.SpeedKBps();
                    result = kMeasured;
                    break;
                case ReferenceComparison::kDiffers:
                    outcome.failure = u"content differs from the reference copy";
                    break;
                case ReferenceComparison::kNoReference:
                    outcome.failure = u"reference copy not fetched";
                    break;
            }
        }
        CloseRequest(m_connection);
        m_tracer = nullptr;
        m_requestId = 0;
    }
    CloseConnection(std::exchange(m_connection, nullptr));
    return result;
}

}  // namespace lumexo
