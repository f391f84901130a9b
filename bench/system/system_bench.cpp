// Starting a program and waiting for it: ShellExecuteEx (program file; low caller with the
// elevation policy looked up in the registry; a document by its file association) next to
// the bare posix_spawn + waitpid of the same program, in one run.
//
// Run: bench_system. It works in a fresh temporary profile and starts /bin/true.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_profile.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/system/elevation_policy.h"
#include "platform/system/shell_execute.h"

namespace lumexo {
namespace {

constexpr const char* kProgram = "/bin/true";

std::string g_document;

void SetString(HKEY root,
               std::u16string_view key,
               std::u16string_view name,
               std::u16string_view value) {
    ScopedHKey opened;
    std::vector<std::uint8_t> bytes = RegStringBytes(value);
    if (RegCreateKeyEx(root, key, 0, KEY_WRITE, opened.Receive()) != ERROR_SUCCESS ||
        RegSetValueEx(opened.Get(), name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())) !=
            ERROR_SUCCESS) {
        std::fprintf(stderr, "bench_system: cannot write the registry\n");
        std::exit(1);
    }
}

void SetDword(HKEY root, std::u16string_view key, std::u16string_view name, DWORD value) {
    ScopedHKey opened;
    std::vector<std::uint8_t> bytes = RegDwordBytes(value);
    if (RegCreateKeyEx(root, key, 0, KEY_WRITE, opened.Receive()) != ERROR_SUCCESS ||
        RegSetValueEx(opened.Get(), name, REG_DWORD, bytes.data(), 4) != ERROR_SUCCESS) {
        std::fprintf(stderr, "bench_system: cannot write the registry\n");
        std::exit(1);
    }
}

// The elevation policy for /bin/true (so a low caller's lookup finds it after a few other
// entries) and a document type whose default action starts /bin/true.
void PrepareProfile(const std::string& profile) {
    for (int i = 0; i < 4; ++i) {
        std::u16string key =
            std::u16string(kElevationPolicyPath) + u"\\{Other" + U16(std::to_string(i)) + u"}";
        SetString(HKEY_LOCAL_MACHINE, key, u"AppPath", u"/opt/other");
        SetString(HKEY_LOCAL_MACHINE, key, u"AppName", u"Other.exe");
        SetDword(HKEY_LOCAL_MACHINE, key, u"Policy", 3);
    }
    std::u16string key = std::u16string(kElevationPolicyPath) + u"\\{BinTrue}";
    SetString(HKEY_LOCAL_MACHINE, key, u"AppPath", u"/bin");
    SetString(HKEY_LOCAL_MACHINE, key, u"AppName", u"true");
    SetDword(HKEY_LOCAL_MACHINE, key, u"Policy", 3);

    SetString(HKEY_CLASSES_ROOT, u".lxbench", u"", u"LumexoBench.Document");
    SetString(HKEY_CLASSES_ROOT, u"LumexoBench.Document\\shell\\open\\command", u"",
              u"/bin/true \"%1\" %*");
    g_document = profile + "/bench.lxbench";
    std::ofstream(g_document) << "document";
}
const bool kProfilePrepared = bench::OnProfileReady(PrepareProfile);

void RunShellExecute(benchmark::State& state, const std::string& file) {
    ShellExecuteInfo info;
    info.mask = SEE_MASK_NOCLOSEPROCESS;
    info.file = U16(file);
    for (auto _ : state) {
        if (!ShellExecuteEx(&info)) {
            state.SkipWithError("ShellExecuteEx failed");
            return;
        }
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(info.process, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(info.process, &code) || code != 0) {
            state.SkipWithError("the child did not end with 0");
            return;
        }
        info.process.Close();
    }
}

void BM_PosixSpawnAndWait(benchmark::State& state) {
    char* argv[] = {const_cast<char*>(kProgram), nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, kProgram, nullptr, nullptr, argv, ::environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            return;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not end with 0");
            return;
        }
    }
}
BENCHMARK(BM_PosixSpawnAndWait)->UseRealTime();

void BM_ShellExecuteProgramAndWait(benchmark::State& state) {
    ::unsetenv(kEnvIntegrity);
    RunShellExecute(state, kProgram);
}
BENCHMARK(BM_ShellExecuteProgramAndWait)->UseRealTime();

// A low caller reads the elevation policies from the registry on every start.
void BM_ShellExecuteProgramLowWithPolicy(benchmark::State& state) {
    ::setenv(kEnvIntegrity, "low", 1);
    RunShellExecute(state, kProgram);
    ::unsetenv(kEnvIntegrity);
}
BENCHMARK(BM_ShellExecuteProgramLowWithPolicy)->UseRealTime();

void BM_ShellExecuteDocumentAndWait(benchmark::State& state) {
    ::unsetenv(kEnvIntegrity);
    RunShellExecute(state, g_document);
}
BENCHMARK(BM_ShellExecuteDocumentAndWait)->UseRealTime();

}  // namespace
}  // namespace lumexo
