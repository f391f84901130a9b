#pragma once
// The features behind the product's commands, one small interface each, owned by the folder
// that implements it: proxy/ for the proxies page, proxy manager and security level, pagetools/
// for page details, cookies and the editors. The module makes them and hands them to the
// product context when the band is made; a feature left out is null, and the context and its
// commands then skip it.

#include <memory>

#include "pagetools/cookie_tools.h"
#include "pagetools/editors.h"
#include "pagetools/page_details.h"
#include "proxy/proxy_features.h"
#include "proxy/security.h"

namespace lumexo {

struct ProductFeatures {
    std::unique_ptr<ProxyFeaturesI> proxies;
    std::unique_ptr<SecurityI> security;
    std::unique_ptr<PageDetailsI> pageDetails;
    std::unique_ptr<CookieToolsI> cookies;
    std::unique_ptr<EditorsI> editors;
};

}  // namespace lumexo
