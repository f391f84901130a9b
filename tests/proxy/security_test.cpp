// The security level over the real zone manager of a fresh profile: the three sets, the
// match rule, reading a zone back, writing a level directly and through the broker.
#include <gtest/gtest.h>

#include <string>

#include "broker/client/broker_client.h"
#include "platform/base/format.h"
#include "platform/urlmon/zone_manager.h"
#include "proxy/security.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

void WriteZone(const ZonePolicySet& set) {
    InternetZoneManager zones;
    for (const auto& [action, policy] : set)
        ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, action, &policy, sizeof policy,
                                            URLZONEREG_DEFAULT),
                  S_OK);
}

DWORD ReadPolicy(DWORD action) {
    InternetZoneManager zones;
    DWORD policy = 0xFFFFFFFF;
    EXPECT_EQ(zones.GetZoneActionPolicy(URLZONE_INTERNET, action, &policy, sizeof policy,
                                        URLZONEREG_DEFAULT),
              S_OK);
    return policy;
}

TEST(SecuritySetsTest, EachLevelHoldsTheFiftyActionsAndItsOwnPolicies) {
    struct {
        int level;
        DWORD scripts;      // 0x1400
        DWORD cookies;      // 0x1A02
        DWORD credentials;  // 0x1A00
        DWORD forms;        // 0x1601
    } const kCases[] = {
        {kSecurityHigh, 3, 3, 65536, 3},
        {kSecurityMedium, 3, 3, 65536, 0},
        {kSecurityLow, 0, 0, 131072, 0},
    };
    for (const auto& c : kCases) {
        const ZonePolicySet& set = SecurityLevelPolicies(c.level);
        ASSERT_EQ(set.size(), 50u) << "level " << c.level;
        EXPECT_EQ(set.begin()->first, 0x1001u);
        EXPECT_EQ(set.rbegin()->first, 0x2600u);
        EXPECT_EQ(set.at(0x1400), c.scripts) << "level " << c.level;
        EXPECT_EQ(set.at(0x1A02), c.cookies) << "level " << c.level;
        EXPECT_EQ(set.at(0x1A00), c.credentials) << "level " << c.level;
        EXPECT_EQ(set.at(0x1601), c.forms) << "level " << c.level;
    }
    EXPECT_TRUE(SecurityLevelPolicies(kSecurityCustom).empty());
    // The zone's own default template is the medium level.
    ZonePolicySet defaults(DefaultZonePolicies().begin(), DefaultZonePolicies().end());
    EXPECT_EQ(defaults, SecurityLevelPolicies(kSecurityMedium));
}

TEST(SecuritySetsTest, PoliciesMatchWhenEqualOrTwoApart) {
    const ZonePolicySet& medium = SecurityLevelPolicies(kSecurityMedium);
    struct {
        const char* name;
        DWORD action;
        DWORD policy;
        int expected;
    } const kCases[] = {
        {"medium itself", 0x1400, 3, kSecurityMedium},
        {"query where medium disallows", 0x1400, 1, kSecurityMedium},
        {"allow-2 where medium allows", 0x1601, 2, kSecurityMedium},
        {"allow where medium disallows", 0x1400, 0, kSecurityCustom},
        {"credentials conditional where medium must prompt", 0x1A00, 131072, kSecurityCustom},
        {"forms disallowed: all but two as high", 0x1601, 3, kSecurityCustom},
    };
    for (const auto& c : kCases) {
        ZonePolicySet zone = medium;
        zone[c.action] = c.policy;
        EXPECT_EQ(MatchSecurityLevel(zone), c.expected) << c.name;
    }
    // Sets must hold the same actions.
    ZonePolicySet missing = medium;
    missing.erase(0x2600);
    EXPECT_FALSE(PolicySetsMatch(missing, medium));
    ZonePolicySet extra = medium;
    extra[0x2700] = 3;
    EXPECT_EQ(MatchSecurityLevel(extra), kSecurityCustom);
    // The first matching level wins: high and medium differ only where 0 meets 3.
    EXPECT_EQ(MatchSecurityLevel(SecurityLevelPolicies(kSecurityHigh)), kSecurityHigh);
    EXPECT_EQ(MatchSecurityLevel(SecurityLevelPolicies(kSecurityLow)), kSecurityLow);
}

TEST(SecuritySetsTest, BrokerArgumentsListActionsAndPoliciesInDecimalEachWithAComma) {
    const auto [actions, policies] = SetZapArguments(kSecurityLow);
    EXPECT_TRUE(actions.starts_with(u"4097,4100,4608,")) << actions.size();
    EXPECT_TRUE(actions.ends_with(u",9728,"));
    EXPECT_TRUE(policies.starts_with(u"1,3,0,3,0,"));
    EXPECT_NE(policies.find(u",131072,0,0,"), std::u16string::npos);  // 0x1A00, 0x1A02, 0x1A03
    EXPECT_EQ(std::count(actions.begin(), actions.end(), u','), 50);
    EXPECT_EQ(std::count(policies.begin(), policies.end(), u','), 50);
    EXPECT_TRUE(SetZapArguments(kSecurityCustom).first.empty());
}

class SecurityTest : public BrokerFixture {};

TEST_F(SecurityTest, WithoutInitNothingIsReadOrWritten) {
    SecurityC security;
    EXPECT_EQ(security.GetLevel(), -1);
    EXPECT_FALSE(security.SetLevel(kSecurityLow));
}

TEST_F(SecurityTest, AFreshZoneReadsMediumAndEachLevelReadsBackAsWritten) {
    SecurityC security;
    ASSERT_TRUE(security.Init());
    EXPECT_EQ(security.GetLevel(), kSecurityMedium);
    for (int level : {kSecurityHigh, kSecurityLow, kSecurityMedium, kSecurityLow}) {
        EXPECT_TRUE(security.SetLevel(level)) << level;
        EXPECT_EQ(security.GetLevel(), level);
    }
    EXPECT_EQ(ReadPolicy(0x1400), 0u);
    EXPECT_EQ(ReadPolicy(0x1A00), 131072u);
    for (int level : {-1, kSecurityCustom, 4}) {
        EXPECT_FALSE(security.SetLevel(level)) << level;
        EXPECT_EQ(security.GetLevel(), kSecurityLow) << level;
    }
}

TEST_F(SecurityTest, AZoneMatchingNoSetIsCustomAndOneOffByQueryIsMedium) {
    SecurityC security;
    ASSERT_TRUE(security.Init());
    ZonePolicySet zone = SecurityLevelPolicies(kSecurityMedium);
    zone[0x1A10] = 1;  // cookies enabled: query where medium disallows
    WriteZone(zone);
    EXPECT_EQ(security.GetLevel(), kSecurityMedium);
    zone[0x1400] = 0;  // scripts allowed, the rest medium
    WriteZone(zone);
    EXPECT_EQ(security.GetLevel(), kSecurityCustom);
    // A policy stored in another size cannot be read: the level is unknown, not a guess.
    InternetZoneManager zones;
    const std::uint8_t shortPolicy[2] = {3, 0};
    ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, 0x1400, shortPolicy, sizeof shortPolicy,
                                        URLZONEREG_DEFAULT),
              S_OK);
    EXPECT_EQ(security.GetLevel(), -1);
}

TEST_F(SecurityTest, InProtectedModeTheLevelIsWrittenByTheBroker) {
    RegisterRealBroker();
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());
    SecurityC direct;
    ASSERT_TRUE(direct.Init());
    EXPECT_FALSE(direct.SetLevel(kSecurityLow)) << "a low-integrity process cannot write the zone";
    EXPECT_EQ(direct.GetLevel(), kSecurityMedium);

    SecurityC brokered{std::u16string(kBrokerId)};
    ASSERT_TRUE(brokered.Init());
    EXPECT_TRUE(brokered.SetLevel(kSecurityLow));
    EXPECT_EQ(brokered.GetLevel(), kSecurityLow);
    EXPECT_TRUE(brokered.SetLevel(kSecurityHigh));
    EXPECT_EQ(brokered.GetLevel(), kSecurityHigh);
}

TEST_F(SecurityTest, AFailedBrokerRunLeavesTheZoneAsItWas) {
    RegisterBroker("no-such-broker.exe");
    BecomeLowIntegrity();
    SecurityC security{std::u16string(kBrokerId)};
    ASSERT_TRUE(security.Init());
    EXPECT_FALSE(security.SetLevel(kSecurityLow));
    EXPECT_EQ(security.GetLevel(), kSecurityMedium);
}

}  // namespace
}  // namespace lumexo::test
