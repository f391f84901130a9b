#pragma once
// The file dialog of the proxies page's Import and Export: the options file dialog over text
// files ("Proxy List (*.txt)"), titled "Import Proxies" with "&Open" or "Export Proxies" with
// "&Save", starting in the user's home folder with the name "Proxies.txt".

#include <optional>
#include <string>

#include "platform/ui/hwnd.h"
#include "proxy/proxy_list.h"

namespace lumexo {

inline constexpr std::u16string_view kProxyFileFilter = u"Proxy List (*.txt)|*.txt|";
inline constexpr std::u16string_view kProxyFileName = u"Proxies.txt";

// Runs the dialog modally; the chosen path, or nothing when cancelled.
std::optional<std::u16string> RunProxyFileDialog(HWND owner, ProxyFileAction action);

}  // namespace lumexo
