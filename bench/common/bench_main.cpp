// The main of every benchmark program: a private profile, the benchmarks, the clean-up.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "bench/common/bench_profile.h"
#include "tests/support/temp_profile.h"

namespace lumexo::bench {
namespace {

std::string g_profile;

std::vector<std::function<void(const std::string&)>>& Steps() {
    static std::vector<std::function<void(const std::string&)>> steps;
    return steps;
}

}  // namespace

const std::string& ProfilePath() {
    return g_profile;
}

bool OnProfileReady(std::function<void(const std::string& profile)> step) {
    Steps().push_back(std::move(step));
    return true;
}

}  // namespace lumexo::bench

int main(int argc, char** argv) {
    // Benchmarks that show windows draw them off screen; an explicit choice is kept.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The tests' profile: LUMEXO_HOME at medium integrity, the registry closed and the folder
    // removed when it goes.
    std::optional<lumexo::test::TempProfile> profile;
    try {
        profile.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot create the benchmark profile: %s\n", error.what());
        return 1;
    }
    lumexo::bench::g_profile = profile->path();

    benchmark::Initialize(&argc, argv);
    int result = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        result = 1;
    } else {
        for (const auto& step : lumexo::bench::Steps())
            step(profile->path());
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return result;
}
