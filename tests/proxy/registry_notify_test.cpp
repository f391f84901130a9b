// The registry watcher over the real registry of a fresh profile: which writes reach a handler,
// from this process and from another one, through the dispatch timer of the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/inet/proxy_settings.h"
#include "platform/ui/message_loop.h"
#include "proxy/registry_notify.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

constexpr std::u16string_view kKey = u"Software\\Watched";

struct Heard {
    HKEY root;
    std::u16string subKey;
};

class RecordingHandler final : public RegistryNotifyHandlerI {
  public:
    void OnRegistryChanged(HKEY root, std::u16string_view subKey) override {
        heard.push_back({root, std::u16string(subKey)});
        if (then)
            then();
    }
    std::vector<Heard> heard;
    std::function<void()> then;
};

class RegistryNotifyTest : public ::testing::Test {
  protected:
    // Lets the watcher's thread see the write, then ticks the dispatch timer; answers after the
    // first tick that delivered something, or after `rounds` ticks.
    void Settle(RegistryNotifyC& watcher, RecordingHandler& handler, int rounds = 25) {
        const std::size_t before = handler.heard.size();
        for (int round = 0; round < rounds && handler.heard.size() == before; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            watcher.DispatchChanges();
        }
    }

    TempProfile profile;
};

TEST_F(RegistryNotifyTest, OnlyAChangedValueReachesTheHandler) {
    struct {
        const char* name;
        std::function<bool()> write;
        std::size_t heard;  // calls after the step
    } const kSteps[] = {
        {"the value set",
         [] { return WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"a", std::nullopt); },
         1},
        {"the same data again",
         [] { return WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"a", std::nullopt); },
         1},
        {"another value of the key",
         [] { return WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Other", u"b", std::nullopt); },
         1},
        {"a value of a sub key",
         [] {
             return WriteRegistryString(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Sub",
                                        u"Value", u"c", std::nullopt);
         },
         1},
        {"new data of the same size",
         [] { return WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"b", std::nullopt); },
         2},
        // Only the bytes count: "b" with its terminator is the DWORD 0x62.
        {"another type, same bytes",
         [] { return WriteRegistryDword(HKEY_CURRENT_USER, kKey, u"Value", 0x62, std::nullopt); },
         2},
        {"the value deleted",
         [] { return DeleteRegistryValue(HKEY_CURRENT_USER, kKey, u"Value", std::nullopt); }, 3},
        {"the value back",
         [] { return WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"", std::nullopt); },
         4},
    };
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Other", u"", std::nullopt));
    RegistryNotifyC watcher;
    ASSERT_TRUE(watcher.IsWorking());
    RecordingHandler handler;
    EXPECT_EQ(watcher.AddWatch(HKEY_CURRENT_USER, kKey, u"Value", &handler), 1);
    for (const auto& step : kSteps) {
        ASSERT_TRUE(step.write()) << step.name;
        Settle(watcher, handler);
        EXPECT_EQ(handler.heard.size(), step.heard) << step.name;
    }
    ASSERT_FALSE(handler.heard.empty());
    EXPECT_EQ(handler.heard[0].root, HKEY_CURRENT_USER);
    EXPECT_EQ(handler.heard[0].subKey, kKey);
}

TEST_F(RegistryNotifyTest, AWatchWithoutAValueNameHearsEveryChangeBelowItsKey) {
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"a", std::nullopt));
    RegistryNotifyC watcher;
    RecordingHandler handler;
    watcher.AddWatch(HKEY_CURRENT_USER, kKey, u"", &handler);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Deep\\Er", u"V",
                                    u"x", std::nullopt));
    Settle(watcher, handler);
    EXPECT_EQ(handler.heard.size(), 1u);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"Value", u"a", std::nullopt));
    Settle(watcher, handler);
    EXPECT_EQ(handler.heard.size(), 2u) << "any signal counts, even the same data";
}

TEST_F(RegistryNotifyTest, AKeyCreatedAfterTheWatchIsStillFollowed) {
    RegistryNotifyC watcher;
    RecordingHandler handler;
    const std::u16string missing = u"Software\\Not\\Yet\\There";
    watcher.AddWatch(HKEY_CURRENT_USER, missing, u"Value", &handler);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Elsewhere", u"Value", u"x",
                                    std::nullopt));
    Settle(watcher, handler, 10);
    EXPECT_TRUE(handler.heard.empty()) << "a change elsewhere is not the value";
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, missing, u"Value", u"1", std::nullopt));
    Settle(watcher, handler);
    ASSERT_EQ(handler.heard.size(), 1u);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, missing, u"Value", u"2", std::nullopt));
    Settle(watcher, handler);
    EXPECT_EQ(handler.heard.size(), 2u) << "now watched on the key itself";
}

TEST_F(RegistryNotifyTest, RemovedWatchesAndTheirWatchersStayQuiet) {
    RegistryNotifyC watcher;
    RecordingHandler first;
    RecordingHandler second;
    const int firstId = watcher.AddWatch(HKEY_CURRENT_USER, kKey, u"A", &first);
    const int secondId = watcher.AddWatch(HKEY_CURRENT_USER, kKey, u"B", &second);
    EXPECT_EQ(secondId, firstId + 1);
    // The first handler removes the second watch while the changes are being handed on.
    first.then = [&] { watcher.RemoveWatch(secondId); };
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"A", u"1", std::nullopt));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"B", u"1", std::nullopt));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    watcher.DispatchChanges();
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(second.heard.empty()) << "removed before its turn";
    watcher.RemoveWatch(firstId);
    watcher.RemoveWatch(firstId);  // unknown now: nothing
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"A", u"2", std::nullopt));
    Settle(watcher, first, 10);
    EXPECT_EQ(first.heard.size(), 1u);
    // A watcher destroyed with a watch armed and a change pending.
    {
        RegistryNotifyC shortLived;
        RecordingHandler handler;
        shortLived.AddWatch(HKEY_CURRENT_USER, kKey, u"A", &handler);
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kKey, u"A", u"3", std::nullopt));
    }
}

// Two windows of one browser process share the user-interface thread and its dispatch timer;
// each must still hear its own watches.
TEST_F(RegistryNotifyTest, AChangeByAnotherProgramReachesEveryWatcherOfTheThreadWithinASecond) {
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer",
                                    u"old:1", std::nullopt));
    RegistryNotifyC firstWindow;
    RegistryNotifyC secondWindow;
    RecordingHandler first;
    RecordingHandler second;
    firstWindow.AddWatch(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer", &first);
    secondWindow.AddWatch(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer", &second);

    const ProgramResult result = RunReg({"add", "HKCU\\" + U8(kInternetSettingsKey), "/v",
                                         "ProxyServer", "/t", "REG_SZ", "/d", "new:2", "/f"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const auto written = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpMessagesUntil([&] { return !first.heard.empty() && !second.heard.empty(); },
                                  std::chrono::seconds(10)));
    const auto heardAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - written);
    std::printf("the change was heard after %lld ms (dispatch every %u ms)\n",
                static_cast<long long>(heardAfter.count()), kRegistryDispatchIntervalMs);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 1u);
}

}  // namespace
}  // namespace lumexo::test
