/*
 * Offers URL cache and cookie calls in the WinINet style on top of the profile's cache and cookie
 * stores. Failures come back as false or a null find handle, with the reason in the last error.
 * Calls that read or change the cache open it through OpenCache, while an enumeration copies its
 * matches once and is then served from a table keyed by handle. Sizes are passed in and out, so a
 * caller can learn the size needed and call again.
 */
#include "platform/inet/cache_functions.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/text.h"
#include "platform/inet/cache_writer.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

// The matches as they were when the search began; later changes to the cache do not show. `next`
// is the index of the entry to hand out next.
struct Enumeration {
    std::vector<INTERNET_CACHE_ENTRY_INFO> entries;
    std::size_t next = 0;
};

// The mutex guards both the map and lastId. Ids count up from 1 and are not reused after a close,
// so a stale handle is not found instead of reaching a newer search.
struct EnumerationTable {
    std::mutex mutex;
    std::map<std::uintptr_t, Enumeration> open;
    std::uintptr_t lastId = 0;
};

EnumerationTable& Enumerations() {
    static EnumerationTable table;
    return table;
}

// Returns false so that a caller can set the error and leave in one statement.
bool Fail(LSTATUS error) {
    SetLastError(static_cast<DWORD>(error));
    return false;
}

// Hands `source` to the caller when it fits the caller's buffer.
bool Deliver(const INTERNET_CACHE_ENTRY_INFO& source,
             INTERNET_CACHE_ENTRY_INFO* entry,
             DWORD* size) {
    // `size` is required, but a null `entry` is a way to ask for the size: it takes the
    // insufficient-buffer path below, which stores the bytes needed.
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD needed = inet::CacheEntryInfoSize(source);
    if (!entry || *size < needed) {
        *size = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *entry = source;
    *size = needed;
    return true;
}

// The pattern is a prefix compared without regard to ASCII case: "cookie:" is checked against the
// first 7 units of the URL. A "*" has a special meaning only when it is the whole pattern.
bool MatchesPattern(const std::u16string& url, std::u16string_view pattern) {
    if (pattern.empty() || pattern == u"*")
        return true;
    return url.size() >= pattern.size() &&
           AsciiLower(std::u16string_view(url).substr(0, pattern.size())) == AsciiLower(pattern);
}

// Sets the last error itself, so callers just return on null. Without the flush, a lookup could
// miss an entry whose transfer has just finished.
std::unique_ptr<inet::UrlCache> OpenCache() {
    // Entries of this process's finished transfers may still be on their way to the store.
    inet::CacheWriter::Instance().Flush();
    std::unique_ptr<inet::UrlCache> cache = inet::UrlCache::ForProfile();
    if (!cache)
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    return cache;
}

}  // namespace

HURLCACHEFIND FindFirstUrlCacheEntry(std::u16string_view pattern,
                                     INTERNET_CACHE_ENTRY_INFO* entry,
                                     DWORD* size) {
    std::unique_ptr<inet::UrlCache> cache = OpenCache();
    if (!cache)
        return kNullCacheFind;
    Enumeration enumeration;
    for (INTERNET_CACHE_ENTRY_INFO& item : cache->Snapshot()) {
        if (MatchesPattern(item.lpszSourceUrlName, pattern))
            enumeration.entries.push_back(std::move(item));
    }
    if (enumeration.entries.empty()) {
        Fail(ERROR_NO_MORE_ITEMS);
        return kNullCacheFind;
    }
    // Delivery comes before registration, so a buffer that is too small leaves no open handle
    // behind; the caller repeats the whole call, which takes a new snapshot.
    if (!Deliver(enumeration.entries.front(), entry, size))
        return kNullCacheFind;
    enumeration.next = 1;
    EnumerationTable& table = Enumerations();
    // The lock is taken only now, so reading and filtering the cache does not hold up other
    // enumerations.
    std::lock_guard lock(table.mutex);
    std::uintptr_t id = ++table.lastId;
    table.open.emplace(id, std::move(enumeration));
    return HURLCACHEFIND{id};
}

bool FindNextUrlCacheEntry(HURLCACHEFIND find, INTERNET_CACHE_ENTRY_INFO* entry, DWORD* size) {
    EnumerationTable& table = Enumerations();
    // Held through the delivery, since a close on another thread would otherwise destroy the
    // entries being copied.
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(static_cast<std::uintptr_t>(find));
    if (it == table.open.end())
        return Fail(ERROR_INVALID_HANDLE);
    Enumeration& enumeration = it->second;
    // Reaching the end does not close the search; its entries stay in the table until
    // FindCloseUrlCache.
    if (enumeration.next >= enumeration.entries.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    if (!Deliver(enumeration.entries[enumeration.next], entry, size))
        return false;
    // Advanced only after a delivery that worked, so a call that failed for lack of room can be
    // repeated for the same entry.
    ++enumeration.next;
    return true;
}

bool FindCloseUrlCache(HURLCACHEFIND find) {
    EnumerationTable& table = Enumerations();
    std::lock_guard lock(table.mutex);
    // erase answers how many it removed, so closing the same handle twice fails the second time.
    if (table.open.erase(static_cast<std::uintptr_t>(find)) == 0)
        return Fail(ERROR_INVALID_HANDLE);
    return true;
}

bool GetUrlCacheEntryInfo(std::u16string_view url, INTERNET_CACHE_ENTRY_INFO* entry, DWORD* size) {
    std::unique_ptr<inet::UrlCache> cache = OpenCache();
    if (!cache)
        return false;
    std::optional<INTERNET_CACHE_ENTRY_INFO> found = cache->Lookup(url);
    if (!found)
        return Fail(ERROR_FILE_NOT_FOUND);
    return Deliver(*found, entry, size);
}

bool DeleteUrlCacheEntry(std::u16string_view url) {
    std::unique_ptr<inet::UrlCache> cache = OpenCache();
    if (!cache)
        return false;
    // The store's own status becomes the last error when the deletion fails.
    LSTATUS status = cache->Delete(url);
    return status == ERROR_SUCCESS ? true : Fail(status);
}

bool CreateUrlCacheEntry(std::u16string_view url,
                         std::u16string_view extension,
                         std::u16string& localFile) {
    std::unique_ptr<inet::UrlCache> cache = OpenCache();
    if (!cache)
        return false;
    std::optional<std::string> path = cache->CreateEntryFile(url, extension);
    if (!path)
        return Fail(ERROR_ACCESS_DENIED);
    // Written only on success. CommitUrlCacheEntry takes a path in this form and turns it back
    // with U8.
    localFile = U16(*path);
    return true;
}

bool CommitUrlCacheEntry(std::u16string_view url,
                         std::u16string_view localFile,
                         DWORD entryType,
                         std::u16string_view headers) {
    std::unique_ptr<inet::UrlCache> cache = OpenCache();
    if (!cache)
        return false;
    if (!cache->CommitEntry(url, U8(localFile), entryType, headers))
        return Fail(ERROR_ACCESS_DENIED);
    return true;
}

bool InternetGetCookie(std::u16string_view url,
                       std::u16string_view cookieName,
                       std::u16string* cookieData,
                       DWORD* size) {
    // Asking for a single cookie by name is refused; the call answers only with the whole cookie
    // text for the URL.
    if (!size || !cookieName.empty())
        return Fail(ERROR_INVALID_PARAMETER);
    std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
    if (!store)
        return Fail(ERROR_ACCESS_DENIED);
    std::optional<std::u16string> text = store->CookieText(url);
    if (!text)
        return Fail(ERROR_NO_MORE_ITEMS);
    // Sizes count UTF-16 units, not bytes. For "a=b" a null `cookieData` or a size below 4 reports
    // 4, which includes a terminator, while a successful copy reports 3, the text alone.
    DWORD needed = static_cast<DWORD>(text->size() + 1);
    if (!cookieData) {
        *size = needed;
        return true;
    }
    if (*size < needed) {
        *size = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *cookieData = std::move(*text);
    *size = needed - 1;
    return true;
}

bool InternetSetCookie(std::u16string_view url,
                       std::u16string_view cookieName,
                       std::u16string_view cookieData) {
    std::unique_ptr<inet::CookieStore> store = inet::CookieStore::ForProfile();
    if (!store)
        return Fail(ERROR_ACCESS_DENIED);
    // With an empty name the data must already hold the whole cookie. Otherwise the two are
    // joined: "id" and "7; path=/" become "id=7; path=/".
    std::u16string data = cookieName.empty()
                              ? std::u16string(cookieData)
                              : std::u16string(cookieName) + u"=" + std::u16string(cookieData);
    // A cookie the store turns down is reported as an invalid parameter, apart from the access
    // error for a store that cannot be opened.
    if (!store->SetCookie(url, data, inet::CookieSource::kCaller))
        return Fail(ERROR_INVALID_PARAMETER);
    return true;
}

}  // namespace lumexo
