#include "module/module_features.h"

#include "broker/broker_client.h"
#include "proxy/proxy_page_features.h"
#include "proxy/security.h"
#include "proxy/trace_log.h"

namespace lumexo {

ProductFeatures MakeProductFeatures() {
    ProductFeatures features;
    features.proxies = std::make_unique<ProxyPageFeaturesC>();
    auto security = std::make_unique<SecurityC>(std::u16string(kBrokerId));
    // Without its zone manager the level reads as unknown and the button keeps its image.
    if (!security->Init())
        Trace(u"The zone manager could not be reached\n");
    features.security = std::move(security);
    return features;
}

}  // namespace lumexo
