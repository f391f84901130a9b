#include "module/module_features.h"

#include "pagetools/cookies/cookie_tools.h"
#include "pagetools/page_details/page_details.h"
#include "proxy/proxy_page_features.h"

namespace lumexo {

ProductFeatures MakeProductFeatures() {
    ProductFeatures features;
    features.proxies = std::make_unique<ProxyPageFeaturesC>();
    features.pageDetails = std::make_unique<PageDetailsC>();
    features.cookies = std::make_unique<CookieToolsC>();
    return features;
}

}  // namespace lumexo
