#include "platform/inet/url_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/inet/inet_queries.h"
#include "platform/inet/session_cookies.h"
#include "platform/sqlite/sqlite_database.h"
#include "platform/url/url_crack.h"

namespace lumexo::inet {
namespace {

// sizeof the original's entry record on its 32-bit build.
constexpr DWORD kFixedEntryBytes = 80;

std::u16string ExtensionOf(const std::string& file) {
    std::size_t slash = file.rfind('/');
    std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return U16(file.substr(dot + 1));
}

// The last path piece of a URL reduced to safe file-name characters, without extension.
std::string BaseNameOf(std::u16string_view url) {
    std::u16string path;
    if (std::optional<CrackedUrl> cracked = CrackUrl(url))
        path = cracked->path;
    std::size_t slash = path.rfind(u'/');
    std::u16string piece = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (std::size_t dot = piece.rfind(u'.'); dot != std::u16string::npos)
        piece.resize(dot);
    std::string base;
    for (char16_t c : piece) {
        bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        base += safe ? static_cast<char>(c) : '_';
        if (base.size() >= 64)
            break;
    }
    return base.empty() ? "index" : base;
}

INTERNET_CACHE_ENTRY_INFO EntryOfRow(const sql::Statement& row) {
    INTERNET_CACHE_ENTRY_INFO entry;
    entry.lpszSourceUrlName = ColumnText(row, 0);
    entry.CacheEntryType = static_cast<DWORD>(row.ColumnInt(1));
    entry.lpszLocalFileName = ColumnText(row, 2);
    entry.dwSize = static_cast<std::uint64_t>(row.ColumnInt(3));
    entry.LastAccessTime = static_cast<std::uint64_t>(row.ColumnInt(4));
    entry.LastModifiedTime = static_cast<std::uint64_t>(row.ColumnInt(5));
    entry.lpHeaderInfo = ColumnText(row, 6);
    entry.lpszFileExtension = ExtensionOf(U8(entry.lpszLocalFileName));
    return entry;
}

INTERNET_CACHE_ENTRY_INFO EntryOfGroup(const CookieGroup& group) {
    INTERNET_CACHE_ENTRY_INFO entry;
    entry.lpszSourceUrlName = CookieEntryUrl(group.domain, group.path);
    entry.CacheEntryType = NORMAL_CACHE_ENTRY | COOKIE_CACHE_ENTRY;
    entry.dwUseCount = static_cast<DWORD>(group.count);
    entry.LastAccessTime = group.lastAccessFileTime;
    entry.LastModifiedTime = group.lastAccessFileTime;
    return entry;
}

}  // namespace

DWORD CacheEntryInfoSize(const INTERNET_CACHE_ENTRY_INFO& entry) {
    auto bytes = [](const std::u16string& text) {
        return static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    };
    return kFixedEntryBytes + bytes(entry.lpszSourceUrlName) + bytes(entry.lpszLocalFileName) +
           bytes(entry.lpHeaderInfo) + bytes(entry.lpszFileExtension);
}

UrlCache::UrlCache(std::shared_ptr<InetDatabase> database, const WallClock& clock)
    : m_database(database), m_clock(clock), m_cookies(database, clock) {}

std::unique_ptr<UrlCache> UrlCache::ForProfile() {
    WatchEndOfBrowserSession();
    std::shared_ptr<InetDatabase> database = InetDatabase::ForProfile();
    if (!database)
        return nullptr;
    return std::make_unique<UrlCache>(std::move(database), SystemWallClock());
}

std::string UrlCache::CacheFolder() const {
    return m_database->folder() + "/cache";
}

std::optional<std::string> UrlCache::CreateEntryFile(std::u16string_view url,
                                                     std::u16string_view extension) {
    std::optional<OpenFile> file = OpenEntryFile(url, extension);
    if (!file)
        return std::nullopt;
    return std::move(file->path);
}

std::optional<UrlCache::OpenFile> UrlCache::OpenEntryFile(std::u16string_view url,
                                                          std::u16string_view extension) {
    std::string folder = CacheFolder();
    if (!MakeDirectories(folder, 0700))
        return std::nullopt;
    std::string base = folder + "/" + BaseNameOf(url);
    // Appended rather than "." + U8(...): GCC 12 at -O3 reports that insertion into a temporary
    // as an overlapping copy (-Wrestrict), though none can occur.
    std::string suffix;
    if (!extension.empty()) {
        suffix += '.';
        suffix += U8(extension);
    }
    for (int n = 1; n <= 10000; ++n) {
        std::string path = base + "[" + std::to_string(n) + "]" + suffix;
        ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno != EEXIST)
                return std::nullopt;
            continue;
        }
        // A sweep that took the lock first removed the name: the file is gone, take another.
        struct stat info {};
        if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &info) != 0)
            return std::nullopt;
        if (info.st_nlink == 0)
            continue;
        return OpenFile{std::move(path), std::move(fd)};
    }
    return std::nullopt;
}

bool UrlCache::CommitEntry(std::u16string_view url,
                           const std::string& localFile,
                           DWORD type,
                           std::u16string_view headers) {
    std::uint64_t size = 0;
    if (!localFile.empty()) {
        struct stat info {};
        if (::stat(localFile.c_str(), &info) != 0)
            return false;
        size = static_cast<std::uint64_t>(info.st_size);
    }
    return CommitEntries(
        {{.url = url, .localFile = localFile, .type = type, .headers = headers, .size = size}});
}

bool UrlCache::CommitEntries(const std::vector<NewEntry>& entries) {
    if (entries.empty())
        return true;
    const auto now = static_cast<std::int64_t>(FileTimeFromUnixMs(m_clock.NowUnixMs()));
    std::vector<std::string> replaced;
    {
        auto lock = m_database->Lock();
        const bool committed = m_database->InTransaction([&] {
            for (const NewEntry& entry : entries) {
                // Each statement is reset as it goes out of scope, ready for the next entry.
                sql::Statement select = m_database->Prepare(inet_sql::kCacheEntryByUrl);
                if (!select)
                    return false;
                BindText(select, 1, entry.url);
                const int found = select.Step();
                if (found == SQLITE_ROW) {
                    std::string old = U8(ColumnText(select, 2));
                    // The old file goes only once no entry names it.
                    if (!old.empty() && old != entry.localFile)
                        replaced.push_back(std::move(old));
                } else if (found != SQLITE_DONE) {
                    return false;
                }
                sql::Statement upsert = m_database->Prepare(inet_sql::kUpsertCacheEntry);
                if (!upsert)
                    return false;
                BindText(upsert, 1, entry.url);
                upsert.Bind(2, entry.type);
                BindText(upsert, 3, Utf8ToUtf16(entry.localFile));
                upsert.Bind(4, static_cast<std::int64_t>(entry.size));
                upsert.Bind(5, now);
                upsert.Bind(6, now);
                BindText(upsert, 7, entry.headers);
                if (upsert.Step() != SQLITE_DONE)
                    return false;
            }
            return true;
        });
        if (!committed)
            return false;
    }
    // A file that is already gone is fine.
    for (const std::string& file : replaced)
        ::unlink(file.c_str());
    return true;
}

bool UrlCache::HasEntryFile(const std::string& localFile) {
    auto lock = m_database->Lock();
    sql::Statement select = m_database->Prepare(inet_sql::kCacheEntryByFile);
    if (!select)
        return true;  // unknown: treat the file as in use
    BindText(select, 1, U16(localFile));
    return select.Step() != SQLITE_DONE;
}

std::optional<INTERNET_CACHE_ENTRY_INFO> UrlCache::Lookup(std::u16string_view url) {
    std::u16string domain, path;
    if (SplitCookieEntryUrl(url, &domain, &path)) {
        std::optional<CookieGroup> group = m_cookies.FindGroup(domain, path);
        if (!group)
            return std::nullopt;
        return EntryOfGroup(*group);
    }
    auto lock = m_database->Lock();
    sql::Statement select = m_database->Prepare(inet_sql::kCacheEntryByUrl);
    if (!select)
        return std::nullopt;
    BindText(select, 1, url);
    if (select.Step() != SQLITE_ROW)
        return std::nullopt;
    return EntryOfRow(select);
}

bool UrlCache::Touch(std::u16string_view url) {
    auto lock = m_database->Lock();
    sql::Statement update = m_database->Prepare(inet_sql::kTouchCacheEntry);
    if (!update)
        return false;
    BindText(update, 1, url);
    update.Bind(2, static_cast<std::int64_t>(FileTimeFromUnixMs(m_clock.NowUnixMs())));
    return update.Step() == SQLITE_DONE && m_database->Changes() > 0;
}

LSTATUS UrlCache::Delete(std::u16string_view url) {
    std::u16string domain, path;
    if (SplitCookieEntryUrl(url, &domain, &path)) {
        if (!m_cookies.FindGroup(domain, path))
            return ERROR_FILE_NOT_FOUND;
        return m_cookies.DeleteGroup(domain, path) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }
    std::optional<INTERNET_CACHE_ENTRY_INFO> entry = Lookup(url);
    if (!entry)
        return ERROR_FILE_NOT_FOUND;
    {
        auto lock = m_database->Lock();
        sql::Statement erase = m_database->Prepare(inet_sql::kDeleteCacheEntry);
        if (!erase)
            return ERROR_ACCESS_DENIED;
        BindText(erase, 1, url);
        if (erase.Step() != SQLITE_DONE)
            return ERROR_ACCESS_DENIED;
    }
    if (!entry->lpszLocalFileName.empty())
        ::unlink(U8(entry->lpszLocalFileName).c_str());
    return ERROR_SUCCESS;
}

std::vector<INTERNET_CACHE_ENTRY_INFO> UrlCache::Snapshot() {
    std::vector<INTERNET_CACHE_ENTRY_INFO> entries;
    for (const CookieGroup& group : m_cookies.Groups())
        entries.push_back(EntryOfGroup(group));
    {
        auto lock = m_database->Lock();
        sql::Statement select = m_database->Prepare(inet_sql::kAllCacheEntries);
        if (select) {
            while (select.Step() == SQLITE_ROW)
                entries.push_back(EntryOfRow(select));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.lpszSourceUrlName < b.lpszSourceUrlName;
    });
    return entries;
}

}  // namespace lumexo::inet
