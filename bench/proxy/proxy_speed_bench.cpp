// The proxy speed test against proxies that relay at a known rate. SpeedAccuracy reports, for
// 1 MB and 5 MB pages at four rates (200 KB/s to 20 MB/s), the measured KB/s over the true rate
// (1.0 is exact; the median of five runs for the short transfers). The true rate is what a perfect
// meter reports over the span the test times, from its request to the last byte: the proxy's
// relayed bytes over the time from the request's arrival to the last byte sent. That span holds the
// proxy's connection to the server and the server's answer as well as the paced relay, so at
// 20 MB/s it lies well below the pacing rate, which is kept beside it (paced_kbps).
// ProxyTestRun runs lumexo-proxytest on 50 such proxies and sets its wall time beside the bound
// that two tests at a time allow: tests / parallel x one transfer's time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "proxy/proxy_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

struct Fixture {
    Fixture() {
        server.Route("/1mb.htm", {.generatedBodySize = 1 << 20});
        server.Route("/5mb.htm", {.generatedBodySize = 5 << 20});
        server.Route("/256kb.htm", {.generatedBodySize = 256 << 10});
    }
    test::TempProfile profile;
    test::HttpTestServer server;
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void SpeedAccuracy(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int megabytes = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));  // KB/s
    test::HttpTestProxy proxy;
    proxy.bytesPerSecond = rate * 1024;
    const std::u16string page =
        Utf8ToUtf16(f.server.Url("/" + std::to_string(megabytes) + "mb.htm"));
    ProxyManagerC manager;
    ProxyC* entry = manager.AddProxy(Utf8ToUtf16(proxy.HostText()), 0);
    std::vector<double> ratios;
    std::vector<double> trueRates;
    int runs = 0;
    for (auto _ : state) {
        entry->StartTest(page, 30);
        while (entry->GetState() == kRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool relayed =
            proxy.WaitForRelays(static_cast<std::size_t>(runs) + 1, std::chrono::seconds(10));
        const std::vector<test::HttpTestProxy::Relay> relays = proxy.Relays();
        if (entry->GetState() != kMeasured || !relayed) {
            state.SkipWithError("the test failed");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(relays.back().elapsed).count();
        const double trueKbps = static_cast<double>(relays.back().bodyBytes) / 1.024 / ms;
        ratios.push_back(entry->GetSpeed() / trueKbps);
        trueRates.push_back(trueKbps);
        ++runs;
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["true_kbps"] = Median(trueRates);
    state.counters["paced_kbps"] = rate;
}
// The transfers of a few seconds run once. The short ones run five times and report their
// median: on a shared machine one stall of a few milliseconds is a large part of a transfer of
// 50 ms, and says nothing about the meter.
BENCHMARK(SpeedAccuracy)
    ->Args({1, 200})
    ->Args({5, 200})
    ->Args({5, 1024})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(SpeedAccuracy)
    ->Args({1, 1024})
    ->Args({1, 5120})
    ->Args({1, 20480})
    ->Args({5, 5120})
    ->Args({5, 20480})
    ->Iterations(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void ProxyTestRun(benchmark::State& state) {
    constexpr int kProxies = 50;
    constexpr int kParallel = 2;
    constexpr int kRate = 512;       // KB/s
    constexpr double kPageKb = 256;  // /256kb.htm
    Fixture& f = TheFixture();
    std::vector<std::unique_ptr<test::HttpTestProxy>> proxies;
    std::string list;
    for (int i = 0; i < kProxies; ++i) {
        proxies.push_back(std::make_unique<test::HttpTestProxy>());
        proxies.back()->bytesPerSecond = kRate * 1024;
        list += proxies.back()->HostText() + "\n";
    }
    const std::string listPath = f.profile.path() + "/fifty.txt";
    std::ofstream(listPath) << list;
    const double bound = kProxies / static_cast<double>(kParallel) * (kPageKb / kRate);
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const test::ProgramResult result =
            test::RunProgram("lumexo-proxytest",
                             {"--page", f.server.Url("/256kb.htm"), "--parallel",
                              std::to_string(kParallel), listPath},
                             {{"LUMEXO_HOME", f.profile.path()}}, 300000);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.exitCode != 0 ||
            result.errors.find("tested 50/50, running 0, failed 0") == std::string::npos) {
            state.SkipWithError("the run did not pass every proxy");
            break;
        }
    }
    state.counters["wall_s"] = wall;
    state.counters["bound_s"] = bound;
    state.counters["wall_over_bound"] = wall / bound;
}
BENCHMARK(ProxyTestRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumexo
