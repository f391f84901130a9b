/*
 * Checks change notifications: which changes fire a watch, that it fires once, and that closing,
 * deleting or resetting ends it. A test arms a watch with an event, makes a change and then waits
 * on the event, and arming must come first because earlier changes are not reported. Watches that
 * should fire get a long limit but normally return early, while those that should stay quiet cost
 * their full waiting time. The synchronous form has no event and blocks the calling thread
 * instead, so it is tested with a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

// Generous bounds: the watcher reacts within a few milliseconds, but machines are shared.
constexpr DWORD kFiresWithinMs = 2000;
// How long a watch that must stay quiet is observed. Far above the watcher's polling period,
// so a wrong notification would show.
constexpr DWORD kQuietForMs = 250;

using NotifyTest = RegistryTest;

// The changes a table row can ask for. Perform() applies them relative to a base key that must
// already have the subkey Child and the value Existing.
enum class Action {
    kSetValue,
    kDeleteValue,
    kSetValueInChild,
    kCreateChild,
    kCreateGrandchild,
    kDeleteChild,
    kSetValueInSibling,
};

void Perform(Action action, const std::u16string& base) {
    HKEY key = kNullHKey;
    // Creates the key or opens it if it exists, so one helper serves both the value changes and
    // the new keys. An ASSERT in here leaves only the lambda, not Perform().
    auto open = [&](std::u16string_view path) {
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    };
    switch (action) {
        case Action::kSetValue:
            open(base);
            EXPECT_EQ(SetDword(key, u"V", 2), ERROR_SUCCESS);
            break;
        case Action::kDeleteValue:
            open(base);
            EXPECT_EQ(RegDeleteValue(key, u"Existing"), ERROR_SUCCESS);
            break;
        case Action::kSetValueInChild:
            open(base + u"\\Child");
            EXPECT_EQ(SetDword(key, u"V", 2), ERROR_SUCCESS);
            break;
        case Action::kCreateChild:
            open(base + u"\\NewChild");
            break;
        case Action::kCreateGrandchild:
            open(base + u"\\Child\\NewGrandchild");
            break;
        case Action::kDeleteChild:
            EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, base + u"\\Child"), ERROR_SUCCESS);
            break;
        case Action::kSetValueInSibling:
            // No backslash before the suffix: for base Software\Watch11 this is
            // Software\Watch11Sibling, a neighbour and not a child. It must not be taken for part
            // of the watched subtree.
            open(base + u"Sibling");
            EXPECT_EQ(SetDword(key, u"V", 2), ERROR_SUCCESS);
            break;
    }
    // Deleting the child goes by path and opens nothing, so there may be no handle to close.
    if (key != kNullHKey)
        RegCloseKey(key);
}

TEST_F(NotifyTest, FiresForTheChangesItsFilterAndScopeSelect) {
    constexpr DWORD kName = REG_NOTIFY_CHANGE_NAME;
    constexpr DWORD kLastSet = REG_NOTIFY_CHANGE_LAST_SET;
    const struct {
        const char* label;
        bool subtree;
        DWORD filter;
        Action action;
        bool fires;
    } kCases[] = {
        {"value set on the key", false, kLastSet, Action::kSetValue, true},
        {"value deleted on the key", false, kLastSet, Action::kDeleteValue, true},
        {"value set in a child, key only", false, kLastSet, Action::kSetValueInChild, false},
        {"value set in a child, subtree", true, kLastSet, Action::kSetValueInChild, true},
        {"child created", false, kName, Action::kCreateChild, true},
        {"child created, values only", false, kLastSet, Action::kCreateChild, false},
        {"value set, names only", false, kName, Action::kSetValue, false},
        {"grandchild created, key only", false, kName, Action::kCreateGrandchild, false},
        {"grandchild created, subtree", true, kName, Action::kCreateGrandchild, true},
        {"child deleted", false, kName, Action::kDeleteChild, true},
        {"sibling with the same prefix", true, kName | kLastSet, Action::kSetValueInSibling, false},
        {"attributes only never fire for data", true, REG_NOTIFY_CHANGE_ATTRIBUTES,
         Action::kSetValue, false},
    };
    int index = 0;
    for (const auto& c : kCases) {
        // Each row gets a key of its own, from Watch1 up, so changes and leftovers from one row
        // cannot reach the next.
        const std::u16string base = U16("Software\\Watch" + std::to_string(++index));
        {
            // Creates the base key as well, as its parent. Both handles are closed and the setup
            // writes are done before the watch is armed.
            ScopedHKey child(Create(base + u"\\Child"));
            ScopedHKey key(Create(base));
            ASSERT_EQ(SetDword(key.Get(), u"Existing", 1), ERROR_SUCCESS);
        }
        ScopedHKey watched;
        // Asks for KEY_NOTIFY alone, which shows that watching needs no right to read or write.
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, base, KEY_NOTIFY, watched.Receive()),
                  ERROR_SUCCESS);
        // Manual reset keeps the signal after a successful wait, so the last check of the loop
        // also holds for rows that fired. Only in the quiet rows is it the closing of the handle
        // that sets the event.
        Event event(Event::Reset::kManual);
        ASSERT_EQ(RegNotifyChangeKeyValue(watched.Get(), c.subtree, c.filter, &event, true),
                  ERROR_SUCCESS)
            << c.label;
        Perform(c.action, base);
        // The six quiet rows each wait their full 250 ms, about 1.5 seconds together; the others
        // return as soon as the event is set.
        if (c.fires)
            EXPECT_EQ(event.Wait(kFiresWithinMs), WAIT_OBJECT_0) << c.label << ": should fire";
        else
            EXPECT_EQ(event.Wait(kQuietForMs), WAIT_TIMEOUT) << c.label << ": should stay quiet";
        watched.Reset();
        EXPECT_TRUE(event.IsSignalled()) << c.label << ": closing the handle ends the watch";
    }
}

TEST_F(NotifyTest, AWatchFiresOnceAndCanBeArmedAgain) {
    ScopedHKey key(Create(u"Software\\Once"));
    // With auto reset a successful wait takes the signal away, so each later wait can only be
    // satisfied by a new notification.
    Event event(Event::Reset::kAuto);
    ASSERT_EQ(RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"V", 1), ERROR_SUCCESS);
    ASSERT_EQ(event.Wait(kFiresWithinMs), WAIT_OBJECT_0);
    ASSERT_EQ(SetDword(key.Get(), u"V", 2), ERROR_SUCCESS);
    EXPECT_EQ(event.Wait(kQuietForMs), WAIT_TIMEOUT) << "the watch ended with its first change";

    // The write of 2 happened while no watch was armed. Arming now must not report it late, which
    // the next wait checks.
    ASSERT_EQ(RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true),
              ERROR_SUCCESS);
    EXPECT_EQ(event.Wait(kQuietForMs), WAIT_TIMEOUT) << "changes before arming do not count";
    ASSERT_EQ(SetDword(key.Get(), u"V", 3), ERROR_SUCCESS);
    EXPECT_EQ(event.Wait(kFiresWithinMs), WAIT_OBJECT_0);
}

// Two watches see one deletion. The key's own watch asks only for value changes and still fires,
// because the key is gone; the root's watch needs the subtree flag, since the deleted key lies two
// levels below it.
TEST_F(NotifyTest, DeletingTheWatchedKeyFiresAndRootsCanBeWatched) {
    ScopedHKey key(Create(u"Software\\Vanishing"));
    Event keyEvent(Event::Reset::kManual);
    Event rootEvent(Event::Reset::kManual);
    ASSERT_EQ(
        RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &keyEvent, true),
        ERROR_SUCCESS);
    ASSERT_EQ(
        RegNotifyChangeKeyValue(HKEY_CURRENT_USER, true, REG_NOTIFY_CHANGE_NAME, &rootEvent, true),
        ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Vanishing"), ERROR_SUCCESS);
    EXPECT_EQ(keyEvent.Wait(kFiresWithinMs), WAIT_OBJECT_0);
    EXPECT_EQ(rootEvent.Wait(kFiresWithinMs), WAIT_OBJECT_0);
}

TEST_F(NotifyTest, ArgumentsAreChecked) {
    ScopedHKey key(Create(u"Software\\Args"));
    // An asynchronous watch without an event would have no way to report anything, so the call is
    // refused.
    EXPECT_EQ(RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_NAME, nullptr, true),
              ERROR_INVALID_PARAMETER);
    Event event;
    // The other arguments are valid, so the made-up handle is the only possible cause of the
    // error.
    EXPECT_EQ(RegNotifyChangeKeyValue(HKEY{0x7777}, false, REG_NOTIFY_CHANGE_NAME, &event, true),
              ERROR_INVALID_HANDLE);
}

TEST_F(NotifyTest, SynchronousWaitReturnsOnChangeAndOnClose) {
    ScopedHKey key(Create(u"Software\\Sync"));
    // Atomic because the waiter sets it while the main thread reads it in the loop.
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_EQ(
            RegNotifyChangeKeyValue(key.Get(), true, REG_NOTIFY_CHANGE_LAST_SET, nullptr, false),
            ERROR_SUCCESS);
        returned = true;
    });
    // The waiter may arm after this write; keep writing until it returns (bounded).
    for (int i = 0; i < 200 && !returned; ++i) {
        // Each round writes a new number. With 10 ms between rounds, 200 rounds make about two
        // seconds at most.
        ASSERT_EQ(SetDword(key.Get(), u"V", static_cast<DWORD>(i)), ERROR_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waiter.join();
    EXPECT_TRUE(returned);

    // A plain handle, because the closer thread closes it; a ScopedHKey would close it a second
    // time.
    HKEY closing = Create(u"Software\\Sync");
    Event armed(Event::Reset::kManual);
    std::thread closer([&] {
        // The handle is closed while the other thread waits on it; that ends the wait.
        armed.Wait(kFiresWithinMs);
        // The event is set just before the blocking call, not from within it, so this pause gives
        // the main thread time to get into the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        RegCloseKey(closing);
    });
    armed.Set();
    // No subkey is created or deleted meanwhile, so it is the closing that makes the call return,
    // and it returns success, not an error.
    EXPECT_EQ(RegNotifyChangeKeyValue(closing, false, REG_NOTIFY_CHANGE_NAME, nullptr, false),
              ERROR_SUCCESS);
    closer.join();
}

TEST_F(NotifyTest, ResetEndsEveryWatchWithoutHanging) {
    ScopedHKey key(Create(u"Software\\Reset"));
    Event event(Event::Reset::kManual);
    ASSERT_EQ(RegNotifyChangeKeyValue(key.Get(), true, REG_NOTIFY_CHANGE_NAME, &event, true),
              ERROR_SUCCESS);
    // Ends the armed watch and signals its event, so nobody is left waiting on a registry that has
    // been shut down.
    RegistryReset();
    EXPECT_TRUE(event.IsSignalled());
    key.Release();  // closed by the reset
    // The registry works again afterwards, watcher included.
    ScopedHKey again(Create(u"Software\\Reset"));
    // A separate event, because the first one is manual and still signalled and would satisfy the
    // wait at once.
    Event second(Event::Reset::kManual);
    ASSERT_EQ(
        RegNotifyChangeKeyValue(again.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &second, true),
        ERROR_SUCCESS);
    ASSERT_EQ(SetDword(again.Get(), u"V", 1), ERROR_SUCCESS);
    EXPECT_EQ(second.Wait(kFiresWithinMs), WAIT_OBJECT_0);
}

TEST_F(NotifyTest, ChangeFromAnotherThreadArrivesQuickly) {
    ScopedHKey key(Create(u"Software\\Latency"));
    Event event(Event::Reset::kManual);
    ASSERT_EQ(RegNotifyChangeKeyValue(key.Get(), false, REG_NOTIFY_CHANGE_LAST_SET, &event, true),
              ERROR_SUCCESS);
    // Written by the other thread and read only after the join, which makes the plain variable
    // sufficient.
    std::chrono::steady_clock::time_point written;
    std::thread writer([&] {
        ScopedHKey own(Create(u"Software\\Latency"));
        EXPECT_EQ(SetDword(own.Get(), u"V", 1), ERROR_SUCCESS);
        // Taken once the write has returned, so the time of the write itself is not counted.
        written = std::chrono::steady_clock::now();
    });
    writer.join();
    ASSERT_EQ(event.Wait(kFiresWithinMs), WAIT_OBJECT_0);
    // Measured after both the join and the wait, so the figure includes the end of the writer
    // thread and cannot be negative. It is only printed; the wait above sets the real limit.
    auto latency = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - written);
    std::printf("notification latency after the commit: %.2f ms (goal: under 100 ms)\n",
                latency.count() / 1000.0);
}

}  // namespace
}  // namespace lumexo::test
