// The download engine against the loopback test server and proxy.

#include "proxy/http/http_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/base/trace_log.h"
#include "platform/system/os_version.h"
#include "proxy/http/download_tracer.h"
#include "proxy/http/fetch.h"
#include "proxy/http/path_escaping.h"
#include "proxy/http/request_table.h"
#include "proxy/http/transfer_monitor.h"
#include "proxy/http/wait_state.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using test::HttpTestResponse;

// Collects the trace lines (without their tick) while it lives.
class TraceCapture {
  public:
    TraceCapture() {
        TraceLog::Instance().OpenSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_text += std::string(line.substr(9));
        });
    }
    ~TraceCapture() { TraceLog::Instance().Close(); }
    std::string Text() {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

  private:
    std::mutex m_mutex;
    std::string m_text;
};

class HttpEngineTest : public ::testing::Test {
  protected:
    // Runs one GET of `path` the way the speed test does and keeps the connection open for
    // inspection; the caller closes it.
    HttpConnection* Get(const std::string& path,
                        int timeoutMs,
                        const std::string& proxy = "",
                        FollowRedirects follow = FollowRedirects::kYes,
                        int sizeLimit = 0) {
        HttpConnection* connection = OpenConnection(U16(m_server.HostText()), U16(proxy));
        EXPECT_NE(connection, nullptr);
        if (!connection)
            return nullptr;
        int id = SendRequest(connection, U16(path), std::nullopt, timeoutMs, std::nullopt,
                             sizeLimit, AllowCache::kNo, follow, HeadOnly::kNo);
        EXPECT_NE(id, 0);
        WatchTransfer(
            connection, kMonitorProgress, [](HttpConnection*, int, void*) {}, nullptr);
        RunMonitor();
        return connection;
    }

    static std::string Body(HttpConnection* connection) {
        RefPtr<DownloadBuffer> buffer = GetResultBuffer(connection);
        if (!buffer)
            return "(no buffer)";
        std::string body(static_cast<size_t>(buffer->Size()), '\0');
        if (!body.empty())
            buffer->CopyOut(body.data(), static_cast<int>(body.size()));
        return body;
    }

    test::TempProfile m_profile;
    test::HttpTestServer m_server;
};

TEST(PathEscapingTest, EscapesWhatAServerMustNotSeeRaw) {
    struct {
        std::u16string path;
        std::u16string expected;
    } kCases[] = {
        {u"a b/c%41%zz.htm", u"a%20b/c%41%25zz.htm"},
        {u"tab\there", u"tab%09here"},
        {u"keep&+-./:=?@_~AZaz09", u"keep&+-./:=?@_~AZaz09"},
        {u"50%", u"50%25"},
        {u"%4", u"%254"},
        {u"quote\"<>#", u"quote%22%3C%3E%23"},
        {u"caf\u00e9", u"caf%E9"},
        {u"\u0416", u"%D0%96"},
        {u"", u""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(U8(EscapeRequestPath(c.path)), U8(c.expected)) << U8(c.path);
}

TEST_F(HttpEngineTest, DownloadsAPageOnANonDefaultPort) {
    const std::string kBody = test::HttpTestServer::PatternBody(5000);
    m_server.Route("/test.htm", {.body = kBody});
    TraceCapture trace;
    HttpConnection* connection = Get("test.htm", 5000);
    EXPECT_EQ(GetRequestStatus(connection), 0);
    EXPECT_EQ(GetResultSize(connection), 5000);
    EXPECT_EQ(Body(connection), kBody);
    EXPECT_EQ(connection->request->status, 200);
    CloseConnection(connection);

    std::string text = trace.Text();
    const std::string host = m_server.HostText();
    for (const std::string& line : std::vector<std::string>{
             "Connecting     : " + host + "\n", "Requesting     : " + host + "/test.htm\n",
             "Starting monitor\n", "-->Completed   : " + host + "/test.htm\n",
             "Disconnecting  : " + host + "\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    ASSERT_EQ(m_server.RequestCount(), 1);
    test::RecordedRequest request = m_server.Requests()[0];
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.target, "/test.htm");
    EXPECT_EQ(request.Header("Host"), host);
}

TEST_F(HttpEngineTest, UserAgentFollowsTheOsVersionClass) {
    struct {
        int osClass;
        const char* expected;
    } kCases[] = {
        {5, "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0;)"},
        {4, "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1;)"},
        {3, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0;)"},
        {2, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 4.0;)"},
        {1, "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98;)"},
        {0, "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98;)"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(U8(UserAgentHeader(c.osClass)), std::string("User-Agent: ") + c.expected);
    // On the wire, for this process's class (NT 6.0 by default).
    m_server.Route("/ua.htm", {.body = "x"});
    CloseConnection(Get("ua.htm", 5000));
    ASSERT_EQ(m_server.RequestCount(), 1);
    EXPECT_EQ(m_server.Requests()[0].Header("User-Agent"), kCases[0].expected);
}

TEST_F(HttpEngineTest, ThroughTheTestProxy) {
    test::HttpTestProxy proxy;
    const std::string kBody = test::HttpTestServer::PatternBody(3000);
    m_server.Route("/page.htm", {.body = kBody});
    HttpConnection* connection = Get("page.htm", 5000, proxy.HostText());
    EXPECT_EQ(GetRequestStatus(connection), 0);
    EXPECT_EQ(Body(connection), kBody);
    CloseConnection(connection);
    ASSERT_EQ(proxy.RequestCount(), 1);
    EXPECT_EQ(proxy.Requests()[0].target, m_server.Url("/page.htm"));
    // The relay is recorded with the body's bytes (the speed benchmark's true rate uses them).
    ASSERT_TRUE(proxy.WaitForRelays(1, std::chrono::seconds(10)));
    ASSERT_EQ(proxy.Relays().size(), 1u);
    EXPECT_EQ(proxy.Relays()[0].bodyBytes, 3000);

    // An altering proxy delivers other bytes: the speed test's comparison will see it.
    proxy.alterBody = true;
    connection = Get("page.htm", 5000, proxy.HostText());
    EXPECT_EQ(GetRequestStatus(connection), 0);
    EXPECT_NE(Body(connection), kBody);
    CloseConnection(connection);
}

TEST(WaitStateTest, PendingWaitGoesFromTimedOutToForcedAfterThreeTimesTheTimeout) {
    struct {
        const char* label;
        PendingWaitInput input;
        PendingWaitDecision expected;
    } kCases[] = {
        {"still within the timeout",
         {kWaiting, 300, 300, false, 0},
         {kWaiting, WaitTrace::kNone, false, false}},
        {"timeout passed",
         {kWaiting, 301, 300, false, 0},
         {kTimedOut, WaitTrace::kTimedOut, true, false}},
        {"found in cache",
         {kWaiting, 0, 300, true, 0},
         {kFoundInCache, WaitTrace::kFoundInCache, false, false}},
        {"error status",
         {kWaiting, 0, 300, false, 404},
         {kRedirectOrErrorSeen, WaitTrace::kRedirectedOrError, false, false}},
        {"redirect status",
         {kWaiting, 0, 300, false, 307},
         {kRedirectOrErrorSeen, WaitTrace::kRedirectedOrError, false, false}},
        {"plain status keeps waiting",
         {kWaiting, 10, 300, false, 200},
         {kWaiting, WaitTrace::kNone, false, false}},
        {"after cache hit",
         {kFoundInCache, 0, 300, false, 0},
         {kTimedOut, WaitTrace::kNone, true, false}},
        {"after error status",
         {kRedirectOrErrorSeen, 0, 300, false, 0},
         {kTimedOut, WaitTrace::kNone, true, false}},
        {"timed out, within 3x",
         {kTimedOut, 900, 300, false, 0},
         {kTimedOut, WaitTrace::kNone, false, false}},
        {"timed out, beyond 3x",
         {kTimedOut, 901, 300, false, 0},
         {kForcedTimeout, WaitTrace::kForcedTimeout, false, true}},
        {"forced",
         {kForcedTimeout, 5000, 300, false, 0},
         {kForcedTimeout, WaitTrace::kNone, false, true}},
    };
    for (const auto& c : kCases) {
        PendingWaitDecision d = DecidePendingWait(c.input);
        EXPECT_EQ(d.nextState, c.expected.nextState) << c.label;
        EXPECT_EQ(d.trace, c.expected.trace) << c.label;
        EXPECT_EQ(d.dropReceiveTimeout, c.expected.dropReceiveTimeout) << c.label;
        EXPECT_EQ(d.queryNow, c.expected.queryNow) << c.label;
    }
}

TEST_F(HttpEngineTest, ProxyThatStallsAfterTheHeadersEndsWithATimeout) {
    test::HttpTestProxy proxy;
    proxy.stallAfterHeaders = true;
    m_server.Route("/stall.htm", {.body = test::HttpTestServer::PatternBody(2000)});
    TraceCapture trace;
    // The library's receive timeout (the request's timeout) ends the stalled read; the wait
    // step's own timeouts stand behind it. Either way the transfer ends with an error.
    HttpConnection* connection = Get("stall.htm", 300, proxy.HostText());
    EXPECT_EQ(GetRequestStatus(connection), 12002);
    EXPECT_EQ(GetReceivedBytes(connection), 0);
    CloseConnection(connection);
    EXPECT_NE(trace.Text().find("Failed( 12002) : "), std::string::npos) << trace.Text();
    // A body that was never relayed whole is not recorded as a relay.
    EXPECT_TRUE(proxy.Relays().empty());
}

TEST(WaitStateTest, ATransferIsOverdueAfterThreeTimesItsTimeout) {
    struct {
        const char* label;
        std::uint64_t elapsedMs;
        int timeoutMs;
        bool overdue;
    } kCases[] = {
        {"well within", 1000, 1000, false},
        {"exactly three timeouts", 3000, 1000, false},
        {"just past three timeouts", 3001, 1000, true},
        {"a timeout of 0 sets no bound", 100000, 0, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(TransferOverdue(c.elapsedMs, c.timeoutMs), c.overdue) << c.label;
}

// One byte every 50 ms keeps the receive timeout (400 ms, counted from the last byte) from
// ever expiring; the 400-byte body would take 20 s. Three timeouts after the send the
// transfer ends with the timeout error.
TEST_F(HttpEngineTest, ASlowDripEndsWithTheTimeoutError) {
    m_server.Route("/drip.htm",
                   {.body = test::HttpTestServer::PatternBody(400), .bytesPerSecond = 20});
    TraceCapture trace;
    HttpConnection* connection = Get("drip.htm", 400);
    EXPECT_EQ(GetRequestStatus(connection), 12002);
    EXPECT_GT(GetReceivedBytes(connection), 0);
    EXPECT_LT(GetReceivedBytes(connection), 400);
    CloseConnection(connection);
    EXPECT_NE(trace.Text().find("Forced timeout : "), std::string::npos) << trace.Text();
}

TEST_F(HttpEngineTest, ServerThatNeverAnswersEndsWithAnError) {
    m_server.Route("/silent.htm", {.neverAnswer = true});
    HttpConnection* connection = Get("silent.htm", 300);
    int status = GetRequestStatus(connection);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kRequestRunning);
    EXPECT_EQ(GetResultSize(connection), 0);
    CloseConnection(connection);
}

TEST_F(HttpEngineTest, RedirectBecomesTheMarkerPage) {
    const std::string kTarget = "http://example.invalid/a b?c=d&e";
    m_server.Route("/moved.htm", {.redirectTo = kTarget});
    TraceCapture trace;
    HttpConnection* connection = Get("moved.htm", 5000, "", FollowRedirects::kNo);
    EXPECT_EQ(GetRequestStatus(connection), 0);
    EXPECT_EQ(connection->request->status, 200);
    EXPECT_EQ(Body(connection),
              "<html><body><a href=" + kTarget + ">ORVANEREDIRECT</a></body></html>");
    CloseConnection(connection);
    EXPECT_NE(trace.Text().find("Redirected...\nActual URL: " + kTarget + "\n"), std::string::npos)
        << trace.Text();
}

TEST_F(HttpEngineTest, BodiesOver1024BytesMoveToATemporaryFileThatIsDeletedAfterwards) {
    struct {
        int size;
        bool inFile;
    } kCases[] = {{1024, false}, {1025, true}, {200000, true}};
    for (const auto& c : kCases) {
        std::string path = "/body" + std::to_string(c.size);
        const std::string kBody = test::HttpTestServer::PatternBody(static_cast<size_t>(c.size));
        m_server.Route(path, {.body = kBody});
        HttpConnection* connection = Get(path.substr(1), 5000);
        ASSERT_EQ(GetRequestStatus(connection), 0) << c.size;
        // Kept beyond the connection, as a reference copy is.
        RefPtr<DownloadBuffer> buffer = GetResultBuffer(connection);
        ASSERT_TRUE(buffer);
        std::string file = U8(buffer->TempFilePath());
        EXPECT_EQ(!file.empty(), c.inFile) << c.size;
        if (c.inFile) {
            EXPECT_EQ(::access(file.c_str(), F_OK), 0) << file;
            EXPECT_NE(file.find(".dpt"), std::string::npos) << file;
        }
        CloseConnection(connection);
        std::string body(static_cast<size_t>(buffer->Size()), '\0');
        EXPECT_EQ(buffer->CopyOut(body.data(), static_cast<int>(body.size())), c.size);
        EXPECT_EQ(body, kBody);
        buffer.Reset();
        if (c.inFile) {
            EXPECT_NE(::access(file.c_str(), F_OK), 0) << "still there: " << file;
        }
    }
}

TEST_F(HttpEngineTest, SizeLimitEndsWithOutOfMemory) {
    m_server.Route("/big.htm", {.generatedBodySize = 100000});
    TraceCapture trace;
    HttpConnection* connection = Get("big.htm", 2000, "", FollowRedirects::kYes, 4000);
    EXPECT_EQ(GetRequestStatus(connection), kErrorOutOfMemory);
    EXPECT_LT(GetReceivedBytes(connection), 4000);
    CloseConnection(connection);
    EXPECT_NE(trace.Text().find("Overflow   : "), std::string::npos) << trace.Text();
}

TEST_F(HttpEngineTest, AWatcherSeesTheWholeTransferAndWhenItsLastBytesCame) {
    const struct {
        const char* name;
        HttpTestResponse response;
        int size;
    } kCases[] = {
        // Arrives well inside the monitor's first pass.
        {"at once", {.body = "<html>small</html>"}, 18},
        {"over several passes", {.generatedBodySize = 30000, .bytesPerSecond = 60000}, 30000},
    };
    for (const auto& c : kCases) {
        m_server.Route("/watched.htm", c.response);
        HttpConnection* connection = OpenConnection(U16(m_server.HostText()), u"");
        ASSERT_NE(connection, nullptr) << c.name;
        const std::uint64_t sent = GetTickCount64();
        ASSERT_NE(SendRequest(connection, u"watched.htm", std::nullopt, 10000, std::nullopt, 0,
                              AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo),
                  0);
        EXPECT_EQ(GetTransferEndTick(connection), 0u) << c.name << ": running";
        int lastReported = 0;
        WatchTransfer(
            connection, kMonitorProgress,
            [&](HttpConnection* watched, int, void*) { lastReported = GetReceivedBytes(watched); },
            nullptr);
        RunMonitor();
        const std::uint64_t ended = GetTickCount64();
        EXPECT_EQ(GetRequestStatus(connection), 0) << c.name;
        EXPECT_EQ(lastReported, c.size) << c.name << ": the last report has every byte";
        const std::uint64_t endTick = GetTransferEndTick(connection);
        EXPECT_GE(endTick, sent) << c.name;
        EXPECT_LE(endTick, ended) << c.name;
        CloseConnection(connection);
    }
}

TEST_F(HttpEngineTest, CutRequestShortEndsAPendingRead) {
    m_server.Route("/slow.htm", {.generatedBodySize = 100000, .bytesPerSecond = 2000});
    HttpConnection* connection = OpenConnection(U16(m_server.HostText()), u"");
    ASSERT_NE(connection, nullptr);
    int id = SendRequest(connection, u"slow.htm", std::nullopt, 20000, std::nullopt, 0,
                         AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo);
    ASSERT_NE(id, 0);
    bool cut = false;
    WatchTransfer(
        connection, kMonitorProgress,
        [&](HttpConnection* watched, int, void*) {
            if (!cut && GetReceivedBytes(watched) > 0) {
                cut = true;
                std::thread([id] { CutRequestShort(id); }).join();
            }
        },
        nullptr);
    RunMonitor();
    EXPECT_TRUE(cut);
    int status = GetRequestStatus(connection);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kRequestRunning);
    EXPECT_LT(GetReceivedBytes(connection), 100000);
    CloseConnection(connection);
}

TEST_F(HttpEngineTest, ConnectionToAClosedPortFails) {
    int port = 0;
    {
        test::HttpTestServer gone;
        port = gone.port();
    }
    FetchResult result =
        FetchPage(U16("http://127.0.0.1:" + std::to_string(port) + "/x"), u"", 2000);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.bytes, 0);
}

TEST(DownloadTracerTest, SpeedAndProgress) {
    ManualTickClock clock(5000);
    DownloadTracerC tracer(clock);
    tracer.Start();
    tracer.SetExpectedSize(10240);
    clock.Advance(500);
    tracer.Progress(5120);
    EXPECT_EQ(tracer.Percent(), 50);
    EXPECT_FALSE(tracer.IsComplete());
    clock.Advance(500);
    tracer.Progress(10240);
    EXPECT_TRUE(tracer.IsComplete());
    EXPECT_EQ(tracer.SecondsLeft(), 0);
    tracer.Finish(10240);
    EXPECT_FLOAT_EQ(tracer.SpeedKBps(), 10.0f);
    EXPECT_EQ(tracer.TotalSize(), 10240);

    // Before Finish: over the samples of the last ten seconds only.
    DownloadTracerC running(clock);
    running.Start();
    running.SetExpectedSize(1 << 20);
    running.Progress(1024);
    clock.Advance(1000);
    running.Progress(2048);
    EXPECT_FLOAT_EQ(running.SpeedKBps(), 2.0f);
    clock.Advance(20000);
    EXPECT_FLOAT_EQ(running.SpeedKBps(), 0.0f);
    EXPECT_EQ(running.SecondsLeft(), 0);

    // A transfer that took no measurable time still has a finite speed.
    DownloadTracerC instant(clock);
    instant.Start();
    instant.Progress(1024);
    instant.Finish(1024);
    EXPECT_FLOAT_EQ(instant.SpeedKBps(), 1000.0f);

    // Finished at the tick the transfer ended, not when the caller got round to it.
    DownloadTracerC late(clock);
    late.Start();
    const std::uint64_t transferEnd = clock.NowMs() + 2000;
    clock.Advance(3000);
    late.Progress(20480);
    late.Finish(20480, transferEnd);
    EXPECT_FLOAT_EQ(late.SpeedKBps(), 10.0f);
}

TEST(DownloadBufferTest, CopyOutAnswers) {
    test::TempProfile profile;
    RefPtr<DownloadBuffer> buffer = MakeRef<DownloadBuffer>(25600);
    EXPECT_EQ(buffer->MemoryLimit(), 1024);
    char out[8];
    EXPECT_EQ(buffer->CopyOut(out, sizeof out), -1);  // empty
    ASSERT_TRUE(buffer->Append("abcdef", 6));
    EXPECT_EQ(buffer->CopyOut(nullptr, 0), 6);
    EXPECT_EQ(buffer->CopyOut(out, 5), -1);  // too small
    EXPECT_EQ(buffer->CopyOut(out, sizeof out), 6);
    EXPECT_EQ(std::string(out, 6), "abcdef");
    EXPECT_EQ(MakeRef<DownloadBuffer>(16)->MemoryLimit(), 16);
}

TEST(RequestTableTest, DeletedEntriesArePurgedWhileManyThreadsLookUp) {
    RequestTable table;
    constexpr int kThreads = 6;
    constexpr int kPerThread = 400;
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                auto* request = reinterpret_cast<HttpRequest*>(static_cast<std::uintptr_t>(16 + i));
                int id = table.Register(request);
                RequestTable::Locked locked = table.Lookup(id);
                if (locked.get() == request)
                    ++found;
                // Another lookup of the same id from this thread re-enters the entry lock.
                EXPECT_TRUE(table.Lookup(id));
                locked.Delete();
                EXPECT_FALSE(table.Lookup(id));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), kThreads * kPerThread);
    EXPECT_LE(table.DeletedWaiting(), RequestTable::kPurgeThreshold + kThreads);
    EXPECT_LE(table.EntryCount(), static_cast<size_t>(RequestTable::kPurgeThreshold + kThreads));
    EXPECT_FALSE(table.Lookup(0));
}

}  // namespace
}  // namespace lumexo
