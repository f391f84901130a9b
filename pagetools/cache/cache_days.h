#pragma once
// The URL cache as the cache editor sees it: entries sorted into days (their last access in
// local time) and kinds (files and cookies; history entries are neither and never touched),
// the day summary with its list lines, deleting by day and kind, and where the selection goes
// after the list is filled again.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/inet/url_cache.h"

namespace lumexo {

enum class CacheKind { kFiles = 1, kCookies = 2 };

// A calendar day; days compare by year, then month, then day.
struct CacheDay {
    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;  // 0 = Sunday, carried along for the list line

    friend bool operator==(const CacheDay& a, const CacheDay& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    }
    friend std::strong_ordering operator<=>(const CacheDay& a, const CacheDay& b) {
        if (auto order = a.year <=> b.year; order != 0)
            return order;
        if (auto order = a.month <=> b.month; order != 0)
            return order;
        return a.day <=> b.day;
    }
};

struct DayCounts {
    int files = 0;
    int cookies = 0;
};

using DaySummary = std::map<CacheDay, DayCounts>;

// The kind of an entry by its type flags; none for a history entry that is no cookie entry.
std::optional<CacheKind> KindOfCacheEntry(DWORD entryType);
// The local day of a last-access file time.
CacheDay DayOfFileTime(std::uint64_t fileTime);

// Calls `visit` for every entry of the cache, starting with an 8192-byte entry buffer and
// retrying with twice the size asked for when the cache says it is too small.
void ForEachCacheEntry(const std::function<void(const INTERNET_CACHE_ENTRY_INFO&)>& visit);

// The files and cookies of each day, days ascending.
DaySummary SummariseCache();

// "ddd\tMMM dd\t<n> file(s)\t<n> cookie(s)".
std::u16string DayLineText(const CacheDay& day, const DayCounts& counts);

// Deletes every entry of `kind` last used on one of `days`; entries that cannot be deleted are
// skipped. Answers how many were deleted.
int DeleteCacheEntries(const std::set<CacheDay>& days, CacheKind kind);

// The source URLs of the entries of `kind` last used on one of `days`, ascending by code unit.
std::set<std::u16string> CacheUrlsOf(const std::set<CacheDay>& days, CacheKind kind);

// Where the selection goes after the day list was filled again: the lines whose days were
// selected before stay selected; when none of them is left, the line after the last line
// before a formerly selected day (or that line itself when it is the last) is selected.
// `remembered` is the line to scroll to (the first selected), and `topIndex` the first line to
// show, so that it is the sixth visible one; -1 and 0 when nothing is selected.
struct RestoredSelection {
    std::vector<int> selected;
    int remembered = -1;
    int topIndex = 0;
};
RestoredSelection RestoreSelection(const std::vector<CacheDay>& lines,
                                   const std::set<CacheDay>& selectedBefore);

}  // namespace lumexo
