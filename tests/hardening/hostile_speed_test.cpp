// The proxy speed test and lumexo-proxytest against hostile proxies
// (tests/support/hostile_http_server.h): every test through such a proxy ends Failed, shown as
// "N/A", within three times its timeout plus a second, and leaves no temporary file,
// request-table entry or thread behind.
//
// The 200 MB body is left out: the engine reads a body that keeps flowing to its end (see
// hostile_peers_test.cpp), which takes far longer than the bound.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "proxy/http/request_table.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_table.h"
#include "tests/support/child_process.h"
#include "tests/support/hostile_http_server.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/leftovers.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

constexpr int kTimeoutSeconds = 2;
constexpr auto kBound = std::chrono::milliseconds((3 * kTimeoutSeconds + 1) * 1000);
// A program also starts, opens its profile and prints its results.
constexpr auto kProgramStartAndEnd = std::chrono::milliseconds(1000);

// Every hostility but the huge body: the table of cases.
std::vector<Hostility> Cases() {
    std::vector<Hostility> cases;
    for (const HostilityName& named : AllHostilities()) {
        if (named.hostility != Hostility::kHugeBody)
            cases.push_back(named.hostility);
    }
    return cases;
}

std::size_t LiveRequests() {
    RequestTable& table = RequestTable::Instance();
    return table.EntryCount() - static_cast<std::size_t>(table.DeletedWaiting());
}

class HostileSpeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The page every hostile proxy promises, as the honest server serves it: the
        // reference copy the tests compare with.
        m_server.Route("/page.htm",
                       {.generatedBodySize = static_cast<long long>(kHostileBodySize)});
    }
    std::string TempFolder() const { return m_profile.path() + "/Temp"; }

    TempProfile m_profile;
    HttpTestServer m_server;
};

TEST_F(HostileSpeedTest, EveryTestThroughAHostileProxyFailsInTimeAndLeavesNothingBehind) {
    const std::u16string page = U16(m_server.Url("/page.htm"));
    std::size_t threadsBefore = 0;
    std::size_t requestsBefore = 0;
    {
        // A first honest test starts the engine's lasting threads and fetches the reference
        // copy, so what follows counts only what the hostile tests leave.
        ProxyManagerC warmUp;
        HttpTestProxy honest;
        ProxyC* entry = warmUp.AddProxy(U16(honest.HostText()), 0);
        entry->StartTest(page, kTimeoutSeconds);
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (entry->GetState() == kRunning && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(entry->GetState(), kMeasured) << U8(entry->LastOutcome().failure);
    }
    threadsBefore = ThreadCount();
    requestsBefore = LiveRequests();

    // All cases at once, each through its own proxy; each is timed on its own.
    const std::vector<Hostility> cases = Cases();
    std::vector<std::chrono::milliseconds> took(cases.size(), std::chrono::milliseconds(-1));
    {
        // The proxies' own threads end with them, before the threads are counted.
        std::vector<std::unique_ptr<HostileHttpProxy>> proxies;
        std::vector<ProxyC*> entries;
        ProxyManagerC manager;
        for (Hostility hostility : cases) {
            proxies.push_back(std::make_unique<HostileHttpProxy>(hostility));
            entries.push_back(manager.AddProxy(U16(proxies.back()->HostText()), 0));
        }
        const auto started = std::chrono::steady_clock::now();
        for (ProxyC* entry : entries)
            EXPECT_EQ(entry->StartTest(page, kTimeoutSeconds), 0);
        // Twice the bound: a case that overruns it is reported with its time, not cut off.
        const auto giveUp = started + 2 * kBound;
        std::size_t running = cases.size();
        while (running > 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            running = 0;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                if (took[i].count() >= 0)
                    continue;
                if (entries[i]->GetState() == kRunning) {
                    ++running;
                    continue;
                }
                took[i] = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
            }
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string label(NameOf(cases[i]));
            const ProxyC::TestOutcome outcome = entries[i]->LastOutcome();
            std::printf("%-24s %6lld ms  %s\n", label.c_str(),
                        static_cast<long long>(took[i].count()), U8(outcome.failure).c_str());
            ASSERT_GE(took[i].count(), 0) << label << ": still running after " << 2 * kBound;
            EXPECT_LE(took[i], kBound) << label;
            EXPECT_EQ(entries[i]->GetState(), kFailed) << label;
            EXPECT_EQ(entries[i]->GetSpeed(), 0.0) << label;
            EXPECT_EQ(RenderSpeedCell(*entries[i]), u"<p class=proxy>N/A</p>") << label;
            EXPECT_FALSE(outcome.failure.empty()) << label;
            EXPECT_GE(proxies[i]->RequestCount(), 1) << label << ": the proxy was never asked";
        }
        EXPECT_EQ(LiveRequests(), requestsBefore) << "request-table entries left";
    }
    // The manager keeps its reference copy of the page (a body that large lives in a temporary
    // file) until it goes; then nothing of the tests may be left.
    EXPECT_EQ(FilesIn(TempFolder()), 0u) << "temporary files left";
    // The manager joined its test threads; the engine's request threads may still be on their
    // way out: give them a moment.
    for (int i = 0; i < 100 && ThreadCount() > threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(ThreadCount(), threadsBefore) << "threads left";
}

TEST_F(HostileSpeedTest, ProxyTestToolReportsEveryHostileProxyFailedInTime) {
    const std::vector<Hostility> cases = Cases();
    std::vector<std::unique_ptr<HostileHttpProxy>> proxies;
    const std::string list = m_profile.path() + "/hostile.txt";
    {
        std::ofstream out(list);
        for (Hostility hostility : cases) {
            proxies.push_back(std::make_unique<HostileHttpProxy>(hostility));
            out << proxies.back()->HostText() << "  # " << NameOf(hostility) << "\n";
        }
    }
    const auto started = std::chrono::steady_clock::now();
    ChildProcess tool(
        BinDirectory() + "/lumexo-proxytest",
        {"--page", m_server.Url("/page.htm"), "--timeout", std::to_string(kTimeoutSeconds),
         "--parallel", std::to_string(cases.size()), "--json", list},
        {{"LUMEXO_HOME", m_profile.path()}});
    const auto bound = kBound + kProgramStartAndEnd;
    const std::optional<int> code = tool.Wait(static_cast<int>(bound.count()));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    std::printf("lumexo-proxytest %lld ms\n%s", static_cast<long long>(tookMs),
                tool.Output().c_str());
    ASSERT_TRUE(code.has_value()) << "still running after " << bound.count() << " ms\n"
                                  << tool.Errors();
    EXPECT_EQ(*code, 0) << tool.Errors();
    const std::string output = tool.Output();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string label(NameOf(cases[i]));
        const std::regex failed("\\{\"address\": \"" + proxies[i]->HostText() +
                                "\", \"state\": \"failed\", \"kbps\": 0\\.0, \"bytes\": [0-9]+, "
                                "\"reason\": \"[^\"]+\"\\}");
        EXPECT_TRUE(std::regex_search(output, failed)) << label << "\n" << output;
    }
    EXPECT_NE(tool.Errors().find("failed " + std::to_string(cases.size())), std::string::npos)
        << tool.Errors();
    EXPECT_EQ(FilesIn(TempFolder()), 0u) << "temporary files left";
}

}  // namespace
}  // namespace lumexo::test
