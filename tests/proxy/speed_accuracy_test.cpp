// How close the measured speed comes to the rate of a proxy that relays at a known rate, for
// pages of 1 MB and 5 MB at three rates. The tolerance is wide enough for a loaded machine;
// bench_proxy_speed reports the exact ratios.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "proxy/proxy_manager.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

TEST(SpeedAccuracyTest, MeasuredSpeedIsTheRelayedRate) {
    constexpr double kTolerance = 0.15;
    const struct {
        int megabytes;
        int kilobytesPerSecond;
    } kCases[] = {{1, 256}, {1, 512}, {1, 1024}, {5, 256}, {5, 512}, {5, 1024}};

    TempProfile profile;
    HttpTestServer server;
    server.Route("/1mb.htm", {.generatedBodySize = 1 << 20});
    server.Route("/5mb.htm", {.generatedBodySize = 5 << 20});
    ProxyManagerC manager;
    std::vector<std::unique_ptr<HttpTestProxy>> proxies;
    std::vector<ProxyC*> entries;
    // All six run at once; each proxy paces its own transfer.
    for (const auto& c : kCases) {
        proxies.push_back(std::make_unique<HttpTestProxy>());
        proxies.back()->bytesPerSecond = c.kilobytesPerSecond * 1024;
        ProxyC* entry = manager.AddProxy(Utf8ToUtf16(proxies.back()->HostText()), 0);
        const std::string page = server.Url("/" + std::to_string(c.megabytes) + "mb.htm");
        entry->StartTest(Utf8ToUtf16(page), 30);
        entries.push_back(entry);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (ProxyC* entry : entries) {
        while (entry->GetState() == kRunning && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& c = kCases[i];
        const std::string name = std::to_string(c.megabytes) + " MB at " +
                                 std::to_string(c.kilobytesPerSecond) + " KB/s";
        ASSERT_EQ(entries[i]->GetState(), kMeasured) << name;
        const double ratio = entries[i]->GetSpeed() / c.kilobytesPerSecond;
        EXPECT_NEAR(ratio, 1.0, kTolerance) << name << ": measured " << entries[i]->GetSpeed();
    }
}

}  // namespace
}  // namespace lumexo::test
