#include "pagetools/cache/cache_days.h"

#include "platform/base/date_time.h"
#include "platform/base/format.h"
#include "platform/inet/cache_functions.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

constexpr DWORD kFirstEntryBufferSize = 8192;
// Lines above the remembered one when the list is scrolled to it.
constexpr int kLinesAboveRemembered = 5;

}  // namespace

std::optional<CacheKind> KindOfCacheEntry(DWORD entryType) {
    if (entryType & COOKIE_CACHE_ENTRY)
        return CacheKind::kCookies;
    if (entryType & URLHISTORY_CACHE_ENTRY)
        return std::nullopt;
    return CacheKind::kFiles;
}

CacheDay DayOfFileTime(std::uint64_t fileTime) {
    std::uint64_t local = 0;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(fileTime, &local))
        local = fileTime;
    if (!FileTimeToSystemTime(local, &parts))
        return {};
    return {parts.wYear, parts.wMonth, parts.wDay, parts.wDayOfWeek};
}

void ForEachCacheEntry(const std::function<void(const INTERNET_CACHE_ENTRY_INFO&)>& visit) {
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = kFirstEntryBufferSize;
    HURLCACHEFIND find = FindFirstUrlCacheEntry(u"", &entry, &size);
    if (find == kNullCacheFind && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        size *= 2;
        find = FindFirstUrlCacheEntry(u"", &entry, &size);
    }
    if (find == kNullCacheFind)
        return;
    for (;;) {
        visit(entry);
        size = std::max(size, kFirstEntryBufferSize);
        if (FindNextUrlCacheEntry(find, &entry, &size))
            continue;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        size *= 2;
        if (!FindNextUrlCacheEntry(find, &entry, &size))
            break;
    }
    (void)FindCloseUrlCache(find);
}

DaySummary SummariseCache() {
    DaySummary summary;
    ForEachCacheEntry([&](const INTERNET_CACHE_ENTRY_INFO& entry) {
        const std::optional<CacheKind> kind = KindOfCacheEntry(entry.CacheEntryType);
        if (!kind)
            return;
        DayCounts& counts = summary[DayOfFileTime(entry.LastAccessTime)];
        if (*kind == CacheKind::kCookies)
            ++counts.cookies;
        else
            ++counts.files;
    });
    return summary;
}

std::u16string DayLineText(const CacheDay& day, const DayCounts& counts) {
    SYSTEMTIME parts;
    parts.wYear = static_cast<std::uint16_t>(day.year);
    parts.wMonth = static_cast<std::uint16_t>(day.month);
    parts.wDay = static_cast<std::uint16_t>(day.day);
    parts.wDayOfWeek = static_cast<std::uint16_t>(day.dayOfWeek);
    return Format(u"%s\t%s\t%d %s\t%d %s", GetDateFormat(0, parts, u"ddd"),
                  GetDateFormat(0, parts, u"MMM dd"), counts.files,
                  std::u16string(counts.files == 1 ? u"file" : u"files"), counts.cookies,
                  std::u16string(counts.cookies == 1 ? u"cookie" : u"cookies"));
}

int DeleteCacheEntries(const std::set<CacheDay>& days, CacheKind kind) {
    std::vector<std::u16string> doomed;
    ForEachCacheEntry([&](const INTERNET_CACHE_ENTRY_INFO& entry) {
        if (KindOfCacheEntry(entry.CacheEntryType) == kind &&
            days.contains(DayOfFileTime(entry.LastAccessTime)))
            doomed.push_back(entry.lpszSourceUrlName);
    });
    int deleted = 0;
    for (const std::u16string& url : doomed) {
        // In use or already gone: skipped, and the refill shows what remains.
        if (DeleteUrlCacheEntry(url))
            ++deleted;
    }
    return deleted;
}

std::set<std::u16string> CacheUrlsOf(const std::set<CacheDay>& days, CacheKind kind) {
    std::set<std::u16string> urls;
    ForEachCacheEntry([&](const INTERNET_CACHE_ENTRY_INFO& entry) {
        if (KindOfCacheEntry(entry.CacheEntryType) == kind &&
            days.contains(DayOfFileTime(entry.LastAccessTime)))
            urls.insert(entry.lpszSourceUrlName);
    });
    return urls;
}

RestoredSelection RestoreSelection(const std::vector<CacheDay>& lines,
                                   const std::set<CacheDay>& selectedBefore) {
    RestoredSelection result;
    int lastBefore = -1;
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        const CacheDay& day = lines[static_cast<std::size_t>(line)];
        if (selectedBefore.contains(day)) {
            result.selected.push_back(line);
            if (result.remembered < 0)
                result.remembered = line;
        }
        if (!selectedBefore.empty() && day < *selectedBefore.rbegin())
            lastBefore = line;
    }
    if (result.selected.empty() && !lines.empty()) {
        const int last = static_cast<int>(lines.size()) - 1;
        const int line = lastBefore < last ? lastBefore + 1 : last;
        result.selected.push_back(line);
        result.remembered = line;
    }
    result.topIndex = std::max(0, result.remembered - kLinesAboveRemembered);
    return result;
}

}  // namespace lumexo
