// Harvesting a 10 MB page text holding 100,000 host:port texts, next to a bare PCRE2 JIT loop
// over the same text that keeps its matches the same way (an ordered set, at most 127
// characters), in the same run. The goal is at most 1.5 times the bare loop.

#include <benchmark/benchmark.h>

// Builds one fixed page text and times two ways of collecting the distinct addresses in it. The
// text is made on first use, before either timing loop starts, and both benchmarks then read the
// same copy. Each reports the size of its last set, so differing counters would show that the two
// did not do the same work. The width must be defined before pcre2.h, which maps its generic names
// to the 16-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "proxy/harvest.h"

namespace lumexo {
namespace {

constexpr std::size_t kTextLength = 10 * 1024 * 1024;
constexpr int kAddressCount = 100000;

// Prose with times, version numbers and dotted words that do not match, and the addresses
// spread evenly through it; about a third of the addresses repeat an earlier one.
const std::u16string& PageText() {
    static const std::u16string text = [] {
        // The constant seed gives the same text on every run, so results stay comparable.
        std::mt19937 random(17);
        const char16_t* const kFiller[] = {
            u"Free proxy servers updated daily. ",
            u"Last check at 12:30, uptime 99.5% ",
            u"version 1 of the list. ",
            u"Country, anonymity, speed: fast. ",
            u"See www.example.org for more. ",
            u"e-mail admin@example.org if a proxy fails. ",
        };
        std::u16string page;
        page.reserve(kTextLength + 256);
        // 10,485,760 / 100,000 gives 104 code units per address; the last slot ends at 10,400,000
        // and the closing loop fills the rest.
        const std::size_t gap = kTextLength / kAddressCount;
        for (int i = 0; i < kAddressCount; ++i) {
            const std::size_t until = static_cast<std::size_t>(i + 1) * gap;
            // Leaves about 40 units for the address, which takes at most 29 with its space. A long
            // filler can overrun the slot slightly; the next slot then gets less filler.
            while (page.size() + 40 < until)
                page += kFiller[random() % std::size(kFiller)];
            const int id = i % 3 == 2 ? static_cast<int>(random() % (i + 1)) : i;
            std::string address = id % 2 ? "10." + std::to_string(id / 65536 % 256) + "." +
                                               std::to_string(id / 256 % 256) + "." +
                                               std::to_string(id % 256)
                                         : "proxy" + std::to_string(id) + ".Example.NET";
            address += ":" + std::to_string(1024 + id % 60000);
            page += std::u16string(address.begin(), address.end());
            page += u" ";
        }
        while (page.size() < kTextLength)
            page += u"End of the list. ";
        return page;
    }();
    return text;
}

void BM_Harvest(benchmark::State& state) {
    const std::u16string& text = PageText();
    ProxyHarvester harvester;
    std::size_t found = 0;
    for (auto _ : state) {
        HarvestSet set = harvester.Harvest(text);
        found = set.size();
        benchmark::DoNotOptimize(set);
    }
    // Two bytes per UTF-16 code unit.
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * text.size() * 2));
    state.counters["addresses"] = static_cast<double>(found);
}
BENCHMARK(BM_Harvest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BarePcre2JitLoop(benchmark::State& state) {
    const std::u16string& text = PageText();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::u16string pattern(kHarvestPattern);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_CASELESS, &error, &errorOffset, nullptr);
    if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("the pattern did not compile to machine code");
        // Null if the compilation itself failed, which pcre2_code_free accepts.
        pcre2_code_free(code);
        return;
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t found = 0;
    for (auto _ : state) {
        std::set<std::u16string> set;
        PCRE2_SIZE position = 0;
        // No match and errors are both negative and end the loop. A match must not be empty, or
        // the position would stop advancing.
        while (pcre2_jit_match(code, subject, text.size(), position, 0, data, nullptr) > 0) {
            const PCRE2_SIZE* range = pcre2_get_ovector_pointer(data);
            // An overlong match is dropped, but the search still continues after it.
            if (range[1] - range[0] <= kMaxHarvestedAddress)
                set.emplace(text, range[0], range[1] - range[0]);
            position = range[1];
        }
        found = set.size();
        benchmark::DoNotOptimize(set);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * text.size() * 2));
    state.counters["addresses"] = static_cast<double>(found);
}
BENCHMARK(BM_BarePcre2JitLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lumexo
