#include "platform/inet/http_functions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/text.h"
#include "platform/base/ticks.h"
#include "platform/inet/cache_functions.h"
#include "platform/inet/proxy_settings.h"
#include "platform/system/last_error.h"
#include "tests/support/http_test_client.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/loopback_server.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using test::CallbackLog;
using test::Fetch;
using test::FetchOptions;
using test::FetchResult;
using test::HttpTestProxy;
using test::HttpTestResponse;
using test::HttpTestServer;

// A profile, a loopback server and a session with a callback log.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.ok());
        ASSERT_TRUE(m_proxy.ok());
    }
    void TearDown() override {
        if (m_session != kNullHInternet) {
            EXPECT_TRUE(InternetCloseHandle(m_session));
        }
    }

    HINTERNET Open(DWORD accessType, std::u16string_view proxy = u"") {
        m_session = InternetOpen(u"Web", accessType, proxy, u"", INTERNET_FLAG_ASYNC);
        EXPECT_NE(m_session, kNullHInternet);
        EXPECT_TRUE(InternetSetStatusCallback(m_session, m_log.Callback()));
        return m_session;
    }

    // A connection to the loopback server at `port` and a GET of `path` on it (HTTP/1.0,
    // context 7); a null handle for what cannot be made.
    std::pair<HINTERNET, HINTERNET> ConnectAndOpenGet(int port, std::u16string_view path) {
        HINTERNET connection = InternetConnect(m_session, U16("127.0.0.1:" + std::to_string(port)),
                                               80, u"", u"", INTERNET_SERVICE_HTTP, 0, 0);
        EXPECT_NE(connection, kNullHInternet);
        if (connection == kNullHInternet)
            return {kNullHInternet, kNullHInternet};
        HINTERNET request = HttpOpenRequest(connection, u"GET", path, u"HTTP/1.0", u"", 0, 7);
        EXPECT_NE(request, kNullHInternet);
        return {connection, request};
    }

    FetchResult Get(const std::string& path, const FetchOptions& options = {}) {
        return Fetch(m_session, m_log, m_server.HostText(), path, options);
    }

    test::TempProfile m_profile;
    HttpTestServer m_server;
    HttpTestProxy m_proxy;
    CallbackLog m_log;
    HINTERNET m_session = kNullHInternet;
};

TEST_F(HttpClientTest, DirectRequestCompletesPendingOperationsOnALibraryThread) {
    HttpTestResponse slow;
    slow.generatedBodySize = 20000;
    slow.bytesPerSecond = 200000;  // about 100 ms, so data queries must wait
    m_server.Route("/slow.htm", slow);
    Open(INTERNET_OPEN_TYPE_DIRECT);

    std::atomic<bool> otherThread{true};
    std::atomic<int> calls{0};
    const std::thread::id testThread = std::this_thread::get_id();
    CallbackLog log;
    auto record = log.Callback();
    EXPECT_TRUE(InternetSetStatusCallback(
        m_session,
        [&](HINTERNET h, DWORD_PTR context, DWORD status, const void* info, DWORD length) {
            ++calls;
            if (std::this_thread::get_id() == testThread)
                otherThread = false;
            EXPECT_EQ(status, INTERNET_STATUS_REQUEST_COMPLETE);
            EXPECT_EQ(context, 42u);
            record(h, context, status, info, length);
        }));
    FetchResult result = Fetch(m_session, log, m_server.HostText(), "/slow.htm",
                               {.headers = u"X-Test: 1\r\nUser-Agent: Mozilla/4.0 (test)"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 200u);
    EXPECT_EQ(result.body, HttpTestServer::PatternBody(20000));
    EXPECT_GT(result.pendingCompletions, 0);
    EXPECT_EQ(calls.load(), 2 + result.pendingCompletions);  // send, end, then each data wait
    EXPECT_TRUE(otherThread);

    ASSERT_EQ(m_server.RequestCount(), 1);
    const test::RecordedRequest sent = m_server.Requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/slow.htm");
    EXPECT_EQ(sent.version, "HTTP/1.0");
    EXPECT_EQ(sent.Header("X-Test"), "1");
    EXPECT_EQ(sent.Header("User-Agent"), "Mozilla/4.0 (test)");
    EXPECT_FALSE(sent.HasHeader("Cookie"));
}

TEST_F(HttpClientTest, AddedHeadersReplaceEarlierOnes) {
    m_server.Route("/h", {.body = "x"});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    HINTERNET connection = InternetConnect(m_session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/h", u"HTTP/1.0", u"", 0, 7);
    const DWORD addOrReplace = HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE;
    ASSERT_TRUE(HttpAddRequestHeaders(request, u"X-A: first", addOrReplace));
    ASSERT_TRUE(HttpAddRequestHeaders(request, u"x-a: second\r\nX-B: b", addOrReplace));
    EXPECT_FALSE(HttpAddRequestHeaders(request, u"not a header", addOrReplace));
    EXPECT_FALSE(HttpAddRequestHeaders(request, u"X-Missing: m", HTTP_ADDREQ_FLAG_REPLACE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 7));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(m_log.Next());
    // Headers cannot be read before the response head has arrived.
    DWORD status = 0, length = sizeof status;
    EXPECT_FALSE(
        HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 7));
    std::optional<test::CallbackRecord> end = m_log.Next();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->context, 7u);
    EXPECT_EQ(end->handle, request);
    EXPECT_TRUE(InternetCloseHandle(connection));  // closes the request too
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    const test::RecordedRequest sent = m_server.Requests().at(0);
    EXPECT_EQ(sent.Header("X-A"), "second");
    EXPECT_EQ(sent.Header("X-B"), "b");
    int count = 0;
    for (const auto& header : sent.headers)
        count += EqualsIgnoreCase(U16(header.first), u"X-A") ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// The requests of a session are handed the session's transfer handles one after another: each
// goes out with its own verb, body, referrer and headers and none of an earlier request's, and
// reads its own answer.
TEST_F(HttpClientTest, EachRequestOfASessionCarriesOnlyItsOwnSettings) {
    m_server.Route("/r", {.body = "reply"});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    HINTERNET connection = InternetConnect(m_session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, kNullHInternet);
    struct Case {
        std::u16string verb;
        std::string upload;
        std::u16string referrer;
        std::u16string headers;
        std::string reply;
    };
    const Case cases[] = {
        {u"POST", "a=1&b=2", u"http://ref.example/form", u"X-Only-Post: 1", "reply"},
        {u"HEAD", "", u"", u"", ""},
        {u"PUT", "xyz", u"", u"", "reply"},
        {u"GET", "", u"", u"", "reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.verb));
        HINTERNET request = HttpOpenRequest(connection, c.verb, u"/r", u"HTTP/1.0", c.referrer,
                                            INTERNET_FLAG_NO_CACHE_WRITE, 9);
        ASSERT_NE(request, kNullHInternet);
        if (!c.headers.empty()) {
            ASSERT_TRUE(HttpAddRequestHeaders(request, c.headers, HTTP_ADDREQ_FLAG_ADD));
        }
        const INTERNET_BUFFERS buffers{.dwBufferTotal = static_cast<DWORD>(c.upload.size())};
        ASSERT_FALSE(HttpSendRequestEx(request, &buffers, HSR_INITIATE | HSR_ASYNC, 9));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        std::optional<test::CallbackRecord> sent = m_log.Next();
        ASSERT_TRUE(sent && sent->result.dwResult);
        DWORD written = 0;
        if (!c.upload.empty()) {
            ASSERT_TRUE(InternetWriteFile(request, c.upload.data(),
                                          static_cast<DWORD>(c.upload.size()), &written));
        }
        ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 9));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        std::optional<test::CallbackRecord> ended = m_log.Next();
        ASSERT_TRUE(ended && ended->result.dwResult);
        std::string body;
        for (;;) {
            DWORD available = 0;
            if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
                ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
                std::optional<test::CallbackRecord> data = m_log.Next();
                ASSERT_TRUE(data && data->result.dwResult);
                continue;
            }
            if (available == 0)
                break;
            char buffer[64];
            DWORD read = 0;
            ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
            body.append(buffer, read);
        }
        EXPECT_EQ(body, c.reply);
        EXPECT_TRUE(InternetCloseHandle(request));

        const test::RecordedRequest seen = m_server.Requests().back();
        EXPECT_EQ(seen.method, U8(c.verb));
        EXPECT_EQ(seen.body, c.upload);
        EXPECT_EQ(seen.Header("Referer"), U8(c.referrer));
        EXPECT_EQ(seen.HasHeader("X-Only-Post"), c.verb == u"POST");
        EXPECT_EQ(seen.HasHeader("Content-Length"), !c.upload.empty());
    }
    EXPECT_EQ(m_server.RequestCount(), 4);
    EXPECT_TRUE(InternetCloseHandle(connection));
}

TEST_F(HttpClientTest, QueriesStatusLengthAndLocation) {
    m_server.Route("/moved", {.redirectTo = "http://127.0.0.1:1/elsewhere.htm"});
    m_server.Route("/page", {.body = "0123456789"});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    HINTERNET connection = InternetConnect(m_session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    struct {
        const char16_t* path;
        DWORD flags;
        DWORD status;
        const char16_t* location;  // null: no Location header
        const char16_t* contentLength;
    } const kCases[] = {
        {u"/page", 0, 200, nullptr, u"10"},
        {u"/moved", INTERNET_FLAG_NO_AUTO_REDIRECT, 302, u"http://127.0.0.1:1/elsewhere.htm", u"0"},
        {u"/absent", 0, 404, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        HINTERNET request =
            HttpOpenRequest(connection, u"GET", c.path, u"HTTP/1.0", u"", c.flags, 1);
        ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 1));
        ASSERT_TRUE(m_log.Next());
        ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 1));
        std::optional<test::CallbackRecord> end = m_log.Next();
        ASSERT_TRUE(end && end->result.dwResult) << U8(c.path);

        DWORD status = 0, length = sizeof status;
        ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                  &length));
        EXPECT_EQ(status, c.status) << U8(c.path);
        char16_t text[9999 / 2];
        length = 6;  // too small for "200" and its terminator
        EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, text, &length));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(length, 8u);
        length = sizeof text;
        ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, text, &length));
        EXPECT_EQ(std::u16string(text), U16(std::to_string(c.status)));
        length = sizeof text;
        if (c.location) {
            ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_LOCATION, text, &length));
            EXPECT_EQ(std::u16string(text), c.location);
        } else {
            EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_LOCATION, text, &length));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
        }
        length = sizeof text;
        if (c.contentLength) {
            ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_CONTENT_LENGTH, text, &length));
            EXPECT_EQ(std::u16string(text), c.contentLength) << U8(c.path);
        }
        EXPECT_TRUE(InternetCloseHandle(request));
    }
    EXPECT_TRUE(InternetCloseHandle(connection));
}

TEST_F(HttpClientTest, RedirectsAreFollowedUnlessSwitchedOff) {
    m_server.Route("/start", {.redirectTo = "/middle", .setCookies = {"hop=1; path=/"}});
    m_server.Route("/middle", {.status = 301, .reason = "Moved", .redirectTo = "final.htm"});
    m_server.Route("/final.htm", {.body = "arrived"});
    Open(INTERNET_OPEN_TYPE_DIRECT);

    FetchResult followed = Get("/start");
    ASSERT_TRUE(followed.ok) << followed.error;
    EXPECT_EQ(followed.status, 200u);
    EXPECT_EQ(followed.body, "arrived");
    ASSERT_EQ(m_server.RequestCount(), 3);
    // The cookie of the first hop went along to the next ones.
    EXPECT_EQ(m_server.Requests()[2].Header("Cookie"), "hop=1");

    FetchResult kept = Get("/start", {.flags = INTERNET_FLAG_NO_AUTO_REDIRECT});
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.status, 302u);
    EXPECT_EQ(m_server.RequestCount(), 4);
}

TEST_F(HttpClientTest, ThroughANamedProxy) {
    m_server.Route("/p.htm", {.generatedBodySize = 5000});
    Open(INTERNET_OPEN_TYPE_PROXY, U16(m_proxy.HostText()));
    FetchResult result = Get("/p.htm");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, HttpTestServer::PatternBody(5000));
    ASSERT_EQ(m_proxy.RequestCount(), 1);
    EXPECT_EQ(m_proxy.Requests()[0].target, m_server.Url("/p.htm"));
    EXPECT_EQ(m_proxy.Requests()[0].version, "HTTP/1.0");
    EXPECT_EQ(m_server.RequestCount(), 1);

    // A proxy that alters the body: the client sees the altered bytes.
    m_proxy.alterBody = true;
    FetchResult altered = Get("/p.htm");
    ASSERT_TRUE(altered.ok);
    EXPECT_EQ(altered.body.size(), 5000u);
    EXPECT_NE(altered.body, HttpTestServer::PatternBody(5000));
    EXPECT_EQ(m_proxy.RequestCount(), 2);
}

TEST_F(HttpClientTest, PreconfiguredProxySettingsAreHonoured) {
    m_server.Route("/x", {.body = "x"});
    auto configure = [](DWORD flags, std::u16string server, std::u16string bypass) {
        PerConnOptionList list{u"",
                               {{INTERNET_PER_CONN_FLAGS, flags, {}},
                                {INTERNET_PER_CONN_PROXY_SERVER, 0, server},
                                {INTERNET_PER_CONN_PROXY_BYPASS, 0, bypass}}};
        ASSERT_TRUE(SetPerConnectionOptions(list));
    };
    configure(PROXY_TYPE_PROXY, U16(m_proxy.HostText()), u"");
    Open(INTERNET_OPEN_TYPE_PRECONFIG);

    struct {
        const char* step;
        DWORD flags;
        std::u16string server;
        std::u16string bypass;
        int proxiedAfter;  // proxy requests counted after the step's fetch
    } const kSteps[] = {
        {"proxy enabled", PROXY_TYPE_PROXY, U16(m_proxy.HostText()), u"", 1},
        {"host bypassed", PROXY_TYPE_PROXY | PROXY_TYPE_DIRECT, U16(m_proxy.HostText()),
         u"*.example;127.0.0.*", 1},
        {"per-scheme server", PROXY_TYPE_PROXY, u"http=" + U16(m_proxy.HostText()), u"", 2},
        {"proxy switched off", PROXY_TYPE_DIRECT, U16(m_proxy.HostText()), u"", 2},
        {"other scheme only", PROXY_TYPE_PROXY, u"https=" + U16(m_proxy.HostText()), u"", 2},
    };
    for (const auto& step : kSteps) {
        configure(step.flags, step.server, step.bypass);
        // The session picks the change up once it is announced.
        ASSERT_TRUE(
            InternetSetOption(kNullHInternet, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0));
        FetchResult result = Get("/x");
        EXPECT_TRUE(result.ok) << step.step;
        EXPECT_EQ(result.body, "x") << step.step;
        EXPECT_EQ(m_proxy.RequestCount(), step.proxiedAfter) << step.step;
    }
    EXPECT_EQ(m_server.RequestCount(), 5);
}

TEST_F(HttpClientTest, ReceiveTimeoutEndsAStalledRead) {
    m_server.Route("/stall", {.generatedBodySize = 1000, .stallAfterHeaders = true});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    const auto start = std::chrono::steady_clock::now();
    FetchResult result = Get("/stall", {.receiveTimeoutMs = 300});
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("stalled read ended after %lld ms (receive timeout 300 ms)\n",
                static_cast<long long>(elapsed.count()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(result.status, 200u);  // the head had arrived
    EXPECT_GE(elapsed.count(), 250);
    EXPECT_LT(elapsed.count(), 8000);
}

// A pending read whose timeout is raised outlives the deadline it had when it began.
TEST_F(HttpClientTest, ARaisedReceiveTimeoutKeepsAPendingReadAlive) {
    m_server.Route("/stall", {.generatedBodySize = 1000, .stallAfterHeaders = true});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    HINTERNET connection = InternetConnect(m_session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/stall", u"HTTP/1.0", u"", 0, 9);
    ASSERT_NE(request, kNullHInternet);
    DWORD shortTimeout = 300;
    ASSERT_TRUE(InternetSetOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortTimeout,
                                  sizeof shortTimeout));
    ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 9));
    ASSERT_TRUE(m_log.Next());
    ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 9));
    ASSERT_TRUE(m_log.Next());
    DWORD available = 0;
    ASSERT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    DWORD longTimeout = 60000;
    ASSERT_TRUE(InternetSetOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &longTimeout,
                                  sizeof longTimeout));
    // Well past the first deadline, the read is still waiting.
    EXPECT_FALSE(m_log.Next(std::chrono::milliseconds(900)));
    EXPECT_TRUE(InternetCloseHandle(connection));  // with its request
}

TEST_F(HttpClientTest, ReceiveTimeoutOfZeroEndsThePendingOperationAtOnce) {
    struct {
        const char* name;
        bool throughSilentProxy;  // the proxy accepts and never answers: the end is pending
    } const kCases[] = {{"stalled body", false}, {"silent proxy", true}};
    m_server.Route("/stall", {.generatedBodySize = 1000, .stallAfterHeaders = true});
    for (const auto& c : kCases) {
        m_proxy.neverAnswer = c.throughSilentProxy;
        HINTERNET session =
            c.throughSilentProxy
                ? InternetOpen(u"Web", INTERNET_OPEN_TYPE_PROXY, U16(m_proxy.HostText()), u"", 0)
                : InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", 0);
        CallbackLog log;
        EXPECT_TRUE(InternetSetStatusCallback(session, log.Callback()));
        HINTERNET connection = InternetConnect(session, U16(m_server.HostText()), 80, u"", u"",
                                               INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequest(connection, u"GET", u"/stall", u"HTTP/1.0", u"", 0, 9);
        ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 9));
        ASSERT_TRUE(log.Next()) << c.name;
        ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 9));
        if (!c.throughSilentProxy) {
            ASSERT_TRUE(log.Next()) << c.name;
            DWORD available = 0;
            ASSERT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        }
        // Nothing completes while the default timeout runs...
        EXPECT_FALSE(log.Next(std::chrono::milliseconds(200))) << c.name;
        // ...and setting it to 0 ends the pending operation with the timeout error.
        const auto start = std::chrono::steady_clock::now();
        DWORD zero = 0;
        ASSERT_TRUE(
            InternetSetOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &zero, sizeof zero));
        std::optional<test::CallbackRecord> failed = log.Next(std::chrono::seconds(5));
        ASSERT_TRUE(failed) << c.name;
        std::printf("%s: pending operation ended %lld ms after the timeout was set to 0\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
        EXPECT_EQ(failed->result.dwResult, 0u) << c.name;
        EXPECT_EQ(failed->result.dwError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT)) << c.name;
        EXPECT_EQ(failed->context, 9u) << c.name;
        // The request stays failed.
        DWORD available = 0;
        EXPECT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0)) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT)) << c.name;
        EXPECT_TRUE(InternetCloseHandle(session));  // with its connection and request
        EXPECT_FALSE(InternetCloseHandle(request));
    }
}

TEST_F(HttpClientTest, HandlesClosedWhileAReadIsPending) {
    m_server.Route("/stall", {.generatedBodySize = 1000, .stallAfterHeaders = true});
    m_server.Route("/slow", {.generatedBodySize = 100000, .bytesPerSecond = 400000});
    for (int round = 0; round < 10; ++round) {
        HINTERNET session = InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", 0);
        std::atomic<int> afterClose{0};
        std::atomic<bool> closed{false};
        CallbackLog log;
        auto record = log.Callback();
        EXPECT_TRUE(InternetSetStatusCallback(
            session, [&](HINTERNET h, DWORD_PTR c, DWORD s, const void* i, DWORD l) {
                if (closed)
                    ++afterClose;
                record(h, c, s, i, l);
            }));
        HINTERNET connection = InternetConnect(session, U16(m_server.HostText()), 80, u"", u"",
                                               INTERNET_SERVICE_HTTP, 0, 0);
        const char16_t* path = round % 2 ? u"/slow" : u"/stall";
        HINTERNET request = HttpOpenRequest(connection, u"GET", path, u"HTTP/1.0", u"", 0, 5);
        ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 5));
        ASSERT_TRUE(log.Next());
        ASSERT_FALSE(HttpEndRequest(request, HSR_ASYNC, 5));
        ASSERT_TRUE(log.Next());
        char buffer[100];
        DWORD read = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
        }
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        // Close from another thread while the read is pending, then the rest from here.
        std::thread closer([&] {
            closed = true;
            EXPECT_TRUE(InternetCloseHandle(request));
        });
        closer.join();
        EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        std::this_thread::sleep_for(std::chrono::milliseconds(round == 0 ? 300 : 20));
        EXPECT_TRUE(InternetCloseHandle(connection));
        EXPECT_TRUE(InternetCloseHandle(session));
        // At most the one completion that was already on its way.
        EXPECT_LE(afterClose.load(), 1) << "round " << round;
    }
}

TEST_F(HttpClientTest, SessionClosedFromItsOwnCallback) {
    m_server.Route("/x", {.body = "x"});
    HINTERNET session = InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", 0);
    std::atomic<bool> closedInside{false};
    EXPECT_TRUE(
        InternetSetStatusCallback(session, [&](HINTERNET, DWORD_PTR, DWORD, const void*, DWORD) {
            closedInside = InternetCloseHandle(session);
        }));
    HINTERNET connection = InternetConnect(session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/x", u"HTTP/1.0", u"", 0, 1);
    ASSERT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 1));
    for (int i = 0; i < 200 && !closedInside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(closedInside);
    EXPECT_FALSE(InternetCloseHandle(request));
}

TEST_F(HttpClientTest, ConnectionRefusedFailsTheSend) {
    int port = 0;
    {
        HttpTestServer gone;  // a port that nobody listens on after this
        port = gone.port();
    }
    Open(INTERNET_OPEN_TYPE_DIRECT);
    FetchResult result = Fetch(m_session, m_log, "127.0.0.1:" + std::to_string(port), "/");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(HttpClientTest, CookiesAreSentAndStored) {
    m_server.Route("/login", {.body = "ok",
                              .setCookies = {"sid=abc123; path=/",
                                             "pref=dark; expires=Fri, 01-Jan-2100 00:00:00 GMT"}});
    m_server.Route("/account/home", {.body = "home"});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    ASSERT_TRUE(Get("/login").ok);

    const std::u16string site = U16(m_server.Url("/"));
    std::u16string text;
    DWORD size = 1000;
    ASSERT_TRUE(InternetGetCookie(site, u"", &text, &size));
    EXPECT_EQ(text, u"sid=abc123; pref=dark");

    ASSERT_TRUE(InternetSetCookie(U16(m_server.Url("/account")), u"", u"deep=1"));
    ASSERT_TRUE(Get("/account/home").ok);
    EXPECT_EQ(m_server.Requests().back().Header("Cookie"), "deep=1; sid=abc123; pref=dark");

    ASSERT_TRUE(Get("/login", {.flags = INTERNET_FLAG_NO_COOKIES}).ok);
    EXPECT_FALSE(m_server.Requests().back().HasHeader("Cookie"));

    // The end of the browser session drops the session cookies, keeps the lasting one.
    ASSERT_TRUE(InternetSetOption(kNullHInternet, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0));
    ASSERT_TRUE(Get("/account/home").ok);
    EXPECT_EQ(m_server.Requests().back().Header("Cookie"), "pref=dark");
}

TEST_F(HttpClientTest, BodiesAreKeptInTheCache) {
    m_server.Route("/big.htm", {.generatedBodySize = 2'000'000});
    m_server.Route("/missing.htm", {.status = 404, .reason = "Not Found", .body = "no"});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    FetchResult result = Get("/big.htm");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.body, HttpTestServer::PatternBody(2'000'000));

    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = 8192;
    ASSERT_TRUE(GetUrlCacheEntryInfo(U16(m_server.Url("/big.htm")), &entry, &size));
    EXPECT_EQ(entry.CacheEntryType & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY), 0u);
    EXPECT_EQ(entry.dwSize, 2'000'000u);
    std::ifstream file(U8(entry.lpszLocalFileName), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), result.body);
    EXPECT_TRUE(entry.lpHeaderInfo.starts_with(u"HTTP/1.0 200 OK\r\n"));

    // Error answers and requests that ask for no cache write leave nothing.
    ASSERT_TRUE(Get("/missing.htm").ok);
    size = 8192;
    EXPECT_FALSE(GetUrlCacheEntryInfo(U16(m_server.Url("/missing.htm")), &entry, &size));
    m_server.Route("/nocache.htm", {.body = "n"});
    ASSERT_TRUE(Get("/nocache.htm", {.flags = INTERNET_FLAG_NO_CACHE_WRITE}).ok);
    EXPECT_FALSE(GetUrlCacheEntryInfo(U16(m_server.Url("/nocache.htm")), &entry, &size));
}

// The files in the profile's cache folder.
std::vector<std::string> CacheFiles(const test::TempProfile& profile) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(profile.path() + "/cache", error))
        files.push_back(item.path().string());
    return files;
}

TEST_F(HttpClientTest, TheCacheKeepsOneFilePerUrlAndLeavesOutHugeBodies) {
    m_server.Route("/page.htm", {.body = "first"});
    m_server.Route("/huge.bin", {.generatedBodySize = 12 * 1024 * 1024});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = 8192;
    ASSERT_TRUE(Get("/page.htm").ok);
    ASSERT_TRUE(GetUrlCacheEntryInfo(U16(m_server.Url("/page.htm")), &entry, &size));
    const std::string firstFile = U8(entry.lpszLocalFileName);

    // A new body of the URL replaces the entry; the file it replaced is gone.
    m_server.Route("/page.htm", {.body = "second body"});
    ASSERT_TRUE(Get("/page.htm").ok);
    size = 8192;
    ASSERT_TRUE(GetUrlCacheEntryInfo(U16(m_server.Url("/page.htm")), &entry, &size));
    EXPECT_EQ(entry.dwSize, 11u);
    EXPECT_NE(U8(entry.lpszLocalFileName), firstFile);
    EXPECT_FALSE(std::filesystem::exists(firstFile));
    EXPECT_EQ(CacheFiles(m_profile), std::vector<std::string>{U8(entry.lpszLocalFileName)});

    // A body past the cache's size limit, and larger than the receive queue (so the transfer
    // is paused and resumed), arrives whole and leaves neither entry nor file.
    FetchResult huge = Get("/huge.bin");
    ASSERT_TRUE(huge.ok) << huge.error;
    EXPECT_TRUE(huge.body == HttpTestServer::PatternBody(12 * 1024 * 1024));
    size = 8192;
    EXPECT_FALSE(GetUrlCacheEntryInfo(U16(m_server.Url("/huge.bin")), &entry, &size));
    EXPECT_EQ(CacheFiles(m_profile).size(), 1u);
}

// A small body is kept in memory until its transfer ends and its file is made afterwards; a
// larger one goes to its file from the head on (when its length is announced) or from the
// moment it outgrows memory (when it is not). Each way the entry holds the body whole.
TEST_F(HttpClientTest, BodiesOfEverySizeReachTheirCacheFileWhole) {
    struct Case {
        const char* path;
        long long size;
        bool announced;  // a Content-Length is sent
    };
    const Case cases[] = {
        {"/empty", 0, true},
        {"/small", 1000, true},
        {"/small-unannounced", 1000, false},
        {"/memory-limit", 64 * 1024, false},
        {"/just-past-memory", 64 * 1024 + 1, false},
        {"/large-announced", 300 * 1024, true},
        {"/large-unannounced", 300 * 1024, false},
    };
    for (const Case& c : cases) {
        m_server.Route(c.path, {.generatedBodySize = c.size, .sendContentLength = c.announced});
    }
    Open(INTERNET_OPEN_TYPE_DIRECT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FetchResult result = Get(c.path);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.body.size(), static_cast<std::size_t>(c.size));
        INTERNET_CACHE_ENTRY_INFO entry;
        DWORD size = 8192;
        ASSERT_TRUE(GetUrlCacheEntryInfo(U16(m_server.Url(c.path)), &entry, &size));
        EXPECT_EQ(entry.dwSize, static_cast<std::uint64_t>(c.size));
        std::ifstream file(U8(entry.lpszLocalFileName), std::ios::binary);
        ASSERT_TRUE(file);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_TRUE(content.str() == result.body);
    }
    // One file per entry: nothing was left over by the bodies that changed place.
    EXPECT_EQ(CacheFiles(m_profile).size(), std::size(cases));
}

// Answers a request with one write, the head and a small body together, so that both arrive
// in one read of the connection; the answer waits until the test lets it go.
class OneWriteServer final : public test::LoopbackServer {
  public:
    explicit OneWriteServer(std::string body) : m_body(std::move(body)) { Start(); }
    ~OneWriteServer() override {
        Answer();
        Stop();
    }
    void Answer() {
        {
            std::lock_guard lock(m_mutex);
            m_answer = true;
        }
        m_go.notify_all();
    }

  private:
    void Serve(int fd) override {
        std::string rest;
        if (!test::ReadHttpHead(fd, std::chrono::seconds(10), &rest))
            return;
        {
            std::unique_lock lock(m_mutex);
            if (!m_go.wait_for(lock, std::chrono::seconds(10), [&] { return m_answer; }))
                return;
        }
        (void)test::WriteAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: " +
                                     std::to_string(m_body.size()) + "\r\n\r\n" + m_body);
    }
    const std::string m_body;
    std::mutex m_mutex;
    std::condition_variable m_go;
    bool m_answer = false;
};

// A body that came with the head is there when the head's completion is: the caller reads it
// at once instead of waiting for another round of the I/O thread.
TEST_F(HttpClientTest, ABodyThatCameWithTheHeadIsReadableWithTheHeadsCompletion) {
    OneWriteServer server(std::string(1000, 'b'));
    ASSERT_TRUE(server.ok());
    Open(INTERNET_OPEN_TYPE_DIRECT);
    const auto [connection, request] = ConnectAndOpenGet(server.port(), u"/page.htm");
    ASSERT_NE(request, kNullHInternet);
    EXPECT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 7));
    ASSERT_TRUE(m_log.Next());
    // The head is awaited before it is sent.
    EXPECT_FALSE(HttpEndRequest(request, HSR_ASYNC, 7));
    server.Answer();
    ASSERT_TRUE(m_log.Next());
    DWORD available = 0;
    EXPECT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 1000u);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connection));
}

// Answers a request with a scripted reply: each part after its pause, then keeps the
// connection open (the end of the body is not told by a close).
class ScriptedReplyServer final : public test::LoopbackServer {
  public:
    struct Part {
        int pauseMs;
        std::string bytes;
    };
    explicit ScriptedReplyServer(std::vector<Part> parts) : m_parts(std::move(parts)) { Start(); }
    ~ScriptedReplyServer() override { Stop(); }

  private:
    void Serve(int fd) override {
        std::string rest;
        if (!test::ReadHttpHead(fd, std::chrono::seconds(10), &rest))
            return;
        for (const Part& part : m_parts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(part.pauseMs));
            if (!test::WriteAll(fd, part.bytes))
                return;
        }
        Linger(fd);
    }
    const std::vector<Part> m_parts;
};

// A body whose announced length has come in is over once it is read, whether or not the
// connection goes on; a length that does not mark the end (a chunked body) never cuts the body
// short.
TEST_F(HttpClientTest, TheBodyEndsAtItsAnnouncedLengthAndNotBefore) {
    struct {
        const char* name;
        std::vector<ScriptedReplyServer::Part> parts;
        bool endAnsweredAtOnce;  // the query after the last byte answers the end, not pending
    } cases[] = {
        {"length, body in two parts",
         {{0, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n01234"}, {200, "56789"}},
         true},
        {"chunked, with a smaller length beside it",
         {{0,
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
           "5\r\n01234\r\n"},
          {200, "5\r\n56789\r\n0\r\n\r\n"}},
         false},
    };
    Open(INTERNET_OPEN_TYPE_DIRECT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReplyServer server(c.parts);
        ASSERT_TRUE(server.ok());
        const auto [connection, request] = ConnectAndOpenGet(server.port(), u"/page.htm");
        ASSERT_NE(request, kNullHInternet);
        EXPECT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 7));
        ASSERT_TRUE(m_log.Next());
        EXPECT_FALSE(HttpEndRequest(request, HSR_ASYNC, 7));
        ASSERT_TRUE(m_log.Next());
        std::string body;
        bool ended = false;
        for (int waits = 0; waits < 20 && !ended;) {
            char chunk[64];
            DWORD read = 0;
            if (InternetReadFile(request, chunk, sizeof chunk, &read)) {
                body.append(chunk, read);
                ended = read == 0;
                if (body.size() == 10 && c.endAnsweredAtOnce) {
                    DWORD available = 1;
                    EXPECT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
                    EXPECT_EQ(available, 0u);
                }
            } else {
                ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
                ASSERT_TRUE(m_log.Next());
                ++waits;
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(body, "0123456789");
        EXPECT_TRUE(InternetCloseHandle(request));
        EXPECT_TRUE(InternetCloseHandle(connection));
    }
}

// A read pending while a large body streams in completes with the first bytes: the caller
// reads while the rest arrives, not once the I/O thread is done with a burst of megabytes.
TEST_F(HttpClientTest, APendingReadCompletesWithTheFirstBytesOfABurst) {
    constexpr std::size_t kBodySize = 24 * 1024 * 1024;
    ScriptedReplyServer server(
        {{0, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n"},
         {200, std::string(kBodySize, 'z')}});
    ASSERT_TRUE(server.ok());
    Open(INTERNET_OPEN_TYPE_DIRECT);
    const auto [connection, request] = ConnectAndOpenGet(server.port(), u"/big.bin");
    ASSERT_NE(request, kNullHInternet);
    EXPECT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 7));
    ASSERT_TRUE(m_log.Next());
    EXPECT_FALSE(HttpEndRequest(request, HSR_ASYNC, 7));
    ASSERT_TRUE(m_log.Next());
    DWORD available = 0;
    EXPECT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    std::optional<test::CallbackRecord> completion = m_log.Next();
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->result.dwResult, 1u);
    // What had come when the completion was made: the first bytes, not megabytes.
    EXPECT_GT(completion->result.dwError, 0u);
    EXPECT_LT(completion->result.dwError, 1024u * 1024u);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connection));
}

TEST_F(HttpClientTest, TheLastBodyTickIsWhenTheBytesArrivedNotWhenTheyWereRead) {
    m_server.Route("/stall", {.generatedBodySize = 1000, .stallAfterHeaders = true});
    m_server.Route("/page", {.generatedBodySize = 30000});
    Open(INTERNET_OPEN_TYPE_DIRECT);
    HINTERNET connection = InternetConnect(m_session, U16(m_server.HostText()), 80, u"", u"",
                                           INTERNET_SERVICE_HTTP, 0, 0);
    auto tickOf = [](HINTERNET request) {
        std::uint64_t tick = 0;
        DWORD length = sizeof tick;
        EXPECT_TRUE(InternetQueryOption(request, INTERNET_OPTION_LAST_BODY_TICK, &tick, &length));
        EXPECT_EQ(length, sizeof tick);
        return tick;
    };
    auto sendAndEnd = [&](const char16_t* path) {
        HINTERNET request = HttpOpenRequest(connection, u"GET", path, u"HTTP/1.0", u"", 0, 7);
        EXPECT_FALSE(HttpSendRequestEx(request, nullptr, HSR_INITIATE | HSR_ASYNC, 7));
        EXPECT_TRUE(m_log.Next());
        EXPECT_FALSE(HttpEndRequest(request, HSR_ASYNC, 7));
        EXPECT_TRUE(m_log.Next());
        return request;
    };

    // The head came, no body byte yet.
    HINTERNET stalled = sendAndEnd(u"/stall");
    EXPECT_EQ(tickOf(stalled), 0u);

    // A body left unread for a while: its tick is from before the read, not the read's.
    HINTERNET request = sendAndEnd(u"/page");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t readTick = GetTickCount64();
    std::string body;
    for (int waits = 0; waits < 100;) {
        char chunk[8192];
        DWORD read = 0;
        if (InternetReadFile(request, chunk, sizeof chunk, &read)) {
            if (read == 0)
                break;
            body.append(chunk, read);
        } else {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
            ASSERT_TRUE(m_log.Next());
            ++waits;
        }
    }
    EXPECT_EQ(body, HttpTestServer::PatternBody(30000));
    const std::uint64_t arrived = tickOf(request);
    EXPECT_NE(arrived, 0u);
    EXPECT_LT(arrived, readTick);

    // Errors: a buffer too small says the size it needs; no other option, no other handle.
    std::uint32_t small = 0;
    DWORD length = sizeof small;
    EXPECT_FALSE(InternetQueryOption(request, INTERNET_OPTION_LAST_BODY_TICK, &small, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, sizeof(std::uint64_t));
    std::uint64_t tick = 0;
    length = sizeof tick;
    EXPECT_FALSE(InternetQueryOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &tick, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    EXPECT_FALSE(InternetQueryOption(connection, INTERNET_OPTION_LAST_BODY_TICK, &tick, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    EXPECT_FALSE(
        InternetQueryOption(HINTERNET{999999}, INTERNET_OPTION_LAST_BODY_TICK, &tick, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(InternetCloseHandle(stalled));
    EXPECT_TRUE(InternetCloseHandle(request));
}

TEST(HttpFunctionsTest, RejectsBadHandlesAndArguments) {
    test::TempProfile profile;
    EXPECT_EQ(InternetOpen(u"Web", 99, u"", u"", 0), kNullHInternet);
    EXPECT_EQ(InternetOpen(u"Web", INTERNET_OPEN_TYPE_PROXY, u"", u"", 0), kNullHInternet);
    EXPECT_EQ(InternetConnect(HINTERNET{999999}, u"h", 80, u"", u"", INTERNET_SERVICE_HTTP, 0, 0),
              kNullHInternet);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HINTERNET session = InternetOpen(u"Web", INTERNET_OPEN_TYPE_DIRECT, u"", u"", 0);
    ASSERT_NE(session, kNullHInternet);
    EXPECT_EQ(InternetConnect(session, u"h:notaport", 80, u"", u"", INTERNET_SERVICE_HTTP, 0, 0),
              kNullHInternet);
    // A session is not a request.
    DWORD available = 0;
    EXPECT_FALSE(InternetQueryDataAvailable(session, &available, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HINTERNET connection =
        InternetConnect(session, u"127.0.0.1:1", 80, u"", u"", INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequest(connection, u"GET", u"/", u"HTTP/1.0", u"", 0, 0);
    // Reading before sending is out of order.
    EXPECT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpEndRequest(request, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(InternetSetOption(request, 12345, nullptr, 0));
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_FALSE(InternetCloseHandle(connection));
}

}  // namespace
}  // namespace lumexo
