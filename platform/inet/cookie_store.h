#pragma once
// The browser's cookies, persisted in the profile's Internet store and shared by every process
// of the profile at the same integrity level (platform/inet/store_folder.h).
//
// Matching rules, chosen so that the cookie editor can find a cookie at one URL and write it
// back at that URL:
//   domain  a cookie belongs to a domain: the Domain attribute when the host lies in it, else
//           the host of the URL it was set at; it is sent to that host and every host below it.
//           A Domain attribute naming another tree or a single label (other than the host
//           itself) makes the cookie rejected.
//   path    the Path attribute when it starts with "/", else, for InternetSetCookie, the path
//           of the URL given (without its query), and for a Set-Cookie response header the
//           folder of the request path. A cookie goes to URLs whose path equals its path or
//           lies below it.
//   expiry  "max-age" wins over "expires"; an expiry in the past deletes the cookie of the same
//           domain, path and name and stores nothing. Cookies without expiry are session
//           cookies: they live until an end-browser-session notification.
// Cookie text for a URL: "name=value" pieces joined by "; ", most specific first (longer path,
// then longer domain, then older). So the text for a deeper URL of a host ends with the text
// for a shallower one, and the text of a host ends with that of its parent domain when they
// share the path.
//
// Thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wall_clock.h"
#include "platform/inet/inet_database.h"

namespace lumexo::inet {

enum class CookieSource {
    kCaller,          // InternetSetCookie: the default path is the URL's path
    kResponseHeader,  // Set-Cookie of an HTTP response: the default path is its folder
};

// The cookies of one domain and path: what the URL cache lists as one cookie entry.
struct CookieGroup {
    std::u16string domain;
    std::u16string path;
    int count = 0;
    std::uint64_t lastAccessFileTime = 0;
};

class CookieStore {
  public:
    CookieStore(std::shared_ptr<InetDatabase> database, const WallClock& clock);

    // The store of the current profile on the system clock; null when it cannot be opened.
    static std::unique_ptr<CookieStore> ForProfile();

    // Stores (or, with a past expiry, deletes) the cookie that `data` describes for `url`.
    // False when the URL is not http or https, the data hold no cookie, the domain rule
    // rejects it, or the store fails.
    [[nodiscard]] bool SetCookie(std::u16string_view url,
                                 std::u16string_view data,
                                 CookieSource source);

    // The cookie text for `url`; nothing when no cookie applies (or the URL is not http or
    // https, or the store fails).
    std::optional<std::u16string> CookieText(std::u16string_view url);

    // Drops every session cookie of the profile. False when the store fails.
    [[nodiscard]] bool DropSessionCookies();

    std::vector<CookieGroup> Groups();
    std::optional<CookieGroup> FindGroup(std::u16string_view domain, std::u16string_view path);
    // False when the group held no cookie or the store fails.
    [[nodiscard]] bool DeleteGroup(std::u16string_view domain, std::u16string_view path);

  private:
    std::shared_ptr<InetDatabase> m_database;
    const WallClock& m_clock;
};

// The cache entry URL of a cookie group, "Cookie:<user>@<domain><path>", and back.
std::u16string CookieEntryUrl(std::u16string_view domain, std::u16string_view path);
[[nodiscard]] bool SplitCookieEntryUrl(std::u16string_view url,
                                       std::u16string* domain,
                                       std::u16string* path);

}  // namespace lumexo::inet
