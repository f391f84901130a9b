#include "module/module_features.h"

#include "broker/client/broker_client.h"
#include "pagetools/autofill/auto_fill_editor.h"
#include "pagetools/cookies/cookie_tools.h"
#include "pagetools/editors/editors.h"
#include "pagetools/page_details/page_details.h"
#include "platform/base/trace_log.h"
#include "proxy/proxy_page_features.h"
#include "proxy/security.h"

namespace lumexo {

ProductFeatures MakeProductFeatures() {
    ProductFeatures features;
    features.proxies = std::make_unique<ProxyPageFeaturesC>();
    features.pageDetails = std::make_unique<PageDetailsC>();
    features.cookies = std::make_unique<CookieToolsC>();
    auto security = std::make_unique<SecurityC>(std::u16string(kBrokerId));
    // Without its zone manager the level reads as unknown and the button keeps its image.
    if (!security->Init())
        Trace(u"The zone manager could not be reached\n");
    features.security = std::move(security);
    features.editors =
        std::make_unique<EditorsC>([](HWND window, HKEY root, std::u16string_view key) {
            AutoFillEditorC().Edit(window, root, key);
        });
    return features;
}

}  // namespace lumexo
