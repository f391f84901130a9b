#include "proxy/security.h"

#include "broker/client/broker_client.h"
#include "platform/base/format.h"
#include "platform/urlmon/zone_manager.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kSetZapCommand = u"-setzap";

bool IsSettableLevel(int level) {
    return level == kSecurityHigh || level == kSecurityMedium || level == kSecurityLow;
}

}  // namespace

std::pair<std::u16string, std::u16string> SetZapArguments(int level) {
    std::pair<std::u16string, std::u16string> texts;
    for (const auto& [action, policy] : SecurityLevelPolicies(level)) {
        texts.first += Format(u"%d,", static_cast<int>(action));
        texts.second += Format(u"%d,", static_cast<int>(policy));
    }
    return texts;
}

SecurityC::SecurityC(std::u16string brokerId) : m_brokerId(std::move(brokerId)) {}

SecurityC::~SecurityC() = default;

bool SecurityC::Init() {
    m_zoneManager = std::make_unique<InternetZoneManager>();
    m_readBack = SecurityLevelPolicies(kSecurityMedium);
    return true;
}

bool SecurityC::SetLevel(int level) {
    if (!IsSettableLevel(level))
        return false;
    if (!m_brokerId.empty() && IsProtectedMode()) {
        const auto [actions, policies] = SetZapArguments(level);
        return CallBroker2(m_brokerId, kSetZapCommand, actions, policies) == 0;
    }
    if (!m_zoneManager)
        return false;
    // A refused policy does not stop the others; the read-back then shows what the zone holds.
    bool allSet = true;
    for (const auto& [action, policy] : SecurityLevelPolicies(level)) {
        if (FAILED(m_zoneManager->SetZoneActionPolicy(URLZONE_INTERNET, action, &policy,
                                                      sizeof policy, URLZONEREG_DEFAULT)))
            allSet = false;
    }
    return allSet;
}

int SecurityC::GetLevel() {
    if (!m_zoneManager)
        return -1;
    for (auto& [action, policy] : m_readBack) {
        if (FAILED(m_zoneManager->GetZoneActionPolicy(URLZONE_INTERNET, action, &policy,
                                                      sizeof policy, URLZONEREG_DEFAULT)))
            return -1;
    }
    return MatchSecurityLevel(m_readBack);
}

}  // namespace lumexo
