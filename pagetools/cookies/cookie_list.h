#pragma once
// The cookie editor's model of a page's cookies: every cookie the browser sends for the page,
// each listed once at the most general URL (shortest domain, then shortest path) where the
// browser first sends it, and the rules that write an edited text back.
//
// User-interface thread only.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

class CookieJarI;

// One cookie as the editor knows it.
struct CookieEntry {
    std::u16string url;  // "http://" + host and path where it was found; empty when typed
    std::u16string name;
    std::u16string value;
    bool seen = false;  // work flag of ApplyCookieText
};

// An expiry date for written cookies (the time of day is always 00:00:00 GMT).
using CookieExpiration = std::optional<std::chrono::year_month_day>;

// The candidate URLs for a page, without their "http://": for each domain from the host's last
// two labels to the whole host, the domain, then the domain with each prefix of "/" + path that
// ends just before or just after a "/", then the domain with "/" and the whole path. Nothing
// for a URL that is not http or https.
std::vector<std::u16string> CookieCandidates(std::u16string_view pageUrl);

// Cuts cookie text at ";" into entries for `url`: leading spaces skipped; "name=value" split
// at the first "=" that is not the first character; a piece without one is a name with an
// empty value; empty pieces are dropped.
std::vector<CookieEntry> ParseCookieText(std::u16string_view text, std::u16string_view url);

// "ddd, dd-MMM-yyyy 00:00:00 GMT" in English.
std::u16string CookieExpiryText(const std::chrono::year_month_day& date);

// Writes name "=" value (with "; expires = " and the date when one is given) at `url`.
[[nodiscard]] bool SetCookie(CookieJarI& jar,
                             const CookieEntry& entry,
                             const CookieExpiration& expiration,
                             std::u16string_view url);
// Removes the cookie `name` at `url`: an empty value that expired on 1 January 1970.
[[nodiscard]] bool DeleteCookie(CookieJarI& jar, std::u16string_view name, std::u16string_view url);

class CookieList {
  public:
    explicit CookieList(CookieJarI& jar);

    // Reads the page's cookies, candidate by candidate (always through "http://", also for
    // https pages): what a candidate adds to the text of the one before is new there.
    void LoadCookies(std::u16string_view pageUrl);
    // One "name=value\r\n" line per distinct name, with the value of its first entry, the lines
    // in reverse list order.
    std::u16string CookieText() const;
    // Writes the edited `text` back: changed or new lines are set (at every url their name was
    // listed at, or at the page URL); a line as it was shown is left alone unless an expiration
    // is given, even where a deeper url holds another value under its name; names no longer in
    // the text are deleted at every url they were listed at.
    // False when any write failed (the others are still made).
    [[nodiscard]] bool ApplyCookieText(std::u16string_view text,
                                       const CookieExpiration& expiration);

    // The entries in list order: by url (UTF-16 code units), then in the order added.
    std::vector<CookieEntry> Entries() const;
    const std::u16string& pageUrl() const { return m_pageUrl; }

  private:
    void Add(std::vector<CookieEntry> entries);

    CookieJarI& m_jar;
    std::multimap<std::u16string, CookieEntry> m_entries;
    std::u16string m_pageUrl;
};

}  // namespace lumexo
