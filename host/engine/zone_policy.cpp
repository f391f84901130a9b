#include "host/engine/zone_policy.h"

#include "platform/base/text.h"
#include "platform/urlmon/zone_manager.h"

namespace lumexo::host {

DWORD ZoneOfUrl(std::u16string_view url) {
    const std::u16string lower = AsciiLower(url.substr(0, 8));
    if (lower.starts_with(u"http://") || lower.starts_with(u"https://"))
        return URLZONE_INTERNET;
    return URLZONE_LOCAL_MACHINE;
}

bool ZoneAllows(std::u16string_view url, DWORD action) {
    const DWORD zone = ZoneOfUrl(url);
    if (zone != URLZONE_INTERNET)
        return true;
    DWORD policy = URLPOLICY_DISALLOW;
    InternetZoneManager zones;
    if (FAILED(zones.GetZoneActionPolicy(zone, action, &policy, sizeof policy, URLZONEREG_DEFAULT)))
        return false;
    return policy == URLPOLICY_ALLOW;
}

CookiePolicy CookiePolicyForUrl(std::u16string_view url) {
    return {ZoneAllows(url, URLACTION_COOKIES), ZoneAllows(url, URLACTION_COOKIES_SESSION)};
}

}  // namespace lumexo::host
