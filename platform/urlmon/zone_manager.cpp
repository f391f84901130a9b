/*
 * Looks up and stores the policy of a URL action in the registry, with one built-in template
 * behind it. Both calls first refuse a null buffer, a zero size or an unknown zone, then build the
 * same key path and value name, so the getter finds what the setter wrote. A read falls back to
 * the template only when the registry reports that nothing is stored; other registry failures
 * reach the caller as an HRESULT. Nothing is cached here, so a changed value shows at the next
 * read.
 */
#include "platform/urlmon/zone_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/format.h"
#include "platform/inet/proxy_settings.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

// The medium template of the Internet zone.
constexpr std::pair<DWORD, DWORD> kMediumTemplate[] = {
    {0x1001, 3}, {0x1004, 3}, {0x1200, 3}, {0x1201, 3},     {0x1205, 0}, {0x1206, 3},
    {0x1208, 3}, {0x1209, 3}, {0x120A, 3}, {0x1400, 3},     {0x1402, 3}, {0x1405, 3},
    {0x1406, 3}, {0x1407, 3}, {0x1601, 0}, {0x1604, 0},     {0x1606, 3}, {0x1607, 3},
    {0x1608, 3}, {0x1609, 3}, {0x160A, 3}, {0x1800, 3},     {0x1802, 3}, {0x1803, 0},
    {0x1804, 3}, {0x1806, 3}, {0x1809, 0}, {0x1A00, 65536}, {0x1A02, 3}, {0x1A03, 3},
    {0x1A04, 3}, {0x1A10, 3}, {0x1C00, 0}, {0x1E05, 65536}, {0x2000, 3}, {0x2001, 3},
    {0x2004, 3}, {0x2100, 0}, {0x2101, 3}, {0x2102, 3},     {0x2103, 3}, {0x2104, 3},
    {0x2105, 3}, {0x2200, 3}, {0x2201, 3}, {0x2300, 3},     {0x2400, 3}, {0x2401, 3},
    {0x2402, 3}, {0x2600, 3},
};

DWORD DefaultPolicy(DWORD action) {
    // The binary search needs the table ascending by action, so a new entry must go in at its
    // sorted place. For 0x1207 it stops at 0x1208, which is not equal, and the answer is
    // URLPOLICY_DISALLOW; 0x1205 is found and gives 0.
    auto it = std::lower_bound(std::begin(kMediumTemplate), std::end(kMediumTemplate), action,
                               [](const auto& entry, DWORD a) { return entry.first < a; });
    if (it != std::end(kMediumTemplate) && it->first == action)
        return it->second;
    return URLPOLICY_DISALLOW;
}

// The number is unsigned, so one upper bound is enough: 0 to 4 pass, 5 is refused.
bool IsKnownZone(DWORD zone) {
    return zone <= URLZONE_UNTRUSTED;
}

}  // namespace

std::span<const std::pair<DWORD, DWORD>> DefaultZonePolicies() {
    return kMediumTemplate;
}

std::u16string InternetZoneManager::ZoneKey(DWORD zone) {
    return std::u16string(kInternetSettingsKey) + Format(u"\\Zones\\%u", zone);
}

std::u16string InternetZoneManager::ActionValueName(DWORD action) {
    return Format(u"%X", action);
}

HRESULT InternetZoneManager::GetZoneActionPolicy(DWORD zone,
                                                 DWORD action,
                                                 void* policy,
                                                 DWORD size,
                                                 DWORD /*flags*/) const {
    if (!policy || size == 0 || !IsKnownZone(zone))
        return E_INVALIDARG;
    // A stored policy of another size than asked for is refused, not cut or padded.
    const RegRead<RegValue> stored =
        ReadValue(HKEY_CURRENT_USER, ZoneKey(zone), ActionValueName(action), size);
    if (stored) {
        // A smaller stored value fails this comparison; one too large for the read comes back as
        // ERROR_MORE_DATA below. Both end as E_INVALIDARG.
        if (stored->data.size() != size)
            return E_INVALIDARG;
        std::memcpy(policy, stored->data.data(), size);
        return S_OK;
    }
    if (stored.status() == ERROR_MORE_DATA)
        return E_INVALIDARG;
    if (stored.status() != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(stored.status());
    // Template policies are DWORDs, so a request for another size has no default to give. The zone
    // plays no part in the default.
    if (size != sizeof(DWORD))
        return E_INVALIDARG;
    DWORD value = DefaultPolicy(action);
    std::memcpy(policy, &value, sizeof value);
    return S_OK;
}

HRESULT InternetZoneManager::SetZoneActionPolicy(DWORD zone,
                                                 DWORD action,
                                                 const void* policy,
                                                 DWORD size,
                                                 DWORD /*flags*/) {
    if (!policy || size == 0 || !IsKnownZone(zone))
        return E_INVALIDARG;
    ScopedHKey key;
    // This also opens a key that exists already, so the first policy stored for a zone needs no
    // setup.
    LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, ZoneKey(zone), REG_OPTION_NON_VOLATILE,
                                    KEY_WRITE, key.Receive());
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    DWORD type = size == sizeof(DWORD) ? REG_DWORD : REG_BINARY;
    status = RegSetValueEx(key.Get(), ActionValueName(action), type, policy, size);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace lumexo
