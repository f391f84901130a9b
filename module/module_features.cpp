#include "module/module_features.h"

#include "proxy/proxy_page_features.h"

namespace lumexo {

ProductFeatures MakeProductFeatures() {
    ProductFeatures features;
    features.proxies = std::make_unique<ProxyPageFeaturesC>();
    return features;
}

}  // namespace lumexo
