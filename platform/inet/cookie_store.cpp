/*
 * Keeps cookies in the profile's database and answers which of them go with a request. SetCookie
 * reduces the URL to host, path and scheme, parses the data, settles domain, path and expiry, and
 * then stores or deletes one row. CookieText clears out expired rows, lets a query pick those for
 * the host and filters them by path and scheme. The group methods treat the cookies of one domain
 * and path as a unit, which CookieEntryUrl and SplitCookieEntryUrl map to and from a cache-style
 * URL. Database work runs under the lock of InetDatabase, and times are compared in Unix seconds.
 */
#include "platform/inet/cookie_store.h"

#include <cstdlib>

#include "platform/base/text.h"
#include "platform/inet/cookie_parser.h"
#include "platform/inet/inet_queries.h"
#include "platform/inet/session_cookies.h"
#include "platform/sqlite/sqlite_database.h"
#include "platform/url/url_crack.h"

namespace lumexo::inet {
namespace {

struct UrlScope {
    std::u16string host;  // lower case
    std::u16string path;  // "/" at least, no query
    bool secure = false;
};

// Only http and https URLs have a scope, so SetCookie and CookieText fail for other schemes before
// they touch the database.
std::optional<UrlScope> ScopeOfUrl(std::u16string_view url) {
    std::optional<CrackedUrl> cracked = CrackUrl(url);
    if (!cracked ||
        (cracked->scheme != INTERNET_SCHEME_HTTP && cracked->scheme != INTERNET_SCHEME_HTTPS))
        return std::nullopt;
    UrlScope scope;
    scope.host = AsciiLower(cracked->host);
    scope.path = cracked->path.empty() ? u"/" : cracked->path;
    if (!scope.path.starts_with(u'/'))
        scope.path.insert(scope.path.begin(), u'/');
    scope.secure = cracked->scheme == INTERNET_SCHEME_HTTPS;
    return scope;
}

bool IsIpAddress(std::u16string_view host) {
    if (host.starts_with(u'['))
        return true;
    for (char16_t c : host) {
        if (!(c == u'.' || (c >= u'0' && c <= u'9')))
            return false;
    }
    return !host.empty();
}

bool DomainMatches(std::u16string_view host, std::u16string_view domain) {
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == u'.';
}

bool PathMatches(std::u16string_view requestPath, std::u16string_view cookiePath) {
    if (requestPath == cookiePath)
        return true;
    if (!requestPath.starts_with(cookiePath))
        return false;
    // The request path is longer than the cookie path here, so the index is valid. "/docs" covers
    // "/docs/a" but not "/docsearch".
    return cookiePath.ends_with(u'/') || requestPath[cookiePath.size()] == u'/';
}

// The folder of a request path: up to, not including, its last "/" ("/" for "/x" or "").
std::u16string DefaultResponsePath(std::u16string_view path) {
    std::size_t last = path.rfind(u'/');
    // "/shop/cart" gives "/shop", without the final slash.
    if (last == std::u16string_view::npos || last == 0)
        return u"/";
    return std::u16string(path.substr(0, last));
}

std::u16string UserName() {
    const char* user = std::getenv("USER");
    return U16(user && *user ? user : "user");
}

}  // namespace

CookieStore::CookieStore(std::shared_ptr<InetDatabase> database, const WallClock& clock)
    : m_database(std::move(database)), m_clock(clock) {}

// Null when the profile's database is not available or the catch-up fails, so callers must check
// the result.
std::unique_ptr<CookieStore> CookieStore::ForProfile() {
    WatchEndOfBrowserSession();
    std::shared_ptr<InetDatabase> database = InetDatabase::ForProfile();
    // Session cookies of a session that another process ended (the broker that changed the
    // proxy) are never handed out.
    if (!database || !CatchUpEndOfBrowserSession(*database))
        return nullptr;
    return std::make_unique<CookieStore>(std::move(database), SystemWallClock());
}

bool CookieStore::SetCookie(std::u16string_view url,
                            std::u16string_view data,
                            CookieSource source) {
    std::optional<UrlScope> scope = ScopeOfUrl(url);
    std::optional<ParsedCookie> cookie = ParseCookieData(data);
    if (!scope || !cookie)
        return false;

    std::u16string domain = scope->host;
    // A domain equal to the host skips the checks below, so a host without a dot, or an IP
    // address, may still name itself.
    if (cookie->domain && *cookie->domain != scope->host) {
        const std::u16string& wanted = *cookie->domain;
        if (IsIpAddress(scope->host) || !DomainMatches(scope->host, wanted) ||
            wanted.find(u'.') == std::u16string::npos)
            return false;
        domain = wanted;
    }
    // Without a path attribute the default depends on the source. For the URL path "/shop/cart",
    // kCaller gets "/shop/cart" itself and other sources get the folder "/shop".
    std::u16string path = cookie->path                      ? *cookie->path
                          : source == CookieSource::kCaller ? scope->path
                                                            : DefaultResponsePath(scope->path);

    const std::int64_t nowMs = m_clock.NowUnixMs();
    const std::int64_t nowSeconds = nowMs / 1000;
    std::optional<std::int64_t> expires;
    // Both forms end up as an absolute time in Unix seconds. "max-age=0" gives the current second,
    // which the test below already treats as expired.
    if (cookie->maxAgeSeconds)
        expires = nowSeconds + *cookie->maxAgeSeconds;
    else if (cookie->expiresUnixSeconds)
        expires = *cookie->expiresUnixSeconds;

    // Taken only after parsing, and declared before the statements so that they are destroyed
    // while the lock is still held.
    auto lock = m_database->Lock();
    if (expires && *expires <= nowSeconds) {
        sql::Statement erase = m_database->Prepare(inet_sql::kDeleteCookie);
        if (!erase)
            return false;
        BindText(erase, 1, domain);
        BindText(erase, 2, path);
        BindText(erase, 3, cookie->name);
        // A delete that finds no row also ends in SQLITE_DONE, so expiring a cookie that was never
        // stored succeeds.
        return erase.Step() == SQLITE_DONE;
    }
    sql::Statement upsert = m_database->Prepare(inet_sql::kUpsertCookie);
    if (!upsert)
        return false;
    BindText(upsert, 1, domain);
    BindText(upsert, 2, path);
    BindText(upsert, 3, cookie->name);
    BindText(upsert, 4, cookie->value);
    // A cookie without max-age or expires gets a null expiry, which keeps it apart from cookies
    // with a date.
    if (expires)
        upsert.Bind(5, *expires);
    else
        upsert.BindNull(5);
    upsert.Bind(6, cookie->secure ? 1 : 0);
    upsert.Bind(7, static_cast<std::int64_t>(FileTimeFromUnixMs(nowMs)));
    return upsert.Step() == SQLITE_DONE;
}

// Nothing is returned for a URL without a scope, for a database failure and for no matching cookie
// alike; callers can't tell these apart.
std::optional<std::u16string> CookieStore::CookieText(std::u16string_view url) {
    std::optional<UrlScope> scope = ScopeOfUrl(url);
    if (!scope)
        return std::nullopt;
    const std::int64_t nowSeconds = m_clock.NowUnixMs() / 1000;
    auto lock = m_database->Lock();
    {
        // The inner block ends the purge statement before the select is prepared.
        sql::Statement purge = m_database->Prepare(inet_sql::kDeleteExpiredCookies);
        if (!purge)
            return std::nullopt;
        purge.Bind(1, nowSeconds);
        if (purge.Step() != SQLITE_DONE)
            return std::nullopt;
    }
    // The query selects by host and time; path and the secure flag are checked row by row below.
    sql::Statement select = m_database->Prepare(inet_sql::kCookiesForHost);
    if (!select)
        return std::nullopt;
    BindText(select, 1, scope->host);
    select.Bind(2, nowSeconds);
    std::u16string text;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        if (!PathMatches(scope->path, ColumnText(select, 1)))
            continue;
        // A secure cookie is left out of a request that does not use https.
        if (select.ColumnInt(4) != 0 && !scope->secure)
            continue;
        if (!text.empty())
            text += u"; ";
        // A cookie stored without a name is sent as its bare value, with no "=", the same form
        // ParseCookieData reads it from: "a=1; b; c=2".
        std::u16string name = ColumnText(select, 2);
        if (!name.empty())
            text += name + u"=";
        text += ColumnText(select, 3);
    }
    // An error partway through the rows drops the text gathered so far, so a partial cookie list
    // is not returned.
    if (rc != SQLITE_DONE || text.empty())
        return std::nullopt;
    return text;
}

bool CookieStore::DropSessionCookies() {
    auto lock = m_database->Lock();
    return m_database->Exec(inet_sql::kDeleteSessionCookies) == SQLITE_OK;
}

// A failure is not reported: the list is empty if the query can't be prepared, and holds the rows
// read so far if a step fails.
std::vector<CookieGroup> CookieStore::Groups() {
    std::vector<CookieGroup> groups;
    auto lock = m_database->Lock();
    sql::Statement select = m_database->Prepare(inet_sql::kCookieGroups);
    if (!select)
        return groups;
    select.Bind(1, m_clock.NowUnixMs() / 1000);
    while (select.Step() == SQLITE_ROW) {
        groups.push_back({ColumnText(select, 0), ColumnText(select, 1),
                          static_cast<int>(select.ColumnInt(2)),
                          static_cast<std::uint64_t>(select.ColumnInt(3))});
    }
    return groups;
}

std::optional<CookieGroup> CookieStore::FindGroup(std::u16string_view domain,
                                                  std::u16string_view path) {
    auto lock = m_database->Lock();
    sql::Statement select = m_database->Prepare(inet_sql::kCookieGroup);
    if (!select)
        return std::nullopt;
    BindText(select, 1, domain);
    BindText(select, 2, path);
    select.Bind(3, m_clock.NowUnixMs() / 1000);
    // A row whose first column is 0 also means there is no such group.
    if (select.Step() != SQLITE_ROW || select.ColumnInt(0) == 0)
        return std::nullopt;
    return CookieGroup{std::u16string(domain), std::u16string(path),
                       static_cast<int>(select.ColumnInt(0)),
                       static_cast<std::uint64_t>(select.ColumnInt(1))};
}

bool CookieStore::DeleteGroup(std::u16string_view domain, std::u16string_view path) {
    auto lock = m_database->Lock();
    sql::Statement erase = m_database->Prepare(inet_sql::kDeleteCookieGroup);
    if (!erase)
        return false;
    BindText(erase, 1, domain);
    BindText(erase, 2, path);
    if (erase.Step() != SQLITE_DONE)
        return false;
    // A delete that matches no row still completes, so the change count tells whether the group
    // existed.
    return m_database->Changes() > 0;
}

std::u16string CookieEntryUrl(std::u16string_view domain, std::u16string_view path) {
    return u"Cookie:" + UserName() + u"@" + std::u16string(domain) + std::u16string(path);
}

// Reverses CookieEntryUrl. The prefix matches in any case and the user name is skipped without
// being compared. The outputs are written only on success; the domain is lowered, while the path
// keeps its case and its leading slash.
bool SplitCookieEntryUrl(std::u16string_view url, std::u16string* domain, std::u16string* path) {
    constexpr std::u16string_view kPrefix = u"cookie:";
    if (url.size() < kPrefix.size() || AsciiLower(url.substr(0, kPrefix.size())) != kPrefix)
        return false;
    url.remove_prefix(kPrefix.size());
    std::size_t at = url.find(u'@');
    if (at == std::u16string_view::npos)
        return false;
    url.remove_prefix(at + 1);
    std::size_t slash = url.find(u'/');
    // A slash right after the "@" would mean an empty domain, which is refused like a missing
    // path.
    if (slash == std::u16string_view::npos || slash == 0)
        return false;
    *domain = AsciiLower(url.substr(0, slash));
    *path = std::u16string(url.substr(slash));
    return true;
}

}  // namespace lumexo::inet
