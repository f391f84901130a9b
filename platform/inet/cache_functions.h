#pragma once
// The URL cache and cookie functions of the Internet library, over the current profile's store
// (see url_cache.h and cookie_store.h for what is kept and how cookies match).
//
// Every function sets GetLastError() when it fails.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/inet/url_cache.h"

namespace lumexo {

// An enumeration of the cache, from FindFirstUrlCacheEntry to FindCloseUrlCache.
enum class HURLCACHEFIND : std::uintptr_t {};
inline constexpr HURLCACHEFIND kNullCacheFind{0};

// Entry buffers: `*size` is the caller's buffer size in bytes. When the entry needs more
// (inet::CacheEntryInfoSize), the call fails with ERROR_INSUFFICIENT_BUFFER, sets `*size` to
// the bytes needed and fills nothing; the enumeration does not move on, so the caller retries
// with a larger buffer. A null `entry` only asks for the size.

// Starts an enumeration of the entries whose source URL begins with `pattern` (any case);
// an empty pattern (or "*") enumerates everything. A snapshot is taken, so entries may be
// deleted while enumerating. Null with ERROR_NO_MORE_ITEMS for an empty cache.
HURLCACHEFIND FindFirstUrlCacheEntry(std::u16string_view pattern,
                                     INTERNET_CACHE_ENTRY_INFO* entry,
                                     DWORD* size);
// The next entry; false with ERROR_NO_MORE_ITEMS at the end.
bool FindNextUrlCacheEntry(HURLCACHEFIND find, INTERNET_CACHE_ENTRY_INFO* entry, DWORD* size);
bool FindCloseUrlCache(HURLCACHEFIND find);

// The entry of one source URL; false with ERROR_FILE_NOT_FOUND when there is none.
bool GetUrlCacheEntryInfo(std::u16string_view url, INTERNET_CACHE_ENTRY_INFO* entry, DWORD* size);

// Deletes the entry of a source URL (its file too; for a cookie entry, its cookies). False
// with ERROR_FILE_NOT_FOUND when there is none.
bool DeleteUrlCacheEntry(std::u16string_view url);

// A new local file for a body of `url` (the extension without "."), to be filled and then
// committed. False when the cache folder cannot take one.
bool CreateUrlCacheEntry(std::u16string_view url,
                         std::u16string_view extension,
                         std::u16string& localFile);
// Records an entry: a file entry with the local file it was stored in, or a history entry
// (URLHISTORY_CACHE_ENTRY) without one.
bool CommitUrlCacheEntry(std::u16string_view url,
                         std::u16string_view localFile,
                         DWORD entryType,
                         std::u16string_view headers);

// The cookie text that would be sent to `url` (name=value pieces joined by "; "). `cookieName`
// is not supported and must be empty. With a null `cookieData`, only the size is asked: `*size`
// becomes the characters needed, terminator included. With data, `*size` is the capacity in
// characters; too small fails with ERROR_INSUFFICIENT_BUFFER and the size needed. No cookie:
// false with ERROR_NO_MORE_ITEMS.
[[nodiscard]] bool InternetGetCookie(std::u16string_view url,
                                     std::u16string_view cookieName,
                                     std::u16string* cookieData,
                                     DWORD* size);

// Sets a cookie for `url` from cookie data ("name=value; expires=...; path=...; domain=...");
// with a `cookieName`, `cookieData` is its value and attributes. An expiry in the past deletes
// the cookie. False (ERROR_INVALID_PARAMETER) when the URL or data are not acceptable.
[[nodiscard]] bool InternetSetCookie(std::u16string_view url,
                                     std::u16string_view cookieName,
                                     std::u16string_view cookieData);

}  // namespace lumexo
