#pragma once
// Harvesting the page shown in a browser into the proxy list: its text is read, every
// host:port text in it is found, and the user is asked before they are added as untested
// entries. User-interface thread only; the question is modal.

#include <string_view>

#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class HtmlParserI;
class ProxyManagerI;

inline constexpr std::u16string_view kHarvestTitle = u"Harvest Proxy Servers";
inline constexpr std::u16string_view kHarvestFoundFormat =
    u"Found %d proxy servers. Would you like to add them to the list?";
inline constexpr std::u16string_view kHarvestNoneFound =
    u"No proxy servers on the form <address>:<port> were found on the current page.";

// Reads the page through `reader` (nothing happens without one, or for a page without text);
// with addresses found asks "Found N proxy servers..." (OK and Cancel) and on OK adds each in
// code-unit order with speed 0; with none tells so. Both boxes are owned by `owner`.
void HarvestIntoList(ProxyManagerI& manager,
                     HtmlParserI* reader,
                     HWND owner,
                     IWebBrowser2* browser);

}  // namespace lumexo
