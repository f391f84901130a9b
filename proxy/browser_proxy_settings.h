#pragma once
// The browser's proxy on the user's current connection, changed directly through the
// Internet library's per-connection options. These are the operations that run in a process
// allowed to change the settings: the toolbar outside Protected Mode, or the broker program.

#include <string>
#include <string_view>

namespace lumexo {

// The connection whose settings are read and changed: the one the library reports, or the LAN
// settings (an empty name) when it reports none or a LAN connection.
std::u16string CurrentConnection();

// Flags "proxy" (plus "direct" for the addresses of an existing bypass list, which is written
// back unchanged), proxy server = `address`; then refresh, settings-changed and
// end-browser-session notifications, stopping at the first failure. True when every step
// succeeded.
bool ApplyBrowserProxyDirect(std::u16string_view address);

// Flags "direct", proxy server emptied, then the same three notifications.
bool ClearBrowserProxyDirect();

}  // namespace lumexo
