#pragma once
// The browser's proxy as the toolbar sees it: applied or cleared for the whole browser, directly
// or, in Protected Mode when a broker id is given, through the broker program; and whether an
// address is the proxy in force.

#include <optional>
#include <string>
#include <string_view>

#include "broker/client/broker_client.h"

namespace lumexo {

// Makes `address` the browser's proxy. True when the settings were changed.
[[nodiscard]] bool SetBrowserProxy(std::u16string_view address, BrokerId brokerId);
// Switches the browser to a direct connection. True when the settings were changed.
[[nodiscard]] bool ClearBrowserProxy(BrokerId brokerId);
// Whether the browser uses a proxy and its server text is `address` (exact); a missing server
// text counts as equal. False when the settings cannot be read.
bool IsBrowserProxy(std::u16string_view address);

// The browser's proxy as its settings said at one moment, so that many addresses can be checked
// against one read of the settings.
class BrowserProxyReading {
  public:
    // Reads the settings once; a reading that failed matches no address.
    static BrowserProxyReading Read();
    // IsBrowserProxy's answer for `address` at the time of the reading.
    bool Matches(std::u16string_view address) const;

  private:
    bool m_usesProxy = false;
    std::optional<std::u16string> m_server;
};

}  // namespace lumexo
