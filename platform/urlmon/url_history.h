#pragma once
// The URL history store: the pages the browser has shown, kept under the profile
// ("history.db" in the Internet store folder of the caller's integrity level, see
// platform/inet/store_folder.h) and shared by every process of the profile at that level.
//
// The browser records a visit for each page it shows (top-level pages of its windows, and the
// pages of frames, marked as not top-level); readers enumerate the visits, filtered to the
// top-level ones, and delete everything recorded for a URL. Each visit is one entry, so an
// address visited twice is enumerated twice.
//
// All methods are thread-safe. Failures of the store answer E_FAIL (opening: null), never
// exceptions.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

namespace sql {
class Database;
}

class WallClock;

// STATURL flags.
inline constexpr DWORD STATURLFLAG_ISCACHED = 0x1;
inline constexpr DWORD STATURLFLAG_ISTOPLEVEL = 0x2;

// One entry: the URL, the page's title, when it was visited (a file time: 100 ns since
// 1601-01-01 UTC; last visited and last updated are the same time here) and its flags.
struct STATURL {
    std::u16string pwcsUrl;
    std::u16string pwcsTitle;
    std::uint64_t ftLastVisited = 0;
    std::uint64_t ftLastUpdated = 0;
    std::uint64_t ftExpires = 0;
    DWORD dwFlags = 0;
};

enum class VisitKind { kTopLevel, kFrame };

class EnumStatUrl;

class UrlHistoryStg {
  public:
    // The store of the current profile; null when it cannot be opened.
    static std::unique_ptr<UrlHistoryStg> ForProfile();
    // The store of the current profile shared by every user in this process: opened on the
    // first call and kept while the profile stays the same, so a process holds one
    // connection to the history however many windows it opens (opening the file, and the
    // checkpoint when its last connection closes, happen once). Null when it cannot be opened.
    static std::shared_ptr<UrlHistoryStg> SharedForProfile();
    // The store in the database file `path` (created when missing), reading time from
    // `clock` (the system's when null; a test clock must outlive the store). Null also for a
    // low-integrity caller outside the folders it may write.
    static std::unique_ptr<UrlHistoryStg> Open(const std::string& path,
                                               const WallClock* clock = nullptr);
    ~UrlHistoryStg();
    UrlHistoryStg(const UrlHistoryStg&) = delete;
    UrlHistoryStg& operator=(const UrlHistoryStg&) = delete;

    // Records a visit of `url` now. E_INVALIDARG for an empty URL.
    [[nodiscard]] HRESULT AddUrl(std::u16string_view url,
                                 std::u16string_view title,
                                 VisitKind kind);
    // Deletes every visit of `url` (compared exactly). S_OK also when there was none.
    [[nodiscard]] HRESULT DeleteUrl(std::u16string_view url, DWORD flags = 0);
    // The latest visit of `url`; its flags tell whether any visit was top-level. S_FALSE and
    // an empty entry when the URL was never visited.
    [[nodiscard]] HRESULT QueryUrl(std::u16string_view url, STATURL* entry);
    // An enumeration of the visits, newest first, as they are when it is made.
    std::unique_ptr<EnumStatUrl> EnumUrls();

  private:
    UrlHistoryStg(std::unique_ptr<sql::Database> db, const WallClock& clock);
    std::vector<STATURL> ReadAll();

    std::mutex m_mutex;
    std::unique_ptr<sql::Database> m_db;
    const WallClock& m_clock;
};

// Walks a snapshot of the store's visits.
class EnumStatUrl {
  public:
    explicit EnumStatUrl(std::vector<STATURL> entries) : m_entries(std::move(entries)) {}

    // Restricts the entries that Next answers: to URLs starting with `prefix` (when not
    // empty), and with STATURLFLAG_ISTOPLEVEL to top-level visits.
    [[nodiscard]] HRESULT SetFilter(std::u16string_view prefix, DWORD flags);
    // Copies up to `count` further entries into `entries`; `*fetched` (optional) tells how
    // many. S_OK when `count` were fetched, S_FALSE when the end came first.
    [[nodiscard]] HRESULT Next(std::uint32_t count, STATURL* entries, std::uint32_t* fetched);
    [[nodiscard]] HRESULT Skip(std::uint32_t count);
    [[nodiscard]] HRESULT Reset();

  private:
    bool Passes(const STATURL& entry) const;

    std::vector<STATURL> m_entries;
    std::size_t m_position = 0;
    std::u16string m_prefix;
    DWORD m_filter = 0;
};

}  // namespace lumexo
