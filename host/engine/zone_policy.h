#pragma once
// The security zone of a page and the zone's policies that the browser honours: whether the
// page's scripts run (URL action 0x1400) and which cookies it may send and keep (0x1A02 for
// persistent cookies, 0x1A03 for session cookies). Pages from the network (http, https) are in
// the Internet zone; everything the browser reads from this machine (file, res, about) is in
// the local machine zone. Only the Internet zone's policies are consulted: pages of this
// machine (the toolbar's own pages among them) always run their scripts and keep cookies. A
// policy asking the user (query) counts as a refusal: the browser has no one to ask.

#include <string_view>

#include "platform/base/win_types.h"

namespace lumexo::host {

inline constexpr DWORD URLACTION_SCRIPT_RUN = 0x1400;
inline constexpr DWORD URLACTION_COOKIES = 0x1A02;
inline constexpr DWORD URLACTION_COOKIES_SESSION = 0x1A03;

DWORD ZoneOfUrl(std::u16string_view url);

// Whether the zone of `url` allows `action` (always, outside the Internet zone).
bool ZoneAllows(std::u16string_view url, DWORD action);

struct CookiePolicy {
    bool persistent = false;
    bool session = false;
};
CookiePolicy CookiePolicyForUrl(std::u16string_view url);

}  // namespace lumexo::host
