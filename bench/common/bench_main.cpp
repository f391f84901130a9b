// The main of every benchmark program: a private profile, the benchmarks, the clean-up.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/common/bench_profile.h"
#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"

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
    std::string pattern = (std::filesystem::temp_directory_path() / "lumexo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("cannot create the benchmark profile");
        return 1;
    }
    lumexo::bench::g_profile = pattern;
    ::setenv(lumexo::kEnvHome, pattern.c_str(), 1);
    ::unsetenv(lumexo::kEnvIntegrity);

    benchmark::Initialize(&argc, argv);
    int result = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        result = 1;
    } else {
        for (const auto& step : lumexo::bench::Steps())
            step(pattern);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();

    lumexo::RegistryReset();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
