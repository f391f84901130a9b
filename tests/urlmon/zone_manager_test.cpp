/*
 * Checks how InternetZoneManager reads and writes the policy of an action in a zone. A TempProfile
 * is created before the manager in each test. Successful reads go through the Policy helper. The
 * tests run from expected defaults, through a write checked against the registry value behind it,
 * to refused arguments and a write at low integrity.
 */
#include "platform/urlmon/zone_manager.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

// The buffer starts at 0xDEAD, which no expectation here matches, so a read that reports S_OK
// without filling it still fails the test.
DWORD Policy(const InternetZoneManager& zones, DWORD zone, DWORD action) {
    DWORD policy = 0xDEAD;
    EXPECT_EQ(zones.GetZoneActionPolicy(zone, action, &policy, sizeof policy, URLZONEREG_DEFAULT),
              S_OK);
    return policy;
}

TEST(ZoneManagerTest, UnsetZonesAnswerTheMediumSet) {
    test::TempProfile profile;
    InternetZoneManager zones;
    struct {
        DWORD action;
        DWORD expected;
    } kCases[] = {
        {0x1001, 3}, {0x1205, 0},     {0x1601, 0}, {0x1A00, 65536},
        {0x1C00, 0}, {0x1E05, 65536}, {0x2600, 3}, {0x9999, URLPOLICY_DISALLOW},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Policy(zones, URLZONE_INTERNET, c.action), c.expected) << std::hex << c.action;
    // Pins the size of the default set: adding or removing a default means changing this count.
    EXPECT_EQ(DefaultZonePolicies().size(), 50u);
}

TEST(ZoneManagerTest, PoliciesAreStoredAsHexNamedDwords) {
    test::TempProfile profile;
    InternetZoneManager zones;
    DWORD allow = URLPOLICY_ALLOW;
    ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, 0x1A00, &allow, sizeof allow,
                                        URLZONEREG_DEFAULT),
              S_OK);
    EXPECT_EQ(Policy(zones, URLZONE_INTERNET, 0x1A00), 0u);
    EXPECT_EQ(Policy(zones, URLZONE_TRUSTED, 0x1A00), 65536u);  // other zones untouched

    ScopedHKey key;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER,
                     u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3",
                     KEY_QUERY_VALUE, key.Receive()),
        ERROR_SUCCESS);
    DWORD type = 0;
    // Starting at 99 makes sure that the 0 expected below was read from the registry.
    DWORD value = 99;
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key.Get(), u"1A00", &type, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0u);
}

TEST(ZoneManagerTest, BadArgumentsAndLowIntegrity) {
    test::TempProfile profile;
    InternetZoneManager zones;
    DWORD policy = 0;
    EXPECT_EQ(zones.GetZoneActionPolicy(9, 0x1001, &policy, sizeof policy, 0), E_INVALIDARG);
    EXPECT_EQ(zones.GetZoneActionPolicy(3, 0x1001, nullptr, 4, 0), E_INVALIDARG);
    EXPECT_EQ(zones.GetZoneActionPolicy(3, 0x1001, &policy, 2, 0), E_INVALIDARG);

    ::setenv(kEnvIntegrity, "low", 1);
    // The buffer was initialised to 0, so an accepted write would show: the read below must still
    // give 3, and must work at low integrity.
    EXPECT_EQ(zones.SetZoneActionPolicy(3, 0x1001, &policy, sizeof policy, 0), E_ACCESSDENIED);
    EXPECT_EQ(Policy(zones, 3, 0x1001), 3u);
    ::unsetenv(kEnvIntegrity);
}

}  // namespace
}  // namespace lumexo
