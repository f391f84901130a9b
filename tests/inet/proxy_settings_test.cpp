/*
 * Checks that proxy options set through the per-connection calls reach the registry and read back
 * as expected, and that low integrity may read but not change them. QueryAll gives the caller's
 * view of the settings, while StoredDword looks at the registry value underneath. Tests that read
 * or write settings first create a TempProfile, so they start from a fresh profile. Notifications
 * are gathered by an observer that appends each option to a local vector, which lets order and
 * number be compared exactly.
 */
#include "platform/inet/proxy_settings.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"
#include "proxy/browser_proxy_settings.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

// Callers index the result by position: 0 is the flags, 1 the server, 2 the bypass list. EXPECT is
// used because ASSERT needs a function returning void, so a failed query is reported and the list
// is still returned.
PerConnOptionList QueryAll() {
    PerConnOptionList list{u"",
                           {{INTERNET_PER_CONN_FLAGS, 0, {}},
                            {INTERNET_PER_CONN_PROXY_SERVER, 0, {}},
                            {INTERNET_PER_CONN_PROXY_BYPASS, 0, {}}}};
    EXPECT_TRUE(QueryPerConnectionOptions(list));
    return list;
}

// The stored value, or 0xDEAD when the key or value is missing.
DWORD StoredDword(std::u16string_view name) {
    // Differs from both 0 and 1, so a missing ProxyEnable cannot pass for a disabled or enabled
    // proxy.
    constexpr DWORD kMissing = 0xDEAD;
    ScopedHKey key;
    DWORD value = 0;
    DWORD size = sizeof value;
    // The || stops at a failed open, so the value is only queried through an open key.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kInternetSettingsKey, KEY_QUERY_VALUE, key.Receive()) !=
            ERROR_SUCCESS ||
        RegQueryValueEx(key.Get(), name, nullptr, &value, &size) != ERROR_SUCCESS)
        return kMissing;
    return value;
}

TEST(ProxySettingsTest, FreshProfileIsADirectConnection) {
    test::TempProfile profile;
    PerConnOptionList list = QueryAll();
    EXPECT_EQ(list.options[0].number, PROXY_TYPE_DIRECT);
    EXPECT_FALSE(list.options[1].text.has_value());
    EXPECT_FALSE(list.options[2].text.has_value());
    DWORD flags = 0;
    // Starts non-empty so that the final check shows the call cleared it.
    std::u16string name = u"x";
    EXPECT_TRUE(InternetGetConnectedStateEx(&flags, &name));
    EXPECT_TRUE(flags & INTERNET_CONNECTION_LAN);
    EXPECT_TRUE(name.empty());
}

TEST(ProxySettingsTest, OptionsAreStoredAsTheRegistryValues) {
    test::TempProfile profile;
    // ProxyEnable holds only 0 or 1, so it can't tell the first two rows apart: both store 1, yet
    // the second, which has a bypass list, also reads back the direct flag.
    struct {
        DWORD flags;
        std::u16string server;
        std::u16string bypass;
        DWORD expectedEnable;
        DWORD expectedFlags;  // as read back
    } kCases[] = {
        {PROXY_TYPE_PROXY, u"a:1", u"", 1, PROXY_TYPE_PROXY},
        {PROXY_TYPE_PROXY | PROXY_TYPE_DIRECT, u"b:2", u"<local>", 1,
         PROXY_TYPE_PROXY | PROXY_TYPE_DIRECT},
        {PROXY_TYPE_DIRECT, u"", u"<local>", 0, PROXY_TYPE_DIRECT},
        {PROXY_TYPE_PROXY, u"http=h:1;https=h:2", u"", 1, PROXY_TYPE_PROXY},
    };
    // The rows share one profile, so each must replace what the last one left: the third row's
    // empty server has to overwrite "b:2". The "?" fallback keeps a missing text from passing as
    // an empty one.
    for (const auto& c : kCases) {
        PerConnOptionList list{u"",
                               {{INTERNET_PER_CONN_FLAGS, c.flags, {}},
                                {INTERNET_PER_CONN_PROXY_SERVER, 0, c.server},
                                {INTERNET_PER_CONN_PROXY_BYPASS, 0, c.bypass}}};
        ASSERT_TRUE(SetPerConnectionOptions(list));
        EXPECT_EQ(StoredDword(u"ProxyEnable"), c.expectedEnable);
        PerConnOptionList read = QueryAll();
        EXPECT_EQ(read.options[0].number, c.expectedFlags);
        EXPECT_EQ(read.options[1].text.value_or(u"?"), c.server);
        EXPECT_EQ(read.options[2].text.value_or(u"?"), c.bypass);
    }
    // 99 is not an option the query knows, and it makes the call fail rather than being skipped.
    PerConnOptionList unknown{u"", {{99, 0, {}}}};
    EXPECT_FALSE(QueryPerConnectionOptions(unknown));
}

TEST(ProxySettingsTest, LowIntegrityCannotChangeTheSettings) {
    test::TempProfile profile;
    ::setenv(kEnvIntegrity, "low", 1);
    // Starts at 0, so the access denied code must have been written by the refused call.
    LSTATUS error = 0;
    EXPECT_FALSE(
        SetPerConnectionOptions({u"", {{INTERNET_PER_CONN_FLAGS, PROXY_TYPE_PROXY, {}}}}, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ApplyBrowserProxyDirect(u"a:1"));
    EXPECT_FALSE(ClearBrowserProxyDirect());
    PerConnOptionList read = QueryAll();  // reading is allowed
    // Still direct, so none of the three refused calls changed the flags.
    EXPECT_EQ(read.options[0].number, PROXY_TYPE_DIRECT);
    ::unsetenv(kEnvIntegrity);
}

TEST(ProxySettingsTest, NotificationsAreRecordedAndObserved) {
    std::vector<DWORD> seen;
    int id = AddSettingsObserver([&](DWORD option) { seen.push_back(option); });
    // Taken as a baseline because the count may already be above zero; the last check looks only
    // for a rise of one.
    auto refreshes = SettingsNotificationCount(INTERNET_OPTION_REFRESH);
    EXPECT_TRUE(InternetSetNotification(INTERNET_OPTION_REFRESH));
    EXPECT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    EXPECT_FALSE(InternetSetNotification(12345));
    // After this the third notification still succeeds but does not reach the vector. The observer
    // holds a reference to that local vector, so it must be removed before the test returns.
    RemoveSettingsObserver(id);
    EXPECT_TRUE(InternetSetNotification(INTERNET_OPTION_SETTINGS_CHANGED));
    EXPECT_EQ(seen,
              (std::vector<DWORD>{INTERNET_OPTION_REFRESH, INTERNET_OPTION_END_BROWSER_SESSION}));
    EXPECT_EQ(SettingsNotificationCount(INTERNET_OPTION_REFRESH), refreshes + 1);
}

TEST(BrowserProxySettingsTest, ApplyKeepsTheBypassListAndNotifiesInOrder) {
    test::TempProfile profile;
    std::vector<DWORD> seen;
    int id = AddSettingsObserver([&](DWORD option) { seen.push_back(option); });

    ASSERT_TRUE(ApplyBrowserProxyDirect(u"127.0.0.1:3128"));
    PerConnOptionList read = QueryAll();
    EXPECT_EQ(read.options[0].number, PROXY_TYPE_PROXY);  // no bypass list: proxy only
    EXPECT_EQ(read.options[1].text.value_or(u"?"), u"127.0.0.1:3128");
    EXPECT_FALSE(read.options[2].text.has_value());

    // Sets the bypass list alone. The next apply has to change the server and leave this list in
    // place.
    ASSERT_TRUE(SetPerConnectionOptions(
        {u"", {{INTERNET_PER_CONN_PROXY_BYPASS, 0, std::u16string(u"*.local;<local>")}}}));
    ASSERT_TRUE(ApplyBrowserProxyDirect(u"10.0.0.1:80"));
    read = QueryAll();
    EXPECT_EQ(read.options[0].number, PROXY_TYPE_PROXY | PROXY_TYPE_DIRECT);
    EXPECT_EQ(read.options[2].text.value_or(u"?"), u"*.local;<local>");

    ASSERT_TRUE(ClearBrowserProxyDirect());
    read = QueryAll();
    // Only the proxy bit is tested. Clearing leaves the server as an empty text, not a missing
    // one, and keeps the bypass list.
    EXPECT_EQ(read.options[0].number & PROXY_TYPE_PROXY, 0u);
    EXPECT_EQ(read.options[1].text.value_or(u"?"), u"");
    EXPECT_EQ(read.options[2].text.value_or(u"?"), u"*.local;<local>");
    RemoveSettingsObserver(id);

    const std::vector<DWORD> kOnce = {INTERNET_OPTION_REFRESH, INTERNET_OPTION_SETTINGS_CHANGED,
                                      INTERNET_OPTION_END_BROWSER_SESSION};
    std::vector<DWORD> expected;
    // Two applies and one clear send three notifications each, nine in all. The direct
    // SetPerConnectionOptions call between them must add none, or the vectors would differ.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), kOnce.begin(), kOnce.end());
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace lumexo
