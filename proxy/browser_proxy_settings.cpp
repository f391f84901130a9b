#include "proxy/browser_proxy_settings.h"

#include "platform/inet/proxy_settings.h"

namespace lumexo {

std::u16string CurrentConnection() {
    DWORD flags = 0;
    std::u16string name;
    if (!InternetGetConnectedStateEx(&flags, &name) || (flags & INTERNET_CONNECTION_LAN))
        return {};
    return name;
}

namespace {

bool NotifySettingsChanged() {
    return InternetSetNotification(INTERNET_OPTION_REFRESH) &&
           InternetSetNotification(INTERNET_OPTION_SETTINGS_CHANGED) &&
           InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION);
}

}  // namespace

bool ApplyBrowserProxyDirect(std::u16string_view address) {
    PerConnOptionList query{CurrentConnection(), {{INTERNET_PER_CONN_PROXY_BYPASS, 0, {}}}};
    if (!QueryPerConnectionOptions(query))
        return false;
    const std::optional<std::u16string>& bypass = query.options[0].text;

    PerConnOptionList list{query.connection, {}};
    DWORD flags = PROXY_TYPE_PROXY;
    if (bypass && !bypass->empty())
        flags |= PROXY_TYPE_DIRECT;
    list.options.push_back({INTERNET_PER_CONN_FLAGS, flags, {}});
    list.options.push_back({INTERNET_PER_CONN_PROXY_SERVER, 0, std::u16string(address)});
    if (bypass)
        list.options.push_back({INTERNET_PER_CONN_PROXY_BYPASS, 0, bypass});
    if (!SetPerConnectionOptions(list))
        return false;
    return NotifySettingsChanged();
}

bool ClearBrowserProxyDirect() {
    PerConnOptionList list{CurrentConnection(), {}};
    list.options.push_back({INTERNET_PER_CONN_FLAGS, PROXY_TYPE_DIRECT, {}});
    list.options.push_back({INTERNET_PER_CONN_PROXY_SERVER, 0, std::u16string()});
    if (!SetPerConnectionOptions(list))
        return false;
    return NotifySettingsChanged();
}

}  // namespace lumexo
