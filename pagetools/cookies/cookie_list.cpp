#include "pagetools/cookies/cookie_list.h"

#include <array>

#include "pagetools/cookies/cookie_jar.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kHttpPrefix = u"http://";

// The host and the path (without its query) of an http or https URL.
bool SplitHttpUrl(std::u16string_view url, std::u16string_view* host, std::u16string_view* path) {
    std::size_t start = 0;
    if (StartsWithIgnoreCase(url, u"http://"))
        start = 7;
    else if (StartsWithIgnoreCase(url, u"https://"))
        start = 8;
    else
        return false;
    const std::u16string_view rest = url.substr(start);
    const std::size_t slash = rest.find(u'/');
    *host = rest.substr(0, slash);
    if (slash == std::u16string_view::npos) {
        *path = {};
        return true;
    }
    const std::u16string_view afterSlash = rest.substr(slash + 1);
    *path = afterSlash.substr(0, afterSlash.find(u'?'));
    return true;
}

std::u16string TwoDigits(unsigned value) {
    std::u16string text;
    text += static_cast<char16_t>(u'0' + value / 10 % 10);
    text += static_cast<char16_t>(u'0' + value % 10);
    return text;
}

}  // namespace

std::vector<std::u16string> CookieCandidates(std::u16string_view pageUrl) {
    std::vector<std::u16string> candidates;
    std::u16string_view host;
    std::u16string_view path;
    if (!SplitHttpUrl(pageUrl, &host, &path))
        return candidates;
    const std::u16string rest = u"/" + std::u16string(path);
    // The first domain: the last two labels, or the whole host when it has no dot.
    std::size_t domainStart = 0;
    if (const std::size_t lastDot = host.rfind(u'.'); lastDot != std::u16string_view::npos) {
        const std::size_t secondDot =
            lastDot == 0 ? std::u16string_view::npos : host.rfind(u'.', lastDot - 1);
        domainStart = secondDot == std::u16string_view::npos ? 0 : secondDot + 1;
    }
    for (;;) {
        const std::u16string domain(host.substr(domainStart));
        candidates.push_back(domain);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != u'/')
                continue;
            if (i > 0)
                candidates.push_back(domain + rest.substr(0, i));
            candidates.push_back(domain + rest.substr(0, i + 1));
        }
        candidates.push_back(domain + rest);
        if (domainStart == 0)
            break;
        // One more label to the left.
        const std::size_t dot =
            domainStart >= 2 ? host.rfind(u'.', domainStart - 2) : std::u16string_view::npos;
        domainStart = dot == std::u16string_view::npos ? 0 : dot + 1;
    }
    return candidates;
}

std::vector<CookieEntry> ParseCookieText(std::u16string_view text, std::u16string_view url) {
    std::vector<CookieEntry> entries;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view piece = text.substr(start, end - start);
        while (!piece.empty() && piece.front() == u' ')
            piece.remove_prefix(1);
        if (!piece.empty()) {
            CookieEntry entry;
            entry.url = std::u16string(url);
            const std::size_t equals = piece.find(u'=', 1);
            if (equals != std::u16string_view::npos) {
                entry.name = std::u16string(piece.substr(0, equals));
                entry.value = std::u16string(piece.substr(equals + 1));
            } else {
                entry.name = std::u16string(piece);
            }
            entries.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return entries;
}

std::u16string CookieExpiryText(const std::chrono::year_month_day& date) {
    static constexpr std::array<std::u16string_view, 7> kDays = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                                 u"Thu", u"Fri", u"Sat"};
    static constexpr std::array<std::u16string_view, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                                    u"May", u"Jun", u"Jul", u"Aug",
                                                                    u"Sep", u"Oct", u"Nov", u"Dec"};
    const std::chrono::weekday weekday{std::chrono::sys_days(date)};
    std::u16string text(kDays[weekday.c_encoding()]);
    text += u", " + TwoDigits(static_cast<unsigned>(date.day())) + u"-";
    text += kMonths[(static_cast<unsigned>(date.month()) + 11) % 12];
    text += u"-" + U16(std::to_string(static_cast<int>(date.year())));
    text += u" 00:00:00 GMT";
    return text;
}

bool SetCookie(CookieJarI& jar,
               const CookieEntry& entry,
               const CookieExpiration& expiration,
               std::u16string_view url) {
    std::u16string data = entry.name + u"=" + entry.value;
    if (expiration && static_cast<int>(expiration->year()) != 0)
        data += u"; expires = " + CookieExpiryText(*expiration);
    return jar.Set(url, data);
}

bool DeleteCookie(CookieJarI& jar, std::u16string_view name, std::u16string_view url) {
    using namespace std::chrono;
    CookieEntry entry;
    entry.name = std::u16string(name);
    return SetCookie(jar, entry, year_month_day{year{1970}, January, day{1}}, url);
}

CookieList::CookieList(CookieJarI& jar) : m_jar(jar) {}

void CookieList::Add(std::vector<CookieEntry> entries) {
    for (CookieEntry& entry : entries) {
        std::u16string url = entry.url;
        m_entries.emplace(std::move(url), std::move(entry));
    }
}

void CookieList::LoadCookies(std::u16string_view pageUrl) {
    m_entries.clear();
    m_pageUrl = std::u16string(pageUrl);
    std::u16string previous;
    for (const std::u16string& candidate : CookieCandidates(pageUrl)) {
        const std::u16string url = std::u16string(kHttpPrefix) + candidate;
        std::optional<std::u16string> text = m_jar.Get(url);
        if (!text || text->empty())
            continue;
        if (text->size() > previous.size()) {
            // The store puts what a more specific URL adds before or after the text of the
            // less specific one.
            const std::u16string_view added =
                text->starts_with(previous)
                    ? std::u16string_view(*text).substr(previous.size())
                    : std::u16string_view(*text).substr(0, text->size() - previous.size());
            Add(ParseCookieText(added, url));
        }
        previous = std::move(*text);
    }
}

std::vector<CookieEntry> CookieList::Entries() const {
    std::vector<CookieEntry> entries;
    entries.reserve(m_entries.size());
    for (const auto& [url, entry] : m_entries)
        entries.push_back(entry);
    return entries;
}

std::u16string CookieList::CookieText() const {
    const std::vector<CookieEntry> entries = Entries();
    std::u16string text;
    for (std::size_t i = entries.size(); i-- > 0;) {
        bool earlier = false;
        for (std::size_t j = 0; j < i && !earlier; ++j)
            earlier = entries[j].name == entries[i].name;
        if (!earlier)
            text += entries[i].name + u"=" + entries[i].value + u"\r\n";
    }
    return text;
}

bool CookieList::ApplyCookieText(std::u16string_view text, const CookieExpiration& expiration) {
    std::u16string lines(text);
    for (char16_t& c : lines) {
        if (c == u'\r')
            c = u';';
        else if (c == u'\n')
            c = u' ';
    }
    const std::vector<CookieEntry> edited = ParseCookieText(lines, u"");
    for (auto& [url, existing] : m_entries)
        existing.seen = false;
    bool ok = true;
    for (const CookieEntry& wanted : edited) {
        // The user saw one line per name, with the value of its first entry. A line left as it
        // was shown is no change, also where a deeper url holds another value under that name:
        // writing it there would overwrite a value the user never saw.
        const CookieEntry* shown = nullptr;
        for (const auto& [url, existing] : m_entries) {
            if (existing.name == wanted.name) {
                shown = &existing;
                break;
            }
        }
        const bool unchanged = !expiration && shown && shown->value == wanted.value;
        bool listed = false;
        for (auto& [url, existing] : m_entries) {
            if (existing.name != wanted.name)
                continue;
            listed = true;
            if (!unchanged)
                ok = SetCookie(m_jar, wanted, expiration, existing.url) && ok;
            existing.seen = true;
        }
        if (!listed)
            ok = SetCookie(m_jar, wanted, expiration, m_pageUrl) && ok;
    }
    for (const auto& [url, existing] : m_entries) {
        if (!existing.seen)
            ok = DeleteCookie(m_jar, existing.name, existing.url) && ok;
    }
    return ok;
}

}  // namespace lumexo
