#pragma once
// The URL cache of the current profile: an index in the profile's Internet store and the cached
// files in its "cache" folder (platform/inet/store_folder.h: one per integrity level), shared by
// every process of the profile at that level.
//
// Entries are files (bodies of HTTP responses), history entries (written by the history store)
// and cookie entries. A cookie entry is not stored on its own: each domain and path that holds
// cookies is one entry "Cookie:<user>@<domain><path>", whose last access is that of its newest
// cookie; deleting it deletes those cookies.
//
// Thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wall_clock.h"
#include "platform/base/win_types.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/inet_database.h"
#include "platform/system/scoped_fd.h"

namespace lumexo {

// Entry type flags.
inline constexpr DWORD NORMAL_CACHE_ENTRY = 0x00000001;
inline constexpr DWORD STICKY_CACHE_ENTRY = 0x00000004;
inline constexpr DWORD SPARSE_CACHE_ENTRY = 0x00010000;
inline constexpr DWORD COOKIE_CACHE_ENTRY = 0x00100000;
inline constexpr DWORD URLHISTORY_CACHE_ENTRY = 0x00200000;

// One cache entry. Times are file times (100 ns since 1601, UTC).
struct INTERNET_CACHE_ENTRY_INFO {
    std::u16string lpszSourceUrlName;
    std::u16string lpszLocalFileName;  // empty for cookie and history entries
    DWORD CacheEntryType = 0;
    DWORD dwUseCount = 0;
    std::uint64_t dwSize = 0;
    std::uint64_t LastModifiedTime = 0;
    std::uint64_t LastAccessTime = 0;
    std::u16string lpHeaderInfo;
    std::u16string lpszFileExtension;
};

namespace inet {

// The bytes the original platform needs for an entry: its fixed record plus each text with its
// terminator. Callers size their entry buffers by it (see the cache functions).
DWORD CacheEntryInfoSize(const INTERNET_CACHE_ENTRY_INFO& entry);

class UrlCache {
  public:
    UrlCache(std::shared_ptr<InetDatabase> database, const WallClock& clock);

    // The cache of the current profile on the system clock; null when it cannot be opened.
    static std::unique_ptr<UrlCache> ForProfile();

    // Creates a new, empty, uniquely named file for a body of `url` in the cache folder (named
    // after the URL's last path piece, "[n]" and the extension, which is given without ".").
    // Nothing when the folder or file cannot be created.
    std::optional<std::string> CreateEntryFile(std::u16string_view url,
                                               std::u16string_view extension);

    // A new entry file as CreateEntryFile makes it, answered with the descriptor of its
    // exclusive create, open for writing and holding an exclusive lock (flock): while the lock
    // is held the file is in use, and a sweep of leftovers leaves it alone.
    struct OpenFile {
        std::string path;
        ScopedFd fd;
    };
    std::optional<OpenFile> OpenEntryFile(std::u16string_view url, std::u16string_view extension);

    // Records `url` with its type, local file (may be empty) and headers in one transaction;
    // replaces an earlier entry of the URL, deleting its old file. False when the store fails.
    bool CommitEntry(std::u16string_view url,
                     const std::string& localFile,
                     DWORD type,
                     std::u16string_view headers);

    // An entry to record whose file size is known (the caller holds the file open).
    struct NewEntry {
        std::u16string_view url;
        std::string_view localFile;
        DWORD type = NORMAL_CACHE_ENTRY;
        std::u16string_view headers;
        std::uint64_t size = 0;
    };
    // Records every entry, in order, in one transaction (a later entry of the same URL replaces
    // an earlier one); the files they replace are deleted once it is committed. False when the
    // store fails: then none of them is recorded.
    bool CommitEntries(const std::vector<NewEntry>& entries);

    // Whether an entry names `localFile` as its file.
    bool HasEntryFile(const std::string& localFile);

    std::optional<INTERNET_CACHE_ENTRY_INFO> Lookup(std::u16string_view url);

    // Marks an entry as used now. False when it does not exist.
    bool Touch(std::u16string_view url);

    // Deletes the entry of `url` and its file. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or
    // ERROR_ACCESS_DENIED (store failure).
    LSTATUS Delete(std::u16string_view url);

    // Every entry, cookie entries included, ordered by source URL.
    std::vector<INTERNET_CACHE_ENTRY_INFO> Snapshot();

    std::string CacheFolder() const;

  private:
    std::shared_ptr<InetDatabase> m_database;
    const WallClock& m_clock;
    CookieStore m_cookies;
};

}  // namespace inet
}  // namespace lumexo
