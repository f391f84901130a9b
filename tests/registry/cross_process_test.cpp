/*
 * Checks that the registry holds up when several processes and threads use it at once, and that a
 * change made by one process wakes a watcher in another. The tests start helper programs from
 * BinDirectory(), wait for their exit codes and then read the registry from this process to see
 * what arrived. Results are read only after the writers have ended, because a value absent earlier
 * might merely be late. The watcher test also needs its watch armed before the helper starts, as
 * changes made before arming do not count.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"
#include "tests/support/child_process.h"

namespace lumexo::test {
namespace {

using Clock = std::chrono::steady_clock;
using CrossProcessTest = RegistryTest;

// Upper limit for one child to finish, in milliseconds: one minute, meant for hangs and not as a
// measure of speed.
constexpr int kChildTimeoutMs = 60000;

// Every value `writer` wrote, in the shared key and its own, with its data.
void ExpectAllWritten(const std::string& writer, int count) {
    // Each writer stores value "<writer>-<i>" with data i twice: in Software\Load, which all
    // writers share, and in its own subkey of that name. The prefix keeps writers from overwriting
    // each other in the shared key, so a value that is absent there was lost, not replaced.
    ScopedHKey shared;
    ScopedHKey own;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Load", KEY_READ, shared.Receive()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(shared.Get(), U16(writer), KEY_READ, own.Receive()), ERROR_SUCCESS)
        << writer;
    // Counts bad reads instead of asserting on each one, so a broken run gives one line per
    // writer. With a count of 150 there are 300 reads, two for each number.
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        std::u16string name = U16(writer + "-" + std::to_string(i));
        for (HKEY key : {shared.Get(), own.Get()}) {
            DWORD type = 0;
            // Data and type are both compared, so a value with the right bytes but another type
            // counts as missing too.
            if (QueryBytes(key, name, &type) != RegDwordBytes(static_cast<DWORD>(i)) ||
                type != REG_DWORD)
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << writer << " lost writes";
}

TEST_F(CrossProcessTest, SeveralProcessesWritingAndReadingAtOnceLoseNothing) {
    // Four child processes and two threads write 150 values each to the shared key, 900 in all,
    // and as many again to their own keys.
    constexpr int kWriters = 4;
    constexpr int kCount = 150;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<ChildProcess>(
            BinDirectory() + "/registry-test-writer",
            std::vector<std::string>{"writer" + std::to_string(w), std::to_string(kCount)}));
        ASSERT_TRUE(writers.back()->started());
    }
    // Readers and a tool writing at the same time.
    std::vector<std::unique_ptr<ChildProcess>> others;
    // Each round starts one recursive query, which must cope with keys appearing while it walks,
    // and one add that creates Tool0 or Tool1.
    for (int r = 0; r < 2; ++r) {
        others.push_back(std::make_unique<ChildProcess>(
            BinDirectory() + "/lumexo-reg", std::vector<std::string>{"query", "HKCU", "/s"}));
        others.push_back(std::make_unique<ChildProcess>(
            BinDirectory() + "/lumexo-reg",
            std::vector<std::string>{"add", "HKCU\\Software\\Load\\Tool" + std::to_string(r), "/v",
                                     "Mark", "/d", "set"}));
    }
    // And this process's threads.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop changes it while the thread may already be
        // running. An ASSERT in here leaves only the lambda; values not written after that show up
        // as missing in ExpectAllWritten.
        threads.emplace_back([t] {
            ScopedHKey key;
            ASSERT_EQ(
                RegCreateKeyEx(HKEY_CURRENT_USER, U16("Software\\Load\\thread" + std::to_string(t)),
                               0, KEY_ALL_ACCESS, key.Receive()),
                ERROR_SUCCESS);
            ScopedHKey shared;
            ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Load", 0, KEY_ALL_ACCESS,
                                     shared.Receive()),
                      ERROR_SUCCESS);
            for (int i = 0; i < kCount; ++i) {
                std::u16string name = U16("thread" + std::to_string(t) + "-" + std::to_string(i));
                ASSERT_EQ(SetDword(shared.Get(), name, static_cast<DWORD>(i)), ERROR_SUCCESS);
                ASSERT_EQ(SetDword(key.Get(), name, static_cast<DWORD>(i)), ERROR_SUCCESS);
            }
        });
    }
    // Joined before the first check that can leave the test, since destroying a thread that is
    // still joinable ends the whole program.
    for (std::thread& thread : threads)
        thread.join();
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(writers[w]->Wait(kChildTimeoutMs), 0)
            << "writer " << w << ": " << writers[w]->Errors();
    }
    for (auto& other : others)
        EXPECT_EQ(other->Wait(kChildTimeoutMs), 0) << other->Errors();

    for (int w = 0; w < kWriters; ++w)
        ExpectAllWritten("writer" + std::to_string(w), kCount);
    for (int t = 0; t < 2; ++t)
        ExpectAllWritten("thread" + std::to_string(t), kCount);
    ScopedHKey tool;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Load\\Tool1", KEY_READ, tool.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(tool.Get(), u"Mark"), u"set");
}

// Many processes meeting a new registry file at the same moment: switching the file to
// write-ahead logging and creating its schema may answer "busy" without waiting; every process
// must still get its write in.
TEST(NewRegistryFileTest, ManyProcessesMeetingANewFileAllWrite) {
    // The race exists only while the file is new, so each round takes a fresh profile and gives
    // the twelve processes another chance to collide.
    constexpr int kRounds = 5;
    constexpr int kProcesses = 12;
    for (int round = 0; round < kRounds; ++round) {
        TempProfile profile;
        std::vector<std::unique_ptr<ChildProcess>> children;
        for (int p = 0; p < kProcesses; ++p) {
            children.push_back(std::make_unique<ChildProcess>(
                BinDirectory() + "/lumexo-reg",
                std::vector<std::string>{"add", "HKCU\\Software\\Meet" + std::to_string(p), "/v",
                                         "Mark", "/d", "set", "/f"}));
            ASSERT_TRUE(children.back()->started());
        }
        for (int p = 0; p < kProcesses; ++p) {
            EXPECT_EQ(children[p]->Wait(kChildTimeoutMs), 0)
                << "round " << round << ", process " << p << ": " << children[p]->Errors();
        }
        // Exit codes alone would not show a lost write, so each key is also looked up from this
        // process.
        for (int p = 0; p < kProcesses; ++p) {
            ScopedHKey key;
            EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, U16("Software\\Meet" + std::to_string(p)),
                                   KEY_READ, key.Receive()),
                      ERROR_SUCCESS)
                << "round " << round << ", process " << p;
        }
    }
}

// Arms a watch, lets lumexo-reg change the registry in another process and measures from the
// child's exit to the event.
TEST_F(CrossProcessTest, AChangeByAnotherProcessReachesAWatcherQuickly) {
    // The rows build on each other and must stay in this order: the second creates Watched\A\B,
    // and the third deletes the A that it left behind.
    const struct {
        const char* label;
        bool subtree;
        DWORD filter;
        std::vector<std::string> command;
    } kCases[] = {
        {"value set",
         false,
         REG_NOTIFY_CHANGE_LAST_SET,
         {"add", "HKCU\\Software\\Watched", "/v", "V", "/d", "x"}},
        {"key created deep below",
         true,
         REG_NOTIFY_CHANGE_NAME,
         {"add", "HKCU\\Software\\Watched\\A\\B"}},
        {"key deleted",
         false,
         REG_NOTIFY_CHANGE_NAME,
         {"delete", "HKCU\\Software\\Watched\\A", "/f"}},
    };
    ScopedHKey key(Create(u"Software\\Watched"));
    for (const auto& c : kCases) {
        // A watch ends with its first change, so each case arms a new one on the same key with its
        // own event.
        Event event(Event::Reset::kManual);
        ASSERT_EQ(RegNotifyChangeKeyValue(key.Get(), c.subtree, c.filter, &event, true),
                  ERROR_SUCCESS);
        // Keeps its zero value if the wait times out, which the check below reads as no
        // notification. Only the waiter writes it, and it is read after the join, so it needs no
        // lock.
        Clock::time_point notified{};
        std::thread waiter([&] {
            if (event.Wait(10000) == WAIT_OBJECT_0)
                notified = Clock::now();
        });
        ChildProcess child(BinDirectory() + "/lumexo-reg", c.command);
        std::optional<int> code = child.Wait(kChildTimeoutMs);
        // Taken before the join, which can block until the event arrives and would otherwise hide
        // the delay being measured.
        Clock::time_point exited = Clock::now();
        waiter.join();
        // The code is an optional; an empty one is unequal to 0, so a child without an exit code
        // fails here as well.
        ASSERT_EQ(code, 0) << c.label << ": " << child.Errors();
        ASSERT_NE(notified, Clock::time_point{}) << c.label << ": no notification";
        double latencyMs = std::chrono::duration<double, std::milli>(notified - exited).count();
        // The event may even come before the child has finished exiting (negative figure).
        std::printf("%s: notified %.2f ms after the child exited (goal: under 100 ms)\n", c.label,
                    latencyMs);
        // The printed goal of 100 ms is not enforced; the test fails only from 2000 ms, so a busy
        // machine has some room.
        EXPECT_LT(latencyMs, 2000.0) << c.label;
    }
}

}  // namespace
}  // namespace lumexo::test
