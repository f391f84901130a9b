#include "proxy/browser_proxy.h"

#include <utility>

#include "platform/inet/proxy_settings.h"
#include "proxy/browser_proxy_settings.h"

namespace lumexo {

bool SetBrowserProxy(std::u16string_view address, BrokerId brokerId) {
    if (brokerId && IsProtectedMode())
        return CallBroker1(*brokerId, u"-proxy", address) == 0;
    return ApplyBrowserProxyDirect(address);
}

bool ClearBrowserProxy(BrokerId brokerId) {
    if (brokerId && IsProtectedMode())
        return CallBroker(*brokerId, u"-proxyoff") == 0;
    return ClearBrowserProxyDirect();
}

bool IsBrowserProxy(std::u16string_view address) {
    return BrowserProxyReading::Read().Matches(address);
}

BrowserProxyReading BrowserProxyReading::Read() {
    BrowserProxyReading reading;
    PerConnOptionList query{
        CurrentConnection(),
        {{INTERNET_PER_CONN_FLAGS, 0, {}}, {INTERNET_PER_CONN_PROXY_SERVER, 0, {}}}};
    if (!QueryPerConnectionOptions(query) || !(query.options[0].number & PROXY_TYPE_PROXY))
        return reading;
    reading.m_usesProxy = true;
    reading.m_server = std::move(query.options[1].text);
    return reading;
}

bool BrowserProxyReading::Matches(std::u16string_view address) const {
    return m_usesProxy && (!m_server || *m_server == address);
}

}  // namespace lumexo
