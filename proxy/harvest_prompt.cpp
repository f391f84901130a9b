#include "proxy/harvest_prompt.h"

#include <optional>
#include <string>

#include "pagetools/html/html_parser.h"
#include "platform/base/format.h"
#include "platform/browser/web_browser.h"
#include "platform/ui/message_box.h"
#include "proxy/harvest.h"
#include "proxy/proxy_manager.h"

namespace lumexo {

void HarvestIntoList(ProxyManagerI& manager,
                     HtmlParserI* reader,
                     HWND owner,
                     IWebBrowser2* browser) {
    if (!reader || !browser)
        return;
    std::optional<std::u16string> text;
    if (!reader->ParseBrowser(browser, nullptr, &text) || !text || text->empty())
        return;
    const ProxyHarvester harvester;
    const HarvestSet found = harvester.Harvest(*text);
    if (found.empty()) {
        MessageBox(owner, kHarvestNoneFound, kHarvestTitle, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::u16string question = Format(kHarvestFoundFormat, static_cast<int>(found.size()));
    if (MessageBox(owner, question, kHarvestTitle, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    for (const std::u16string& address : found)
        manager.AddProxy(address, 0);
}

}  // namespace lumexo
