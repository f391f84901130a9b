// Registry throughput next to raw SQLite on the same database file, and the latency of change
// notification within a process (the watcher thread's own connection) and across processes.
//
// Run from <build>/bin: bench_registry.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_profile.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"

extern char** environ;

namespace lumexo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDistinctValues = 100;
// The writes of one run of a write benchmark: its result at each size, and at every size the
// ratio to the raw upsert, is what counts.
constexpr std::int64_t kWriteCounts[] = {1000, 10000, 100000};

std::u16string ValueName(std::int64_t i) {
    return U16("Value" + std::to_string(i % kDistinctValues));
}

HKEY BenchKey() {
    HKEY key = kNullHKey;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Bench", 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return kNullHKey;
    return key;
}

void BM_RegistrySetValue(benchmark::State& state) {
    ScopedHKey key(BenchKey());
    if (!key) {
        state.SkipWithError("cannot open the registry");
        return;
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> data = RegDwordBytes(static_cast<DWORD>(i));
        if (RegSetValueEx(key.Get(), ValueName(i), REG_DWORD, data.data(), 4) != ERROR_SUCCESS) {
            state.SkipWithError("RegSetValueEx failed");
            break;
        }
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RegistryQueryValue(benchmark::State& state) {
    ScopedHKey key(BenchKey());
    for (int i = 0; i < kDistinctValues; ++i) {
        std::vector<std::uint8_t> data = RegDwordBytes(static_cast<DWORD>(i));
        if (RegSetValueEx(key.Get(), ValueName(i), REG_DWORD, data.data(), 4) != ERROR_SUCCESS) {
            state.SkipWithError("seeding failed");
            return;
        }
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        if (RegQueryValueEx(key.Get(), ValueName(i), &type, &value, &size) != ERROR_SUCCESS) {
            state.SkipWithError("RegQueryValueEx failed");
            break;
        }
        benchmark::DoNotOptimize(value);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryQueryValue);

// The baseline: a connection of its own to the same file, set up as the registry sets up its
// own (WAL, synchronous NORMAL), one prepared statement per operation in autocommit mode.
class RawSqlite {
  public:
    RawSqlite() {
        std::string path = bench::ProfilePath() + "/registry.db";
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return;
        if (sqlite3_busy_timeout(m_db, 5000) != SQLITE_OK ||
            sqlite3_exec(m_db,
                         "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                         "CREATE TABLE IF NOT EXISTS bench_raw(k TEXT PRIMARY KEY, v BLOB)",
                         nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db,
                               "INSERT INTO bench_raw(k, v) VALUES (?1, ?2) "
                               "ON CONFLICT(k) DO UPDATE SET v = excluded.v",
                               -1, &m_insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, "SELECT v FROM bench_raw WHERE k = ?1", -1, &m_select,
                               nullptr) != SQLITE_OK)
            return;
        m_ready = true;
    }
    ~RawSqlite() {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_select);
        sqlite3_close_v2(m_db);
    }
    bool ready() const { return m_ready; }

    bool Insert(const std::string& name, DWORD value) {
        sqlite3_bind_text(m_insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(m_insert, 2, &value, sizeof value, SQLITE_STATIC);
        bool done = sqlite3_step(m_insert) == SQLITE_DONE;
        sqlite3_reset(m_insert);
        return done;
    }
    bool Select(const std::string& name, DWORD* value) {
        sqlite3_bind_text(m_select, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        bool found = sqlite3_step(m_select) == SQLITE_ROW;
        if (found && sqlite3_column_bytes(m_select, 0) == sizeof *value)
            std::memcpy(value, sqlite3_column_blob(m_select, 0), sizeof *value);
        sqlite3_reset(m_select);
        return found;
    }

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_select = nullptr;
    bool m_ready = false;
};

std::string RawName(std::int64_t i) {
    return "Value" + std::to_string(i % kDistinctValues);
}

void BM_RawSqliteUpsert(benchmark::State& state) {
    RawSqlite raw;
    if (!raw.ready()) {
        state.SkipWithError("cannot open the database");
        return;
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        if (!raw.Insert(RawName(i), static_cast<DWORD>(i))) {
            state.SkipWithError("insert failed");
            break;
        }
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Each size of the registry's writes right before the raw upserts of the same size.
const bool kWritesRegistered = [] {
    for (std::int64_t writes : kWriteCounts) {
        const std::string size = "/" + std::to_string(writes);
        benchmark::RegisterBenchmark(("BM_RegistrySetValue" + size).c_str(), BM_RegistrySetValue)
            ->Iterations(writes);
        benchmark::RegisterBenchmark(("BM_RawSqliteUpsert" + size).c_str(), BM_RawSqliteUpsert)
            ->Iterations(writes);
    }
    return true;
}();

void BM_RawSqliteSelect(benchmark::State& state) {
    RawSqlite raw;
    if (!raw.ready()) {
        state.SkipWithError("cannot open the database");
        return;
    }
    for (int i = 0; i < kDistinctValues; ++i)
        raw.Insert(RawName(i), static_cast<DWORD>(i));
    std::int64_t i = 0;
    for (auto _ : state) {
        DWORD value = 0;
        if (!raw.Select(RawName(i), &value)) {
            state.SkipWithError("select failed");
            break;
        }
        benchmark::DoNotOptimize(value);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSqliteSelect);

void ReportLatencies(benchmark::State& state, std::vector<double> micros) {
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_ms"] = micros[micros.size() / 2] / 1000.0;
    state.counters["p90_ms"] = micros[micros.size() * 9 / 10] / 1000.0;
    state.counters["max_ms"] = micros.back() / 1000.0;
}

// A write committed by this process's connection reaches the watcher thread, which polls its
// own connection: the time from the commit's return to the event.
void BM_NotifyLatencyAcrossThreads(benchmark::State& state) {
    ScopedHKey key(BenchKey());
    std::vector<double> micros;
    std::int64_t i = 0;
    for (auto _ : state) {
        Event event(Event::Reset::kManual);
        if (RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true) !=
            ERROR_SUCCESS) {
            state.SkipWithError("arming failed");
            break;
        }
        std::vector<std::uint8_t> data = RegDwordBytes(static_cast<DWORD>(++i));
        if (RegSetValueEx(key.Get(), u"Latency", REG_DWORD, data.data(), 4) != ERROR_SUCCESS) {
            state.SkipWithError("write failed");
            break;
        }
        Clock::time_point written = Clock::now();
        if (event.Wait(5000) != WAIT_OBJECT_0) {
            state.SkipWithError("no notification within 5 s");
            break;
        }
        double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - written).count();
        micros.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e6);
    }
    ReportLatencies(state, micros);
}
BENCHMARK(BM_NotifyLatencyAcrossThreads)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

std::string BinDirectory() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// `lumexo-reg add` in a child process sets a value; the time from the child's exit to the
// event in this process.
void BM_NotifyLatencyAcrossProcesses(benchmark::State& state) {
    ScopedHKey key(BenchKey());
    const std::string tool = BinDirectory() + "/lumexo-reg";
    std::vector<double> micros;
    std::int64_t i = 0;
    for (auto _ : state) {
        Event event(Event::Reset::kManual);
        if (RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true) !=
            ERROR_SUCCESS) {
            state.SkipWithError("arming failed");
            break;
        }
        std::string data = std::to_string(++i);
        const char* argv[] = {tool.c_str(), "add",       "HKCU\\Software\\Bench",
                              "/v",         "FromChild", "/t",
                              "REG_DWORD",  "/d",        data.c_str(),
                              "/f",         nullptr};
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("lumexo-reg add failed");
            break;
        }
        Clock::time_point exited = Clock::now();
        if (event.Wait(5000) != WAIT_OBJECT_0) {
            state.SkipWithError("no notification within 5 s");
            break;
        }
        // The event is often set before the child has finished exiting; that counts as 0.
        double elapsed =
            std::max(0.0, std::chrono::duration<double, std::micro>(Clock::now() - exited).count());
        micros.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e6);
    }
    ReportLatencies(state, micros);
}
BENCHMARK(BM_NotifyLatencyAcrossProcesses)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumexo
