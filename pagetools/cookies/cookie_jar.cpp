#include "pagetools/cookies/cookie_jar.h"

#include "platform/base/win_types.h"
#include "platform/inet/cache_functions.h"

namespace lumexo {
namespace {

class BrowserCookieJarC final : public CookieJarI {
  public:
    std::optional<std::u16string> Get(std::u16string_view url) override {
        // First the size, then the data, as the library wants to be asked.
        DWORD size = 0;
        if (!InternetGetCookie(url, {}, nullptr, &size) || size == 0)
            return std::nullopt;
        std::u16string data;
        // The library counts characters, terminator included.
        DWORD capacity = size;
        if (!InternetGetCookie(url, {}, &data, &capacity) || capacity == 0)
            return std::nullopt;
        return data;
    }
    bool Set(std::u16string_view url, std::u16string_view data) override {
        return InternetSetCookie(url, {}, data);
    }
};

}  // namespace

CookieJarI& BrowserCookieJar() {
    static BrowserCookieJarC jar;
    return jar;
}

}  // namespace lumexo
