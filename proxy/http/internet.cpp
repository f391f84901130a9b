#include "proxy/http/internet.h"

#include "platform/inet/http_functions.h"
#include "proxy/http/engine_internal.h"

namespace lumexo {

RefPtr<InternetPrivateC> InternetPrivateC::Open(std::u16string_view proxy) {
    DWORD access = proxy.empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY;
    HINTERNET handle = InternetOpen(u"Web", access, proxy, u"", INTERNET_FLAG_ASYNC);
    if (handle == kNullHInternet)
        return nullptr;
    if (!InternetSetStatusCallback(handle, &engine::OnStatus)) {
        CloseInternetHandle(handle, u"engine session");
        return nullptr;
    }
    return RefPtr<InternetPrivateC>::Adopt(new InternetPrivateC(handle));
}

InternetPrivateC::~InternetPrivateC() {
    CloseInternetHandle(m_handle, u"engine session");
}

}  // namespace lumexo
