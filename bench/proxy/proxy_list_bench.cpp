// The proxy list's whole-list paths at 1,000 and 10,000 entries: loading the stored value into
// an empty list, reloading it into the same list (what every window does when another one saves
// the list), the stored value built back, the proxies page's table rendered, with one of the
// entries as the browser's proxy, and both sorts. The baseline splits the same stored value into
// address and speed pairs and nothing more, the least any loader does; the rows of bench/run also
// compare each path at 10,000 entries with itself at 1,000, where a linear path takes ten times as
// long.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench_profile.h"
#include "proxy/browser_proxy_settings.h"
#include "proxy/proxy_list.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_table.h"

namespace lumexo {
namespace {

// Host names and dotted addresses in turn; every third entry measured.
std::u16string AddressOf(int i) {
    const std::string address =
        i % 2 ? "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) +
                    "." + std::to_string(i % 256) + ":" + std::to_string(1024 + i % 60000)
              : "proxy" + std::to_string(i) + ".example.net:" + std::to_string(8000 + i % 100);
    return std::u16string(address.begin(), address.end());
}

std::u16string StoredValueOf(int entries) {
    std::u16string data;
    for (int i = 0; i < entries; ++i) {
        data += AddressOf(i);
        data += u'\0';
        const std::string speed = i % 3 == 0 ? std::to_string(10 + i % 500) + ".5" : "0.0";
        data += std::u16string(speed.begin(), speed.end());
        data += u'\0';
    }
    data += u'\0';
    return data;
}

// The browser uses the list's second entry, so every check of an entry compares against a set
// proxy server, as it does for a user of the list.
const bool kPrepared = bench::OnProfileReady([](const std::string&) {
    if (!ApplyBrowserProxyDirect(AddressOf(1)))
        std::fprintf(stderr, "the browser's proxy could not be set\n");
});

void BM_ProxyListLoad(benchmark::State& state) {
    const std::u16string stored = StoredValueOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProxyManagerC manager;
        ProxyValueC(&manager).LoadStoredForm(stored);
        benchmark::DoNotOptimize(manager.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxyListLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ProxyListReload(benchmark::State& state) {
    const std::u16string stored = StoredValueOf(static_cast<int>(state.range(0)));
    ProxyManagerC manager;
    ProxyValueC value(&manager);
    value.LoadStoredForm(stored);
    for (auto _ : state) {
        value.LoadStoredForm(stored);
        benchmark::DoNotOptimize(manager.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxyListReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ProxyListStoredForm(benchmark::State& state) {
    ProxyManagerC manager;
    ProxyValueC value(&manager);
    value.LoadStoredForm(StoredValueOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::u16string stored = value.StoredForm();
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxyListStoredForm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ProxyTableRender(benchmark::State& state) {
    ProxyManagerC manager;
    ProxyValueC(&manager).LoadStoredForm(StoredValueOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::u16string markup = RenderProxyTable(manager);
        benchmark::DoNotOptimize(markup);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxyTableRender)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The two sorts of the page's header links, one after the other.
void BM_ProxyListSorts(benchmark::State& state) {
    ProxyManagerC manager;
    ProxyValueC(&manager).LoadStoredForm(StoredValueOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        manager.SortByAddress();
        manager.SortBySpeed();
        benchmark::DoNotOptimize(manager.At(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxyListSorts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The baseline: the stored value split into owned address strings and parsed speeds.
void BM_SplitStoredValue(benchmark::State& state) {
    const std::u16string stored = StoredValueOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::pair<std::u16string, double>> pairs;
        size_t pos = 0;
        while (pos < stored.size()) {
            const size_t addressEnd = stored.find(u'\0', pos);
            if (addressEnd == pos || addressEnd == std::u16string::npos)
                break;
            const size_t speedEnd = stored.find(u'\0', addressEnd + 1);
            if (speedEnd == std::u16string::npos)
                break;
            std::string speedText(stored.begin() + static_cast<std::ptrdiff_t>(addressEnd + 1),
                                  stored.begin() + static_cast<std::ptrdiff_t>(speedEnd));
            double speed = 0;
            std::from_chars(speedText.data(), speedText.data() + speedText.size(), speed);
            pairs.emplace_back(stored.substr(pos, addressEnd - pos), speed);
            pos = speedEnd + 1;
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SplitStoredValue)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumexo
