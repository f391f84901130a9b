#pragma once
// Where the cookie editor reads and writes cookies: the browser's cookie store through the
// Internet library. An interface so that the editor's tests can see every write it makes.

#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

class CookieJarI {
  public:
    virtual ~CookieJarI() = default;
    // The cookie text the browser would send to `url`; nothing when there is none or the call
    // fails.
    virtual std::optional<std::u16string> Get(std::u16string_view url) = 0;
    // InternetSetCookie(url, none, data); false when the store refuses it.
    [[nodiscard]] virtual bool Set(std::u16string_view url, std::u16string_view data) = 0;
};

// The browser's own store.
CookieJarI& BrowserCookieJar();

}  // namespace lumexo
