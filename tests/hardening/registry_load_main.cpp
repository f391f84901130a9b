// Load and kills on the registry, from several processes at once.
//
//   registry-load run [--workers W] [--ops N] [--kill-rounds K] [--seed S]
//       W workers (default 8) doing N mixed operations each (default 10000) while a watcher
//       counts changes, then K rounds (default 20) in which W workers start again and each is
//       killed with SIGKILL at its own random moment. After every phase the database must pass
//       SQLite's integrity check, hold no value or key without its parent, and hold exactly each
//       worker's acknowledged writes (registry_load_journal.h). Prints the figures; exit code 0
//       when everything held, 1 otherwise. Uses $LUMEXO_HOME when set, else a fresh folder.
//   registry-load worker NAME OPS SEED      one worker; its journal on standard output
//   registry-load watch STOPFILE            counts changes below the test key until STOPFILE
//                                           exists, then prints "changes N"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/process_environment.h"
#include "platform/base/sync_event.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/sqlite/sqlite_database.h"
#include "tests/hardening/registry_load_journal.h"
#include "tests/support/child_process.h"

using namespace lumexo;
using namespace lumexo::test;

namespace {

constexpr char16_t kTestKey[] = u"Software\\LoadTest";
constexpr int kKeysPerWorker = 8;
constexpr int kValuesPerKey = 12;

std::u16string WorkerPath(const std::string& name) {
    return std::u16string(kTestKey) + u"\\" + U16(name);
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The values below a worker's key, as the journal check compares them. Empty when the worker
// key does not exist yet.
bool ReadSnapshot(const std::string& name, LoadSnapshot* snapshot, std::string* error) {
    snapshot->clear();
    ScopedHKey worker;
    LSTATUS status = RegOpenKeyEx(HKEY_CURRENT_USER, WorkerPath(name), KEY_READ, worker.Receive());
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS) {
        *error = "cannot open the key of " + name + ": " + std::to_string(status);
        return false;
    }
    for (DWORD k = 0;; ++k) {
        std::u16string keyName;
        status = RegEnumKeyEx(worker.Get(), k, &keyName);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ScopedHKey key;
        if (status != ERROR_SUCCESS || (status = RegOpenKeyEx(worker.Get(), keyName, KEY_READ,
                                                              key.Receive())) != ERROR_SUCCESS) {
            *error = "cannot read the keys of " + name + ": " + std::to_string(status);
            return false;
        }
        for (DWORD v = 0;; ++v) {
            std::u16string valueName;
            std::vector<std::uint8_t> data(256);
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = 0;
            status = RegEnumValue(key.Get(), v, &valueName, &type, data.data(), &size);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            if (status != ERROR_SUCCESS) {
                *error = "cannot read the values of " + name + ": " + std::to_string(status);
                return false;
            }
            data.resize(size);
            (*snapshot)[Utf16ToUtf8(keyName) + "\\" + Utf16ToUtf8(valueName)] = Hex(data);
        }
    }
    return true;
}

// ---- worker ----------------------------------------------------------------------------------

void Emit(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t written = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (written <= 0)
            std::_Exit(3);
        done += static_cast<std::size_t>(written);
    }
}

LSTATUS ApplyToRegistry(const std::string& name, const std::vector<LoadChange>& changes) {
    for (const LoadChange& change : changes) {
        std::u16string keyPath = WorkerPath(name) + u"\\" + U16(change.key);
        LSTATUS status;
        if (change.kind == 'T') {
            status = RegDeleteTree(HKEY_CURRENT_USER, keyPath);
        } else {
            ScopedHKey key;
            status =
                change.kind == 'S'
                    ? RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, key.Receive())
                    : RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, KEY_SET_VALUE, key.Receive());
            if (status == ERROR_SUCCESS && change.kind == 'S') {
                std::vector<std::uint8_t> data;
                for (std::size_t i = 0; i + 1 < change.data.size(); i += 2)
                    data.push_back(static_cast<std::uint8_t>(
                        std::stoi(change.data.substr(i, 2), nullptr, 16)));
                status = RegSetValueEx(key.Get(), U16(change.value), REG_BINARY, data.data(),
                                       static_cast<DWORD>(data.size()));
            } else if (status == ERROR_SUCCESS) {
                status = RegDeleteValue(key.Get(), U16(change.value));
            }
        }
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

int Worker(const std::string& name, long ops, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    LoadSnapshot mine;
    std::string error;
    if (!ReadSnapshot(name, &mine, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int faults = 0;
    auto fault = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
        ++faults;
    };
    auto keyName = [&] { return "k" + std::to_string(pick(kKeysPerWorker)); };
    auto valueName = [&] { return "v" + std::to_string(pick(kValuesPerKey)); };
    for (long op = 0; op < ops && faults == 0; ++op) {
        const std::string text = name + "-" + std::to_string(op);
        auto hexOf = [](const std::string& bytes) {
            return Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        const std::string data = hexOf(text);
        int roll = pick(100);
        std::vector<LoadChange> changes;
        if (roll < 35) {
            changes.push_back({'S', keyName(), valueName(), data});
        } else if (roll < 45) {
            changes.push_back({'D', keyName(), valueName(), {}});
        } else if (roll < 48) {
            changes.push_back({'T', keyName(), {}, {}});
        } else if (roll < 56) {
            for (int i = 0; i < 3; ++i)
                changes.push_back(
                    {'S', keyName(), valueName(), hexOf(text + "." + std::to_string(i))});
        } else if (roll < 66) {
            ScopedHKey shared;
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            LSTATUS status =
                RegCreateKeyEx(HKEY_CURRENT_USER, std::u16string(kTestKey) + u"\\Shared", 0,
                               KEY_ALL_ACCESS, shared.Receive());
            if (status == ERROR_SUCCESS)
                status = RegSetValueEx(shared.Get(), U16("s" + std::to_string(pick(32))),
                                       REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
            if (status != ERROR_SUCCESS)
                fault("a write to the shared key failed with " + std::to_string(status));
            continue;
        } else {
            // Reads: only this worker writes its subtree, so the registry holds what it knows.
            LoadSnapshot stored;
            if (!ReadSnapshot(name, &stored, &error))
                fault(error);
            else if (stored != mine)
                fault("the registry does not hold what this worker wrote");
            continue;
        }
        const long sequence = op;
        Emit(BeginLine(sequence, changes));
        LSTATUS status;
        if (changes.size() > 1) {
            RegistryTransaction transaction;
            status = transaction.status();
            if (status == ERROR_SUCCESS)
                status = ApplyToRegistry(name, changes);
            if (status == ERROR_SUCCESS)
                status = transaction.Commit();
        } else {
            status = ApplyToRegistry(name, changes);
        }
        if (status == ERROR_SUCCESS) {
            Emit("A " + std::to_string(sequence) + "\n");
            ApplyChanges(changes, &mine);
        } else {
            Emit("F " + std::to_string(sequence) + " " + std::to_string(status) + "\n");
            // Deleting what does not exist is refused; anything else is a fault.
            if (status != ERROR_FILE_NOT_FOUND)
                fault("write " + std::to_string(sequence) + " failed with " +
                      std::to_string(status) + " " + RegistryDiagnostic());
        }
    }
    return faults == 0 ? 0 : 1;
}

// ---- watcher ---------------------------------------------------------------------------------

int Watch(const std::string& stopFile) {
    ScopedHKey key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ | KEY_NOTIFY, key.Receive()) !=
        ERROR_SUCCESS)
        return 1;
    long changes = 0;
    Event event;
    std::printf("ready\n");
    std::fflush(stdout);
    while (!std::filesystem::exists(stopFile)) {
        if (RegNotifyChangeKeyValue(key.Get(), true,
                                    REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, &event,
                                    true) != ERROR_SUCCESS)
            return 1;
        while (event.Wait(100) != WAIT_OBJECT_0) {
            if (std::filesystem::exists(stopFile))
                break;
        }
        if (event.IsSignalled() || !std::filesystem::exists(stopFile))
            ++changes;
    }
    std::printf("changes %ld\n", changes);
    return 0;
}

// ---- run -------------------------------------------------------------------------------------

// SQLite's own integrity check, and the registry's: every value and every key but the roots
// belongs to a key that exists.
bool CheckDatabase(const std::string& path, std::string* problem) {
    sql::OpenError error;
    auto db = sql::Database::Open(
        path, {.mode = sql::OpenMode::kReadOnly, .journal = sql::JournalMode::kUnchanged}, &error);
    if (!db) {
        *problem = "cannot open " + path + ": " + error.message;
        return false;
    }
    const char* kChecks[][2] = {
        {"PRAGMA integrity_check", "ok"},
        {"SELECT count(*) FROM vals WHERE key NOT IN (SELECT id FROM keys)", "0"},
        {"SELECT count(*) FROM keys WHERE parent IS NOT NULL AND parent NOT IN (SELECT id FROM "
         "keys)",
         "0"},
    };
    bool ok = true;
    for (const auto& check : kChecks) {
        std::string answer = "(no answer)";
        sql::Statement statement = db->PrepareOnce(check[0]);
        if (!statement)
            answer = "(not prepared: " + db->LastError() + ")";
        else if (int rc = statement.Step(); rc == SQLITE_ROW)
            answer = statement.ColumnText(0);
        else if (rc != SQLITE_DONE)
            answer = "(" + db->LastError() + ")";
        if (answer != check[1]) {
            *problem += std::string(check[0]) + " answered " + answer + "; ";
            ok = false;
        }
    }
    return ok;
}

struct RunOptions {
    int workers = 8;
    long ops = 10000;
    int killRounds = 20;
    unsigned seed = 1;
};

std::string WorkerName(int index) {
    return "w" + std::to_string(index);
}

int Run(const RunOptions& options) {
    std::string home;
    // A folder made here is removed again at the end.
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } made;
    if (const char* set = std::getenv(kEnvHome); set && *set) {
        home = set;
    } else {
        char pattern[] = "/tmp/lumexo-registry-load-XXXXXX";
        if (!::mkdtemp(pattern))
            return 1;
        home = pattern;
        made.path = home;
        ::setenv(kEnvHome, home.c_str(), 1);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::map<std::string, std::string> environment{{kEnvHome, home}};
    const std::string database = home + "/registry.db";
    std::mt19937 random(options.seed);
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    };
    auto verifyAll = [&](const std::vector<LoadSnapshot>& initial,
                         const std::vector<std::unique_ptr<ChildProcess>>& children,
                         long* acknowledged, int* inFlight, int* inFlightApplied) {
        std::string problem;
        if (!CheckDatabase(database, &problem))
            fail("database check: " + problem);
        for (int w = 0; w < options.workers; ++w) {
            LoadSnapshot actual;
            std::string error;
            if (!ReadSnapshot(WorkerName(w), &actual, &error)) {
                fail(error);
                continue;
            }
            JournalVerdict verdict = VerifyJournal(initial[w], children[w]->Output(), actual);
            if (!verdict.ok)
                fail(WorkerName(w) + ": " + verdict.problem);
            *acknowledged += verdict.acknowledged;
            *inFlight += verdict.inFlight;
            *inFlightApplied += verdict.inFlightApplied;
        }
    };
    auto snapshots = [&] {
        std::vector<LoadSnapshot> all(options.workers);
        for (int w = 0; w < options.workers; ++w) {
            std::string error;
            if (!ReadSnapshot(WorkerName(w), &all[w], &error))
                fail(error);
        }
        return all;
    };

    // Load: every worker to its end, a watcher counting.
    const std::string stopFile = home + "/stop-watcher";
    std::filesystem::remove(stopFile);
    ChildProcess watcher(self, {"watch", stopFile}, environment);
    for (int i = 0; i < 200 && watcher.Output().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<LoadSnapshot> initial = snapshots();
    auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < options.workers; ++w)
        children.push_back(std::make_unique<ChildProcess>(
            self,
            std::vector<std::string>{"worker", WorkerName(w), std::to_string(options.ops),
                                     std::to_string(random())},
            environment));
    for (int w = 0; w < options.workers; ++w) {
        std::optional<int> code = children[w]->Wait(30 * 60 * 1000);
        if (code != 0)
            fail(WorkerName(w) + " ended with " + (code ? std::to_string(*code) : "a signal") +
                 ": " + children[w]->Errors());
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    {
        std::FILE* stop = std::fopen(stopFile.c_str(), "w");
        if (stop)
            std::fclose(stop);
    }
    std::optional<int> watcherCode = watcher.Wait(10000);
    long notifications = -1;
    if (watcherCode != 0 ||
        std::sscanf(watcher.Output().c_str(), "ready\nchanges %ld", &notifications) != 1)
        fail("the watcher ended badly: " + watcher.Errors());
    else if (notifications < 1)
        fail("the watcher saw no change");
    long acknowledged = 0;
    int inFlight = 0;
    int applied = 0;
    verifyAll(initial, children, &acknowledged, &inFlight, &applied);
    const long total = static_cast<long>(options.workers) * options.ops;
    std::printf(
        "load: %d workers x %ld operations = %ld in %.1f s (%.0f operations/s), "
        "%ld acknowledged writes, watcher notifications %ld\n",
        options.workers, options.ops, total, seconds, total / seconds, acknowledged, notifications);

    // Kills: every worker of a round dies by SIGKILL at its own moment.
    long killedAcknowledged = 0;
    int killed = 0;
    int killedInFlight = 0;
    int killedApplied = 0;
    for (int round = 0; round < options.killRounds; ++round) {
        initial = snapshots();
        children.clear();
        for (int w = 0; w < options.workers; ++w)
            children.push_back(std::make_unique<ChildProcess>(
                self,
                std::vector<std::string>{"worker", WorkerName(w), "1000000",
                                         std::to_string(random())},
                environment));
        std::vector<std::pair<int, int>> moments;  // (milliseconds from start, worker)
        for (int w = 0; w < options.workers; ++w)
            moments.emplace_back(20 + static_cast<int>(random() % 400), w);
        std::sort(moments.begin(), moments.end());
        auto roundStart = std::chrono::steady_clock::now();
        for (auto [at, w] : moments) {
            std::this_thread::sleep_until(roundStart + std::chrono::milliseconds(at));
            children[w]->Kill(SIGKILL);
        }
        for (int w = 0; w < options.workers; ++w) {
            std::optional<int> code = children[w]->Wait(60000);
            if (code) {
                // It ended by itself before its moment: only a fault ends it that early.
                fail(WorkerName(w) + " ended with " + std::to_string(*code) +
                     " before its kill: " + children[w]->Errors());
            } else {
                ++killed;
            }
        }
        verifyAll(initial, children, &killedAcknowledged, &killedInFlight, &killedApplied);
    }
    std::printf(
        "kills: %d rounds, %d workers killed, %ld acknowledged writes before the kills, "
        "%d writes in flight at a kill (%d of them committed, %d not), %d failures\n",
        options.killRounds, killed, killedAcknowledged, killedInFlight, killedApplied,
        killedInFlight - killedApplied, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "worker")
        return Worker(args[1], std::stol(args[2]), static_cast<unsigned>(std::stoul(args[3])));
    if (args.size() == 2 && args[0] == "watch")
        return Watch(args[1]);
    if (!args.empty() && args[0] == "run") {
        RunOptions options;
        for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == "--workers")
                options.workers = std::stoi(args[i + 1]);
            else if (args[i] == "--ops")
                options.ops = std::stol(args[i + 1]);
            else if (args[i] == "--kill-rounds")
                options.killRounds = std::stoi(args[i + 1]);
            else if (args[i] == "--seed")
                options.seed = static_cast<unsigned>(std::stoul(args[i + 1]));
            else
                return 2;
        }
        return Run(options);
    }
    std::fprintf(stderr,
                 "usage: registry-load run [--workers W] [--ops N] [--kill-rounds K] [--seed S]\n");
    return 2;
}
