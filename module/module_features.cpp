#include "module/module_features.h"

#include "pagetools/editors/editors.h"
#include "proxy/proxy_page_features.h"

namespace lumexo {

ProductFeatures MakeProductFeatures() {
    ProductFeatures features;
    features.proxies = std::make_unique<ProxyPageFeaturesC>();
    features.editors = std::make_unique<EditorsC>();
    return features;
}

}  // namespace lumexo
