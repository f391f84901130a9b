#include "platform/inet/url_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <vector>

#include "platform/base/text.h"
#include "platform/inet/cache_functions.h"
#include "platform/system/last_error.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

bool FileExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(U8(path).c_str(), &info) == 0;
}

// Stores a body for `url` the way the HTTP side does: a new cache file, then the entry.
std::u16string CacheBody(std::u16string_view url, std::string_view body) {
    std::u16string file;
    EXPECT_TRUE(CreateUrlCacheEntry(url, u"htm", file));
    std::ofstream(U8(file), std::ios::binary) << body;
    EXPECT_TRUE(CommitUrlCacheEntry(url, file, NORMAL_CACHE_ENTRY, u"HTTP/1.0 200 OK\r\n"));
    return file;
}

// Enumerates as the cache editor does: an 8192-byte buffer, doubled from what the library
// asks for when it reports ERROR_INSUFFICIENT_BUFFER.
std::vector<INTERNET_CACHE_ENTRY_INFO> EnumerateAll(int* retries) {
    std::vector<INTERNET_CACHE_ENTRY_INFO> entries;
    DWORD capacity = 8192;
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = capacity;
    HURLCACHEFIND find = FindFirstUrlCacheEntry(u"", &entry, &size);
    while (find == kNullCacheFind && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        ++*retries;
        capacity = size * 2;
        size = capacity;
        find = FindFirstUrlCacheEntry(u"", &entry, &size);
    }
    if (find == kNullCacheFind)
        return entries;
    while (true) {
        entries.push_back(entry);
        size = capacity;
        if (FindNextUrlCacheEntry(find, &entry, &size))
            continue;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        ++*retries;
        capacity = size * 2;
        size = capacity;
        if (!FindNextUrlCacheEntry(find, &entry, &size))
            break;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(FindCloseUrlCache(find));
    return entries;
}

TEST(UrlCacheTest, EmptyCacheEnumeratesNothing) {
    test::TempProfile profile;
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = 8192;
    EXPECT_EQ(FindFirstUrlCacheEntry(u"", &entry, &size), kNullCacheFind);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_FALSE(FindNextUrlCacheEntry(HURLCACHEFIND{12345}, &entry, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(UrlCacheTest, EntriesOfEveryKindWithBufferRetries) {
    test::TempProfile profile;
    std::u16string page = CacheBody(u"http://h.example/page.htm", "<html>page</html>");
    // A URL longer than the 8192-byte first buffer forces a retry without losing the entry.
    std::u16string longUrl = u"http://h.example/" + std::u16string(5000, u'x') + u".htm";
    std::u16string longFile = CacheBody(longUrl, "long");
    ASSERT_TRUE(CommitUrlCacheEntry(u"Visited: user@http://h.example/page.htm", u"",
                                    URLHISTORY_CACHE_ENTRY, u""));
    ASSERT_TRUE(InternetSetCookie(u"http://h.example/", u"", u"a=1"));
    ASSERT_TRUE(InternetSetCookie(u"http://h.example/", u"", u"b=2"));
    ASSERT_TRUE(InternetSetCookie(u"http://h.example/shop", u"", u"c=3"));

    int retries = 0;
    std::vector<INTERNET_CACHE_ENTRY_INFO> entries = EnumerateAll(&retries);
    EXPECT_EQ(retries, 1);
    std::map<std::string, const INTERNET_CACHE_ENTRY_INFO*> byUrl;
    int files = 0, cookies = 0, history = 0;
    for (const INTERNET_CACHE_ENTRY_INFO& e : entries) {
        byUrl[U8(e.lpszSourceUrlName)] = &e;
        EXPECT_GT(e.LastAccessTime, 0u) << U8(e.lpszSourceUrlName);
        if (e.CacheEntryType & COOKIE_CACHE_ENTRY)
            ++cookies;
        else if (e.CacheEntryType & URLHISTORY_CACHE_ENTRY)
            ++history;
        else
            ++files;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(history, 1);
    EXPECT_EQ(cookies, 2);  // one per domain and path
    ASSERT_TRUE(byUrl.count("http://h.example/page.htm"));
    const INTERNET_CACHE_ENTRY_INFO& file = *byUrl["http://h.example/page.htm"];
    EXPECT_EQ(file.lpszLocalFileName, page);
    EXPECT_EQ(file.dwSize, 17u);
    EXPECT_EQ(file.lpszFileExtension, u"htm");
    EXPECT_TRUE(U8(page).find("/cache/page[1].htm") != std::string::npos) << U8(page);
    const std::string user = U8(inet::CookieEntryUrl(u"h.example", u"/"));
    ASSERT_TRUE(byUrl.count(user)) << user;
    EXPECT_EQ(byUrl[user]->dwUseCount, 2u);
    EXPECT_TRUE(byUrl[user]->lpszLocalFileName.empty());

    // Only the cookie entries under a pattern.
    INTERNET_CACHE_ENTRY_INFO entry;
    DWORD size = 8192;
    HURLCACHEFIND find = FindFirstUrlCacheEntry(u"cookie:", &entry, &size);
    ASSERT_NE(find, kNullCacheFind);
    EXPECT_TRUE(entry.CacheEntryType & COOKIE_CACHE_ENTRY);
    size = 8192;
    ASSERT_TRUE(FindNextUrlCacheEntry(find, &entry, &size));
    size = 8192;
    EXPECT_FALSE(FindNextUrlCacheEntry(find, &entry, &size));
    EXPECT_TRUE(FindCloseUrlCache(find));
}

TEST(UrlCacheTest, EntryInfoByUrlWithSizeQuery) {
    test::TempProfile profile;
    std::u16string file = CacheBody(u"http://h.example/a/b.htm", "body");
    DWORD size = 0;
    EXPECT_FALSE(GetUrlCacheEntryInfo(u"http://h.example/a/b.htm", nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    INTERNET_CACHE_ENTRY_INFO entry;
    EXPECT_EQ(size, inet::CacheEntryInfoSize(entry) +
                        (std::u16string(u"http://h.example/a/b.htm").size() + file.size() +
                         std::u16string(u"HTTP/1.0 200 OK\r\n").size() + 3) *
                            2);
    ASSERT_TRUE(GetUrlCacheEntryInfo(u"http://h.example/a/b.htm", &entry, &size));
    EXPECT_EQ(entry.lpszLocalFileName, file);
    EXPECT_EQ(entry.lpHeaderInfo, u"HTTP/1.0 200 OK\r\n");
    EXPECT_FALSE(GetUrlCacheEntryInfo(u"http://h.example/missing", &entry, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Storing the URL again replaces the entry and removes the old file.
    std::u16string second = CacheBody(u"http://h.example/a/b.htm", "newer body");
    EXPECT_NE(second, file);
    EXPECT_FALSE(FileExists(file));
    size = 8192;
    ASSERT_TRUE(GetUrlCacheEntryInfo(u"http://h.example/a/b.htm", &entry, &size));
    EXPECT_EQ(entry.lpszLocalFileName, second);
    EXPECT_EQ(entry.dwSize, 10u);
}

TEST(UrlCacheTest, DeleteByKind) {
    test::TempProfile profile;
    std::u16string file = CacheBody(u"http://d.example/x.htm", "x");
    ASSERT_TRUE(CommitUrlCacheEntry(u"Visited: user@http://d.example/x.htm", u"",
                                    URLHISTORY_CACHE_ENTRY, u""));
    ASSERT_TRUE(InternetSetCookie(u"http://d.example/", u"", u"k=v"));
    ASSERT_TRUE(InternetSetCookie(u"http://d.example/", u"", u"k2=v2"));

    // Deleting every cookie entry, as the cache editor does, deletes the cookies.
    int retries = 0;
    for (const INTERNET_CACHE_ENTRY_INFO& e : EnumerateAll(&retries)) {
        if (e.CacheEntryType & COOKIE_CACHE_ENTRY) {
            EXPECT_TRUE(DeleteUrlCacheEntry(e.lpszSourceUrlName));
        }
    }
    DWORD size = 0;
    EXPECT_FALSE(InternetGetCookie(u"http://d.example/", u"", nullptr, &size));
    EXPECT_TRUE(FileExists(file));

    // Files: the entry and its file go; the history entry stays.
    EXPECT_TRUE(DeleteUrlCacheEntry(u"http://d.example/x.htm"));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteUrlCacheEntry(u"http://d.example/x.htm"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::vector<INTERNET_CACHE_ENTRY_INFO> left = EnumerateAll(&retries);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].CacheEntryType, URLHISTORY_CACHE_ENTRY);
    EXPECT_FALSE(DeleteUrlCacheEntry(inet::CookieEntryUrl(u"d.example", u"/")));
}

TEST(UrlCacheTest, LastAccessFollowsTheClock) {
    test::TempProfile profile;
    ManualWallClock clock(1893456000000);
    inet::UrlCache cache(inet::InetDatabase::Open(profile.path() + "/internet.db"), clock);
    ASSERT_TRUE(cache.CommitEntry(u"http://t.example/", "", URLHISTORY_CACHE_ENTRY, u""));
    EXPECT_EQ(cache.Lookup(u"http://t.example/")->LastAccessTime,
              FileTimeFromUnixMs(1893456000000));
    clock.Advance(86'400'000);
    EXPECT_TRUE(cache.Touch(u"http://t.example/"));
    EXPECT_EQ(cache.Lookup(u"http://t.example/")->LastAccessTime,
              FileTimeFromUnixMs(1893456000000 + 86'400'000));
    EXPECT_FALSE(cache.Touch(u"http://t.example/none"));
}

}  // namespace
}  // namespace lumexo
