// A broker round trip (client -> broker process -> registry write -> exit code) next to the
// bare cost of starting and reaping /bin/true, in the same run. Both wait on a child, so the
// iteration count comes from real time (this process's CPU time hardly moves).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

extern char** environ;

namespace lumexo {
namespace {

void RegisterBroker() {
    std::u16string key = std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
    ScopedHKey policy;
    auto path = RegStringBytes(U16(test::BinDirectory()));
    auto name = RegStringBytes(u"LumexoHelper.exe");
    DWORD three = 3;
    const bool registered =
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       policy.Receive()) == ERROR_SUCCESS &&
        RegSetValueEx(policy.Get(), u"AppPath", REG_SZ, path.data(),
                      static_cast<DWORD>(path.size())) == ERROR_SUCCESS &&
        RegSetValueEx(policy.Get(), u"AppName", REG_SZ, name.data(),
                      static_cast<DWORD>(name.size())) == ERROR_SUCCESS &&
        RegSetValueEx(policy.Get(), u"Policy", REG_DWORD, &three, sizeof three) == ERROR_SUCCESS;
    if (!registered) {
        // Every brokered figure would measure a failure instead.
        std::fputs("the broker's elevation policy could not be registered\n", stderr);
        std::exit(1);
    }
}

void BM_BrokerRoundTrip(benchmark::State& state) {
    test::TempProfile profile;
    RegisterBroker();
    int failures = 0;
    for (auto _ : state) {
        if (CallBroker3(kBrokerId, u"-regsavestring", u"Software\\Orvane\\Bench", u"Value",
                        u"text") != 0)
            ++failures;
    }
    if (failures != 0)
        state.SkipWithError("the broker failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrokerRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SpawnTrue(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace lumexo
