// The proxy list model: adding, reviving and removing entries, both sorts with their tie rules,
// the watchers' notifications, and the stored form of the list in the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "options/option_registry.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "proxy/browser_proxy_settings.h"
#include "proxy/proxy_list.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_sort.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

// The value is read and written under this one subkey by StoredValue, WriteKey and ReadKey, so
// what one of them writes the others see. A test that used a different key for one step would
// check nothing.
constexpr std::u16string_view kKey =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";

// Counts the two notifications separately and does nothing else, so a test can tell a list change
// from a change of the browser's proxy. The tests create it as a local while the manager is a
// fixture member that outlives it, so each one detaches it before returning; otherwise the manager
// would keep a pointer to a dead object.
class CountingWatcher final : public ProxyWatcherI {
  public:
    void OnListChanged() override { ++listChanges; }
    void OnCurrentProxyChanged() override { ++currentChanges; }
    int listChanges = 0;
    int currentChanges = 0;
};

// "address speed-or-state" of every live entry, in order, e.g. "a:1 12.5", "b:2 untested".
std::vector<std::string> LiveEntries(const ProxyManagerC& manager) {
    std::vector<std::string> out;
    for (int i = 0; i < manager.Count(); ++i) {
        const ProxyC* entry = manager.At(i);
        if (!entry->IsLive())
            continue;
        std::string text = Utf16ToUtf8(entry->GetAddress()) + " ";
        switch (entry->GetState()) {
            case kMeasured:
                // One decimal, like the stored form. A speed exactly halfway between two decimals
                // goes to the even digit: 3.25 is exact in binary and becomes "3.2", not "3.3".
                text += Utf16ToUtf8(Format(u"%.1lf", entry->GetSpeed()));
                break;
            case kUntested:
                text += "untested";
                break;
            case kQueued:
                text += "queued";
                break;
            case kRunning:
                text += "running";
                break;
            case kFailed:
                text += "failed";
                break;
        }
        out.push_back(text);
    }
    return out;
}

// Unlike LiveEntries this does not filter on IsLive, so removed entries would be listed too. The
// sort tests use it on lists where nothing was removed, which makes it the plain order of the
// list.
std::vector<std::string> Addresses(const ProxyManagerC& manager) {
    std::vector<std::string> out;
    for (int i = 0; i < manager.Count(); ++i)
        out.push_back(Utf16ToUtf8(manager.At(i)->GetAddress()));
    return out;
}

// Builds the multi-string layout of the registry: each string is followed by one NUL, and an empty
// string contributes just its NUL. The list terminator must therefore be passed as a final u"".
// For example {u"a:1", u"1.0", u""} gives "a:1", NUL, "1.0", NUL, NUL.
std::u16string Multi(std::initializer_list<std::u16string_view> strings) {
    std::u16string data;
    for (std::u16string_view s : strings) {
        data += s;
        data += u'\0';
    }
    return data;
}

// The raw bytes of the stored value, as UTF-16 units.
std::optional<std::u16string> StoredValue() {
    return ReadOptionData(kKey, u"ProxyList", RegistryReadSize::kGrowable);
}

// The key is returned as an owning object. In a call such as SaveToRegistry(WriteKey().Get(), ...)
// the temporary lives until the end of the full expression, so the key stays open for the call;
// storing the result of Get() in a variable would leave a closed key.
ScopedHKey WriteKey() {
    return OpenOptionKey(kKey, OptionKeyAccess::kWrite);
}

ScopedHKey ReadKey() {
    return OpenOptionKey(kKey, OptionKeyAccess::kRead);
}

class ProxyListModelTest : public ::testing::Test {
  protected:
    // The order of these members matters. The profile is built first and destroyed last, around
    // the manager and the value, and the manager comes before the value because the value keeps
    // its address.
    TempProfile profile;
    ProxyManagerC manager;
    ProxyValueC value{&manager};
};

TEST_F(ProxyListModelTest, StoredFormsLoadAsPairsUpToTheFirstIncompleteOne) {
    // The walk takes an address and then its speed. It stops at an empty address, so "b:2" after a
    // leading empty string is not reached, and it drops an address with no speed behind it. A
    // missing terminator at the end of the data is tolerated. A speed text that is no number
    // counts like 0, which means untested rather than measured at zero.
    const struct {
        const char* name;
        std::u16string data;
        std::vector<std::string> expected;
    } kCases[] = {
        {"two pairs", Multi({u"a:1", u"12.5", u"b:2", u"0.0", u""}), {"a:1 12.5", "b:2 untested"}},
        {"last address without speed", Multi({u"a:1", u"12.5", u"b:2", u""}), {"a:1 12.5"}},
        {"no terminating empty string", Multi({u"a:1", u"3.25"}), {"a:1 3.2"}},
        {"speed that is no number", Multi({u"a:1", u"fast", u""}), {"a:1 untested"}},
        {"empty address ends the walk", Multi({u"", u"1.0", u"b:2", u"2.0", u""}), {}},
        {"only the terminator", Multi({u""}), {}},
    };
    for (const auto& c : kCases) {
        ProxyManagerC fresh;
        // A load works on the entries already present, marking those it does not name as removed,
        // so each case gets its own manager.
        ProxyValueC(&fresh).LoadStoredForm(c.data);
        EXPECT_EQ(LiveEntries(fresh), c.expected) << c.name;
    }
}

// Covers both directions of the round trip. Speed 0 is written as "0.0" and comes back as
// untested, so the untested state needs no marker of its own in the stored form.
TEST_F(ProxyListModelTest, SavingWritesLiveEntriesOnlyAndLoadingReadsThemBack) {
    // An empty list stores just the terminating empty string.
    ASSERT_TRUE(value.SaveToRegistry(WriteKey().Get(), u"ProxyList"));
    // The count constructor is needed here: a string built from the literal u"\0" would stop at
    // the NUL and be empty, while the stored value is one NUL long.
    EXPECT_EQ(StoredValue(), std::u16string(1, u'\0'));

    manager.AddProxy(u"a:1", 12.5);
    manager.AddProxy(u"gone:3", 4.0)->SetRemoval(kRemoved);
    manager.AddProxy(u"b:2", 0);
    ASSERT_TRUE(value.SaveToRegistry(WriteKey().Get(), u"ProxyList"));
    EXPECT_EQ(StoredValue(), Multi({u"a:1", u"12.5", u"b:2", u"0.0", u""}));

    // A second manager does the loading, so the entries it shows can only have come from the
    // registry.
    ProxyManagerC other;
    ASSERT_TRUE(ProxyValueC(&other).LoadFromRegistry(ReadKey().Get(), u"ProxyList"));
    EXPECT_EQ(LiveEntries(other), (std::vector<std::string>{"a:1 12.5", "b:2 untested"}));
}

// A missing value must be told apart from a stored empty list. The empty list holds just its
// terminator and removes the entries it does not name; with no value at all the load has to return
// false before it marks anything, or a:1 would be lost.
TEST_F(ProxyListModelTest, AMissingValueLoadsNothingAndKeepsTheList) {
    manager.AddProxy(u"a:1", 1.0);
    EXPECT_FALSE(value.LoadFromRegistry(ReadKey().Get(), u"ProxyList"));
    EXPECT_EQ(LiveEntries(manager), std::vector<std::string>{"a:1 1.0"});
}

TEST_F(ProxyListModelTest, AReloadRemovesUnconfirmedEntriesAndRevivesStoredOnes) {
    ProxyC* a = manager.AddProxy(u"a:1", 1.0);
    ProxyC* b = manager.AddProxy(u"b:2", 2.0);
    b->SetRemoval(kRemoved);
    manager.AddProxy(u"c:3", 3.0);
    value.LoadStoredForm(Multi({u"b:2", u"5.0", u"a:1", u"0.0", u""}));
    EXPECT_EQ(LiveEntries(manager), (std::vector<std::string>{"b:2 5.0", "a:1 untested"}));
    EXPECT_EQ(manager.Find(u"c:3")->GetRemoval(), kRemoved);
    // Entries are never dropped: handles stay valid.
    EXPECT_EQ(manager.Count(), 3);
    EXPECT_EQ(manager.FindByHandle(a->Handle()), a);
}

TEST_F(ProxyListModelTest, TheBrowsersProxyCannotBeRemovedAndStaysFirstAfterAReload) {
    manager.AddProxy(u"a:1", 0);
    ProxyC* active = manager.AddProxy(u"127.0.0.1:3128", 0);
    // The setting is made with the address alone and the manager is not told. IsCurrent has to
    // find out by comparing the entry's address with the browser's proxy.
    ASSERT_TRUE(ApplyBrowserProxyDirect(u"127.0.0.1:3128"));
    EXPECT_TRUE(active->IsCurrent());

    active->SetRemoval(kRemoved);
    EXPECT_EQ(active->GetRemoval(), kLive);

    value.LoadStoredForm(Multi({u"a:1", u"1.0", u""}));
    EXPECT_EQ(LiveEntries(manager),
              (std::vector<std::string>{"127.0.0.1:3128 untested", "a:1 1.0"}));
    ASSERT_TRUE(ClearBrowserProxyDirect());
    EXPECT_FALSE(active->IsCurrent());
}

// A reload reads the browser's proxy once for all its entries, but a watcher told of a change
// during the reload may switch the proxy: the entries checked after that see the new one.
TEST_F(ProxyListModelTest, AProxySwitchedByAWatcherDuringAReloadKeepsItsEntry) {
    struct SwitchingWatcher final : ProxyWatcherI {
        void OnListChanged() override {
            // The flag makes the switch happen once. Later notifications of the same reload find
            // it set and leave the setting as it is.
            if (!switched)
                switched = ApplyBrowserProxyDirect(u"a:1");
        }
        void OnCurrentProxyChanged() override {}
        bool switched = false;
    } watcher;
    manager.AddProxy(u"b:2", 0);
    ProxyC* a = manager.AddProxy(u"a:1", 0);
    // An address that is not in the list, so the reading taken at the start of the reload protects
    // neither b:2 nor a:1. Only a fresh reading after the switch can save a:1.
    ASSERT_TRUE(ApplyBrowserProxyDirect(u"elsewhere:8080"));
    manager.AddWatcher(&watcher);

    // b:2 is marked first and tells the watcher, which makes a:1 the browser's proxy.
    value.LoadStoredForm(Multi({u""}));
    manager.RemoveWatcher(&watcher);
    EXPECT_TRUE(watcher.switched);
    EXPECT_EQ(a->GetRemoval(), kLive) << "the browser's proxy was removed by a stale reading";
    EXPECT_EQ(manager.Find(u"b:2")->GetRemoval(), kRemoved);
    ASSERT_TRUE(ClearBrowserProxyDirect());
}

// "address mark state" of every entry, removed ones included, in order.
std::vector<std::string> AllEntries(const ProxyManagerC& manager) {
    std::vector<std::string> out;
    for (int i = 0; i < manager.Count(); ++i) {
        const ProxyC* entry = manager.At(i);
        // The mark and the state are written as their enum numbers. Marks that exist only during a
        // load, such as kUnconfirmed, therefore show up in what a watcher records halfway through.
        out.push_back(Utf16ToUtf8(entry->GetAddress()) + " " + std::to_string(entry->GetRemoval()) +
                      " " + std::to_string(entry->GetState()));
    }
    return out;
}

// A load moves the entries it names to the end in one pass. Its result, and the order a watcher
// sees at each notification, must be those of adding the stored pairs one at a time.
TEST_F(ProxyListModelTest, ALoadOrdersEntriesAsAddingThePairsOneByOneDoes) {
    // One entry of the starting list. AddProxy brings an entry in as live, so the mark is applied
    // in a second step.
    struct Initial {
        std::u16string address;
        double speed;
        RemovalMark mark;
    };
    // In "an address twice" the list a:1, b:2 goes through b:2, a:1, then a:1, b:2, then b:2, a:1:
    // the last mention decides both place and speed. In "new and known mixed" it ends as c:3, a:1,
    // d:4, b:2. In "removed ones revived or left" the order becomes b:2, e:5, a:1, c:3, with b:2
    // and e:5 marked removed. The speeds are whole numbers, so writing them with one decimal loses
    // nothing.
    const struct {
        const char* name;
        std::vector<Initial> initial;
        std::vector<std::pair<std::u16string, double>> stored;
    } kCases[] = {
        {"same order", {{u"a:1", 1, kLive}, {u"b:2", 0, kLive}}, {{u"a:1", 1}, {u"b:2", 2}}},
        {"reversed",
         {{u"a:1", 1, kLive}, {u"b:2", 0, kLive}, {u"c:3", 0, kLive}},
         {{u"c:3", 0}, {u"b:2", 0}, {u"a:1", 1}}},
        {"an address twice",
         {{u"a:1", 1, kLive}, {u"b:2", 0, kLive}},
         {{u"a:1", 1}, {u"b:2", 0}, {u"a:1", 3}}},
        {"new and known mixed",
         {{u"a:1", 1, kLive}, {u"b:2", 0, kLive}},
         {{u"c:3", 0}, {u"a:1", 0}, {u"d:4", 4}, {u"b:2", 2}}},
        {"removed ones revived or left",
         {{u"a:1", 1, kRemoved}, {u"b:2", 0, kLive}, {u"e:5", 0, kRemoved}},
         {{u"a:1", 2}, {u"c:3", 0}}},
        {"into an empty list", {}, {{u"a:1", 0}, {u"b:2", 5}, {u"a:1", 0}}},
    };
    struct OrderWatcher final : ProxyWatcherI {
        // Takes a copy of the whole list at each notification, so two runs that end alike but pass
        // through different orders still compare unequal.
        void OnListChanged() override { seen.push_back(AllEntries(*manager)); }
        void OnCurrentProxyChanged() override {}
        const ProxyManagerC* manager = nullptr;
        std::vector<std::vector<std::string>> seen;
    };
    for (const auto& c : kCases) {
        // Each case runs without and with watchers. Without them both records stay empty and the
        // final order is what gets compared.
        for (const bool watched : {false, true}) {
            const std::string label = std::string(c.name) + (watched ? ", watched" : "");
            ProxyManagerC loaded;
            ProxyManagerC added;
            OrderWatcher loadedWatcher;
            OrderWatcher addedWatcher;
            loadedWatcher.manager = &loaded;
            addedWatcher.manager = &added;
            // Both managers get the same starting list before a watcher is attached, so the
            // notifications of this preparation are not recorded.
            for (ProxyManagerC* manager : {&loaded, &added}) {
                for (const Initial& entry : c.initial)
                    manager->AddProxy(entry.address, entry.speed)->SetRemoval(entry.mark);
            }
            if (watched) {
                loaded.AddWatcher(&loadedWatcher);
                added.AddWatcher(&addedWatcher);
            }

            std::u16string stored;
            for (const auto& [address, speed] : c.stored)
                stored += address + u'\0' + Format(u"%.1lf", speed) + u'\0';
            ProxyValueC(&loaded).LoadStoredForm(stored + u'\0');

            // The same steps with every entry moved as it is added.
            for (int i = 0; i < added.Count(); ++i)
                added.At(i)->SetRemoval(kUnconfirmed);
            for (const auto& [address, speed] : c.stored)
                added.AddProxy(address, speed);
            // What no stored pair confirmed is removed last, in list order. Doing this before the
            // adds would remove entries that are about to be named and add notifications the load
            // does not send.
            for (int i = 0; i < added.Count(); ++i) {
                if (added.At(i)->GetRemoval() == kUnconfirmed)
                    added.At(i)->SetRemoval(kRemoved);
            }

            EXPECT_EQ(AllEntries(loaded), AllEntries(added)) << label;
            EXPECT_EQ(loadedWatcher.seen, addedWatcher.seen) << label;
            loaded.RemoveWatcher(&loadedWatcher);
            added.RemoveWatcher(&addedWatcher);
        }
    }
}

// Clear drops removed entries as well as live ones, so neither address is found afterwards. The
// handle is kept as a number because the entry itself is gone after Clear. Numbering goes on from
// where it was: a handle kept from before the clearing must not suddenly mean a new entry.
TEST_F(ProxyListModelTest, ClearForgetsEveryAddress) {
    const int oldHandle = manager.AddProxy(u"a:1", 1.0)->Handle();
    manager.AddProxy(u"b:2", 0)->SetRemoval(kRemoved);
    manager.Clear();
    EXPECT_EQ(manager.Find(u"a:1"), nullptr);
    EXPECT_EQ(manager.Find(u"b:2"), nullptr);

    ProxyC* again = manager.AddProxy(u"a:1", 0);
    EXPECT_NE(again->Handle(), oldHandle);
    EXPECT_EQ(manager.Find(u"a:1"), again);
    EXPECT_EQ(LiveEntries(manager), std::vector<std::string>{"a:1 untested"});
}

// Identity is the exact text, while the address sort ignores case. Two spellings of one host can
// therefore stand in the list side by side and tie when sorted.
TEST_F(ProxyListModelTest, AddressesAreComparedWithCase) {
    manager.AddProxy(u"gate.lan:80", 0);
    manager.AddProxy(u"Gate.lan:80", 0);
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.Find(u"GATE.LAN:80"), nullptr);
}

TEST_F(ProxyListModelTest, AddingAListedAddressUpdatesItAndMovesItToTheEnd) {
    CountingWatcher watcher;
    ProxyC* a = manager.AddProxy(u"a:1", 9.5);
    manager.AddProxy(u"b:2", 1.0);
    manager.AddWatcher(&watcher);

    // The same object is returned, so pointers and handles to a listed entry survive a repeated
    // add. Speed 0 resets the measured 9.5 to untested.
    EXPECT_EQ(manager.AddProxy(u"a:1", 0), a);
    EXPECT_EQ(LiveEntries(manager), (std::vector<std::string>{"b:2 1.0", "a:1 untested"}));
    EXPECT_EQ(watcher.listChanges, 0) << "re-adding a live entry is no list change";

    // A failed entry keeps its state and gets speed 0.
    a->SetState(kFailed);
    manager.AddProxy(u"a:1", 4.0);
    EXPECT_EQ(a->GetState(), kFailed);
    EXPECT_EQ(a->GetSpeed(), 0);

    // A removed one comes back untested, then takes the speed; that is one change.
    a->SetRemoval(kRemoved);
    // Marking the entry removed was itself a list change. Counting starts over here so that the 1
    // below belongs to AddProxy alone.
    watcher.listChanges = 0;
    manager.AddProxy(u"a:1", 2.5);
    EXPECT_EQ(a->GetRemoval(), kLive);
    EXPECT_EQ(a->GetState(), kMeasured);
    EXPECT_EQ(watcher.listChanges, 1);
    manager.RemoveWatcher(&watcher);
}

// A watcher may change the list while it is told of an add or a revival, even clear it: the add
// goes on only with what is still listed.
TEST_F(ProxyListModelTest, AWatcherThatClearsTheListDuringAnAddLeavesNothingDangling) {
    class ClearingWatcher final : public ProxyWatcherI {
      public:
        explicit ClearingWatcher(ProxyManagerC& manager) : m_manager(manager) {}
        void OnListChanged() override { m_manager.Clear(); }
        void OnCurrentProxyChanged() override {}

      private:
        ProxyManagerC& m_manager;
    };
    // Both entries are prepared before the watcher is attached, as the removal mark would
    // otherwise notify it and clear the list too early.
    manager.AddProxy(u"b:2", 1.0);
    manager.AddProxy(u"a:1", 0)->SetRemoval(kRemoved);
    ClearingWatcher clearing(manager);
    manager.AddWatcher(&clearing);

    // AddProxy notifies in the middle of its work, so the entry may be gone when the watcher
    // returns. Null tells the caller so; code that uses the result directly relies on no watcher
    // clearing the list.
    EXPECT_EQ(manager.AddProxy(u"a:1", 2.5), nullptr) << "revived, then cleared by the watcher";
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.AddProxy(u"c:3", 0), nullptr) << "added, then cleared by the watcher";
    EXPECT_EQ(manager.Count(), 0);
    // Detached before the next add, which would otherwise be cleared like the two before it.
    manager.RemoveWatcher(&clearing);

    ProxyC* again = manager.AddProxy(u"a:1", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LiveEntries(manager), std::vector<std::string>{"a:1 untested"});
}

// The four changes are the add, the first removal and the two sorts. Setting a mark the entry
// already has is not a change, and a detached watcher hears nothing of the later add.
TEST_F(ProxyListModelTest, WatchersHearOfAddsRemovalsAndSorts) {
    CountingWatcher watcher;
    manager.AddWatcher(&watcher);
    ProxyC* a = manager.AddProxy(u"a:1", 0);
    a->SetRemoval(kRemoved);
    a->SetRemoval(kRemoved);  // same mark: nothing
    manager.SortBySpeed();
    manager.SortByAddress();
    EXPECT_EQ(watcher.listChanges, 4);
    manager.RemoveWatcher(&watcher);
    manager.AddProxy(u"b:2", 0);
    EXPECT_EQ(watcher.listChanges, 4);
}

// Handles count up from 1, so 0 can serve as a handle no entry has. Removing an entry does not
// free its number, and reviving h0:1 brings back the old entry with handle 1. Unknown handles give
// null, as do indexes on either side of the list.
TEST_F(ProxyListModelTest, HandlesAreNeverGivenOutTwice) {
    std::vector<int> handles;
    for (int round = 0; round < 3; ++round) {
        ProxyC* entry = manager.AddProxy(Utf8ToUtf16("h" + std::to_string(round) + ":1"), 0);
        handles.push_back(entry->Handle());
        entry->SetRemoval(kRemoved);
    }
    manager.AddProxy(u"h0:1", 0);  // revived: the same entry and handle
    EXPECT_EQ(manager.Find(u"h0:1")->Handle(), handles[0]);
    EXPECT_EQ(handles, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager.FindByHandle(0), nullptr);
    EXPECT_EQ(manager.FindByHandle(99), nullptr);
    EXPECT_EQ(manager.At(-1), nullptr);
    EXPECT_EQ(manager.At(manager.Count()), nullptr);
}

TEST_F(ProxyListModelTest, SortsKeepTheirTieRules) {
    const struct {
        const char* name;
        std::vector<std::pair<std::u16string, double>> entries;
        bool bySpeed;
        std::vector<std::string> expected;
    } kCases[] = {
        {"speed, equal speeds keep their order",
         {{u"P", 0}, {u"Q", 5.0}, {u"R", 5.0}, {u"S", 7.5}},
         true,
         {"S", "Q", "R", "P"}},
        {"speed, unmeasured count as 0 and keep their order",
         {{u"u1", 0}, {u"m", 0.1}, {u"u2", 0}},
         true,
         {"m", "u1", "u2"}},
        {"address, host names first without case, then numbers",
         {{u"10.0.0.2:80", 0}, {u"zeta:1", 0}, {u"10.0.0.10:80", 0}, {u"Alpha:8", 0}},
         false,
         {"Alpha:8", "zeta:1", "10.0.0.2:80", "10.0.0.10:80"}},
        {"address, equal ones end reversed",
         {{u"010.0.0.1:80", 0}, {u"10.0.0.1:80", 0}, {u"b", 0}, {u"B", 0}},
         false,
         {"B", "b", "10.0.0.1:80", "010.0.0.1:80"}},
        {"address, the port decides last",
         {{u"1.2.3.4:8080", 0}, {u"1.2.3.4:80", 0}, {u"1.2.3.4", 0}},
         false,
         {"1.2.3.4", "1.2.3.4:80", "1.2.3.4:8080"}},
    };
    for (const auto& c : kCases) {
        ProxyManagerC fresh;
        for (const auto& [address, speed] : c.entries)
            fresh.AddProxy(address, speed);
        if (c.bySpeed)
            fresh.SortBySpeed();
        else
            fresh.SortByAddress();
        EXPECT_EQ(Addresses(fresh), c.expected) << c.name;
    }
}

// The sorts must leave what the selections that define them leave: for speed, take the lowest
// (the later one on a tie) to the front each time; for address, the greatest (the earlier one on
// a tie). Random lists from small pools, so ties of every kind come up.
TEST_F(ProxyListModelTest, SortsLeaveWhatTheirSelectionsLeave) {
    using Item = std::pair<std::u16string, double>;  // address, GetSpeed
    // Each chosen item is put in front of those chosen before, so the first pick ends up last.
    // Picking the lowest speed thus gives a descending list, and picking the greatest address an
    // ascending one.
    const auto select = [](std::vector<Item> left, auto pick) {
        std::vector<std::string> result;
        while (!left.empty()) {
            const size_t chosen = pick(left);
            result.insert(result.begin(), Utf16ToUtf8(left[chosen].first));
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(chosen));
        }
        return result;
    };
    const auto lowestSpeed = [](const std::vector<Item>& left) {
        size_t lowest = 0;
        for (size_t i = 1; i < left.size(); ++i) {
            // The <= takes the later of two equal speeds. A comparison with a NaN is false, so a
            // NaN at the front is picked at once, and one further back is passed over until it
            // gets to the front. An ordinary std::sort by speed has no defined result for such
            // values.
            if (left[i].second <= left[lowest].second)
                lowest = i;
        }
        return lowest;
    };
    const auto greatestAddress = [](const std::vector<Item>& left) {
        size_t greatest = 0;
        for (size_t i = 1; i < left.size(); ++i) {
            // The strict > keeps the earlier of two equal addresses. It is placed first and the
            // later one in front of it, which is why equal addresses end reversed.
            if (CompareProxyAddresses(left[i].first, left[greatest].first) > 0)
                greatest = i;
        }
        return greatest;
    };

    const std::u16string kHosts[] = {u"a.lan", u"A.lan", u"b.lan", u"zeta", u"Zeta", u"1.2.3"};
    const std::u16string kDotted[] = {u"10.0.0.1", u"010.0.0.1", u"10.0.0.2", u"9.255.0.1"};
    const std::u16string kPorts[] = {u"80", u"080", u"8080"};
    const double kSpeeds[] = {0,    0,    1.5,   1.5,
                              7.25, -0.0, 1e300, std::numeric_limits<double>::infinity()};
    // A fixed seed, with plain remainders instead of library distributions, gives the same lists
    // on each run, so a failing round can be repeated from its label.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // Every eighth list holds a speed that is not a number.
        const bool withNan = round % 8 == 7;
        ProxyManagerC fresh;
        std::vector<Item> items;
        const int size = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < size; ++i) {
            const std::u16string& host = random() % 2 ? kHosts[random() % std::size(kHosts)]
                                                      : kDotted[random() % std::size(kDotted)];
            const std::u16string address = host + u":" + kPorts[random() % std::size(kPorts)];
            // Adding a listed address would update the entry and move it to the end, and items
            // would no longer mirror the list.
            if (fresh.Find(address))
                continue;
            double speed = kSpeeds[random() % std::size(kSpeeds)];
            if (withNan && random() % 3 == 0)
                speed = std::numeric_limits<double>::quiet_NaN();
            ProxyC* entry = fresh.AddProxy(address, speed);
            if (random() % 5 == 0)
                entry->SetState(kFailed);
            // The speed is read back from the entry, because it need not be the one passed in: a
            // failed entry, for one, can report 0.
            items.emplace_back(address, entry->GetSpeed());
        }
        const std::string label = "round " + std::to_string(round);

        fresh.SortBySpeed();
        EXPECT_EQ(Addresses(fresh), select(items, lowestSpeed)) << label << ", by speed";

        // The order is taken again after the speed sort, since ties in the address sort depend on
        // the order it starts from.
        std::vector<Item> sorted;
        for (int i = 0; i < fresh.Count(); ++i)
            sorted.emplace_back(fresh.At(i)->GetAddress(), fresh.At(i)->GetSpeed());
        fresh.SortByAddress();
        EXPECT_EQ(Addresses(fresh), select(sorted, greatestAddress)) << label << ", by address";
    }
}

TEST(ProxySortTest, DottedAddresses) {
    // The form is digits with three dots and then one colon, nothing else. A port is required, and
    // a further dot or colon after it disqualifies the address. The parts may be empty, so "...:"
    // passes: this decides how an address is sorted, not whether it can be used.
    const struct {
        std::u16string_view address;
        bool dotted;
    } kCases[] = {
        {u"10.0.0.1:80", true},
        {u"10.0.0.1", false},
        {u"10.0.0:80", false},
        {u"1.2.3.4:5.6", false},
        {u"1.2.3.4:80:1", false},
        {u"a.b.c.d:1", false},
        {u"", false},
        {u"...:", true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsDottedAddress(c.address), c.dotted) << Utf16ToUtf8(c.address);
}

}  // namespace
}  // namespace lumexo::test
