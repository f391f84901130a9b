// The download engine, lumexo-fetch and the browser against hostile servers and proxies
// (tests/support/hostile_http_server.h): each request ends within three times its timeout plus
// a second, with the outcome the peer deserves, and leaves no temporary file, request-table
// entry or thread behind.

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "platform/base/text.h"
#include "platform/url/inet_types.h"
#include "proxy/http/fetch.h"
#include "proxy/http/http_engine.h"
#include "proxy/http/request_table.h"
#include "proxy/http/transfer_monitor.h"
#include "tests/support/child_process.h"
#include "tests/support/hostile_http_server.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/leftovers.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

constexpr int kTimeoutSeconds = 2;
// The bound of every request: three times its timeout plus a second, a body that keeps
// flowing at full speed included (the engine ends it at that bound, whatever still comes).
constexpr int kBoundMs = (3 * kTimeoutSeconds + 1) * 1000;

int BoundOf(Hostility) {
    return kBoundMs;
}
// A program also starts and opens its profile before the request and ends after it; the
// engine's own test below holds the request itself to the bound.
constexpr int kProgramStartAndEndMs = 1000;

// What a client should make of each peer. Only a check of the bytes against what was promised
// sees the altered byte, and a short Content-Length is a complete, shorter answer by the
// protocol: the speed test's byte-exact check is what fails those two.
// A 200 MB body is a legitimate answer when it arrives in time; it must only end in time and
// without piling up in memory.
enum class Outcome { kFails, kDelivers, kEither };
struct Expected {
    Hostility hostility;
    Outcome outcome;
    long long bytes;  // when it delivers
};
const Expected kExpected[] = {
    {Hostility::kStallAfterHeaders, Outcome::kFails, 0},
    {Hostility::kNeverAnswer, Outcome::kFails, 0},
    {Hostility::kSlowDrip, Outcome::kFails, 0},
    {Hostility::kHugeBody, Outcome::kEither, kHugeBodySize},
    {Hostility::kAlteredLastByte, Outcome::kDelivers, static_cast<long long>(kHostileBodySize)},
    {Hostility::kRedirectLoop, Outcome::kFails, 0},
    {Hostility::kResetMidBody, Outcome::kFails, 0},
    {Hostility::kContentLengthShort, Outcome::kDelivers,
     static_cast<long long>(kHostileBodySize / 2)},
    {Hostility::kContentLengthLong, Outcome::kFails, 0},
    {Hostility::kGarbageStatusLine, Outcome::kFails, 0},
};

// The resident memory of this process, in KiB (VmRSS).
long long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stoll(line.substr(6));
    }
    return -1;
}

std::size_t LiveRequests() {
    RequestTable& table = RequestTable::Instance();
    return table.EntryCount() - static_cast<std::size_t>(table.DeletedWaiting());
}

class HostilePeersTest : public ::testing::Test {
  protected:
    std::string TempFolder() const { return m_profile.path() + "/Temp"; }

    TempProfile m_profile;
    HostileHttpServer m_server;
};

TEST_F(HostilePeersTest, FetchToolEndsInTimeWithTheRightOutcomeDirectlyAndThroughAProxy) {
    for (const Expected& c : kExpected) {
        HostileHttpProxy proxy(c.hostility);
        for (bool throughProxy : {false, true}) {
            if (c.hostility == Hostility::kHugeBody)
                continue;  // TheEngineLeaves... takes it, without holding it in memory
            const std::string label =
                std::string(NameOf(c.hostility)) + (throughProxy ? " through a proxy" : "");
            const std::string out = m_profile.path() + "/out.bin";
            std::filesystem::remove(out);
            std::vector<std::string> arguments{"--timeout", std::to_string(kTimeoutSeconds),
                                               "--output", out};
            if (throughProxy) {
                arguments.insert(arguments.end(), {"--proxy", proxy.HostText()});
                // The proxy answers itself; the address behind it is never reached.
                arguments.push_back("http://127.0.0.1:9/" + std::string(NameOf(c.hostility)));
            } else {
                arguments.push_back(m_server.Url(c.hostility));
            }
            const auto started = std::chrono::steady_clock::now();
            ChildProcess fetch(BinDirectory() + "/lumexo-fetch", arguments,
                               {{"LUMEXO_HOME", m_profile.path()}});
            const int bound = BoundOf(c.hostility) + kProgramStartAndEndMs;
            std::optional<int> code = fetch.Wait(bound);
            const std::string output = fetch.Output();
            ASSERT_TRUE(code.has_value()) << label << ": still running after " << bound << " ms\n"
                                          << output;
            std::printf(
                "%-40s %5lld ms  %s", label.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()),
                output.c_str());
            std::smatch match;
            ASSERT_TRUE(std::regex_search(
                output, match, std::regex("status=(-?[0-9]+) http=[0-9]+ bytes=([0-9]+)")))
                << label << ": " << output << fetch.Errors();
            const bool delivered = *code == 0;
            EXPECT_EQ(delivered, match[1] == "0") << label << ": " << output;
            if (c.outcome != Outcome::kEither) {
                EXPECT_EQ(delivered, c.outcome == Outcome::kDelivers) << label << ": " << output;
            }
            EXPECT_EQ(std::filesystem::exists(out), delivered) << label;
            if (delivered) {
                EXPECT_EQ(std::stoll(match[2]), c.bytes) << label;
                EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(out)), c.bytes)
                    << label;
            }
            if (delivered && c.hostility == Hostility::kAlteredLastByte) {
                std::ifstream file(out, std::ios::binary);
                std::string written((std::istreambuf_iterator<char>(file)), {});
                std::string promised = HttpTestServer::PatternBody(kHostileBodySize);
                EXPECT_EQ(written.substr(0, written.size() - 1),
                          promised.substr(0, promised.size() - 1))
                    << label;
                EXPECT_NE(written.back(), promised.back()) << label << ": passed on as sent";
            }
            EXPECT_EQ(FilesIn(TempFolder()), 0u) << label << ": temporary files left";
        }
    }
}

TEST_F(HostilePeersTest, TheEngineLeavesNoRequestThreadOrTemporaryFileBehind) {
    // A first request starts the engine's lasting threads.
    (void)FetchPage(U16(m_server.Url(Hostility::kAlteredLastByte)), u"", kTimeoutSeconds * 1000,
                    KeepBody::kNo);
    const std::size_t threadsBefore = ThreadCount();
    const std::size_t requestsBefore = LiveRequests();
    for (const Expected& c : kExpected) {
        const std::string label(NameOf(c.hostility));
        const long long residentBefore = ResidentKb();
        const auto started = std::chrono::steady_clock::now();
        FetchResult result =
            FetchPage(U16(m_server.Url(c.hostility)), u"", kTimeoutSeconds * 1000, KeepBody::kNo);
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
        std::printf("%-24s %6lld ms  status %d, %d bytes\n", label.c_str(),
                    static_cast<long long>(tookMs), result.status, result.bytes);
        EXPECT_LE(tookMs, BoundOf(c.hostility)) << label;
        // Bodies beyond a kilobyte go to a temporary file, not into memory.
        EXPECT_LT(ResidentKb() - residentBefore, 32 * 1024) << label;
        const bool delivered = result.status == 0;
        if (c.outcome != Outcome::kEither) {
            EXPECT_EQ(delivered, c.outcome == Outcome::kDelivers)
                << label << ": status " << result.status;
        }
        if (delivered) {
            EXPECT_EQ(result.bytes, c.bytes) << label;
        }
        EXPECT_EQ(LiveRequests(), requestsBefore) << label;
        EXPECT_EQ(FilesIn(TempFolder()), 0u) << label << ": temporary files left";
        // Threads of a finished request may still be on their way out: give them a moment.
        for (int i = 0; i < 100 && ThreadCount() > threadsBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_LE(ThreadCount(), threadsBefore) << label;
    }
}

TEST_F(HostilePeersTest, TheBrowserShowsEveryHostilePageAndGoesOnToTheNext) {
    HttpTestServer good;
    good.Route("/good.htm", {.body = "<html><body>still here</body></html>"});
    for (const Expected& c : kExpected) {
        if (c.hostility == Hostility::kHugeBody)
            continue;  // TheBrowserStaysResponsiveOnAHugePage
        const std::string label(NameOf(c.hostility));
        const std::string script = m_profile.path() + "/script.txt";
        std::ofstream(script) << "navigate " << m_server.Url(c.hostility) << "\n"
                              << "navigate " << good.Url("/good.htm") << "\n"
                              << "dump-page\nquit\n";
        ChildProcess browser(BinDirectory() + "/lumexo-browser",
                             {"--headless", "--script", script, "--no-protected-mode"},
                             {{"LUMEXO_HOME", m_profile.path()}, {"QT_QPA_PLATFORM", "offscreen"}});
        std::optional<int> code = browser.Wait(60000);
        ASSERT_TRUE(code.has_value()) << label << ": the browser hangs";
        EXPECT_EQ(*code, 0) << label << ": " << browser.Output() << browser.Errors();
        EXPECT_NE(browser.Output().find("still here"), std::string::npos)
            << label << ": " << browser.Output();
    }
}

// A body of 200 MB that keeps flowing ends at the fetch's bound.
TEST_F(HostilePeersTest, FetchEndsAHugeBodyWithinTheBound) {
    // Relayed at a rate at which the body needs about twice the bound: it must end at the bound.
    HttpTestProxy paced;
    paced.bytesPerSecond = static_cast<int>(kHugeBodySize / (2 * kBoundMs / 1000));
    struct {
        const char* label;
        std::string proxy;
        bool mayDeliver;  // a fast enough transfer takes the whole body in time
    } kCases[] = {
        {"at full speed", "", true},
        {"through a paced proxy", paced.HostText(), false},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> arguments{"--timeout", std::to_string(kTimeoutSeconds)};
        if (!c.proxy.empty())
            arguments.insert(arguments.end(), {"--proxy", c.proxy});
        arguments.push_back(m_server.Url(Hostility::kHugeBody));
        ChildProcess fetch(BinDirectory() + "/lumexo-fetch", arguments,
                           {{"LUMEXO_HOME", m_profile.path()}});
        const int bound = kBoundMs + kProgramStartAndEndMs;
        std::optional<int> code = fetch.Wait(bound);
        ASSERT_TRUE(code.has_value()) << c.label << ": still running after " << bound << " ms";
        const bool delivered = *code == 0;
        EXPECT_TRUE(!delivered || c.mayDeliver) << c.label << ": " << fetch.Output();
        const std::string expected =
            delivered ? "status=0 http=200 bytes=" + std::to_string(kHugeBodySize)
                      : "status=" + std::to_string(ERROR_INTERNET_TIMEOUT) + " ";
        EXPECT_NE(fetch.Output().find(expected), std::string::npos)
            << c.label << ": exit " << *code << ": " << fetch.Output();
        EXPECT_EQ(FilesIn(TempFolder()), 0u) << c.label << ": temporary files left";
    }
}

// The engine's own ways to end a body that keeps coming: the owner cutting the request short,
// and a size limit. Neither may read on to the end of the body (most of it still unsent).
TEST_F(HostilePeersTest, ACutOrASizeLimitEndsAFlowingBodyAtOnce) {
    const std::string url = m_server.Url(Hostility::kHugeBody);
    const std::optional<PageAddress> address = SplitPageUrl(U16(url));
    ASSERT_TRUE(address);
    constexpr int kLimit = 4 * 1024 * 1024;
    struct Case {
        const char* label;
        int sizeLimit;
        int status;
    } kCases[] = {
        {"cut short", 0, static_cast<int>(ERROR_INTERNET_TIMEOUT)},
        {"size limit", kLimit, kErrorOutOfMemory},
    };
    for (const Case& c : kCases) {
        HttpConnection* connection = OpenConnection(address->host, u"");
        ASSERT_NE(connection, nullptr) << c.label;
        // A long timeout: only the cut or the limit can end the transfer early.
        const int id =
            SendRequest(connection, address->path, std::nullopt, 60000, std::nullopt, c.sizeLimit,
                        AllowCache::kNo, FollowRedirects::kYes, HeadOnly::kNo);
        ASSERT_NE(id, 0) << c.label;
        bool cut = false;
        WatchTransfer(
            connection, kMonitorProgress,
            [&](HttpConnection* watched, int, void*) {
                if (c.sizeLimit == 0 && !cut && GetReceivedBytes(watched) > 0) {
                    cut = true;
                    CutRequestShort(id);
                }
            },
            nullptr);
        RunMonitor();
        EXPECT_EQ(cut, c.sizeLimit == 0) << c.label;
        EXPECT_EQ(GetRequestStatus(connection), c.status) << c.label;
        const int received = GetReceivedBytes(connection);
        EXPECT_LT(received, static_cast<int>(kHugeBodySize / 2)) << c.label;
        if (c.sizeLimit > 0) {
            EXPECT_LT(received, c.sizeLimit) << c.label;
        }
        CloseConnection(connection);
        EXPECT_EQ(FilesIn(TempFolder()), 0u) << c.label << ": temporary files left";
    }
}

// The browser reads a page of 200 MB in slices between other work, stops at its bound and shows
// the beginning with a notice, then goes on to the next page.
TEST_F(HostilePeersTest, TheBrowserStaysResponsiveOnAHugePage) {
    HttpTestServer good;
    good.Route("/good.htm", {.body = "<html><body>still here</body></html>"});
    const std::string script = m_profile.path() + "/script.txt";
    std::ofstream(script) << "navigate " << m_server.Url(Hostility::kHugeBody) << "\n"
                          << "dump-page\n"
                          << "navigate " << good.Url("/good.htm") << "\ndump-page\nquit\n";
    const auto started = std::chrono::steady_clock::now();
    ChildProcess browser(BinDirectory() + "/lumexo-browser",
                         {"--headless", "--script", script, "--no-protected-mode"},
                         {{"LUMEXO_HOME", m_profile.path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    std::optional<int> code = browser.Wait(60000);
    ASSERT_TRUE(code.has_value()) << "the browser hangs";
    std::printf("huge page and the next one: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    EXPECT_EQ(*code, 0) << browser.Output() << browser.Errors();
    EXPECT_NE(browser.Output().find("This page is longer than 8 MB"), std::string::npos)
        << browser.Output().substr(0, 2000);
    EXPECT_NE(browser.Output().find("still here"), std::string::npos)
        << browser.Output().substr(0, 2000);
}

}  // namespace
}  // namespace lumexo::test
