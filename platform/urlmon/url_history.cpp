#include "platform/urlmon/url_history.h"

#include <sqlite3.h>

#include "platform/base/text.h"
#include "platform/base/wall_clock.h"
#include "platform/inet/store_folder.h"
#include "platform/urlmon/url_history_queries.h"

namespace lumexo {
namespace {

// A prepared statement that finalizes itself.
class Query {
  public:
    Query(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(m_statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    bool BindText(int index, std::u16string_view text) {
        std::string utf8 = Utf16ToUtf8(text);
        return sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool BindInt(int index, std::int64_t value) {
        return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
    }
    int Step() { return sqlite3_step(m_statement); }
    std::u16string Text(int column) const {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        int bytes = sqlite3_column_bytes(m_statement, column);
        return text ? Utf8ToUtf16(std::string_view(text, bytes)) : std::u16string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }

  private:
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace

std::unique_ptr<UrlHistoryStg> UrlHistoryStg::ForProfile() {
    std::string folder = inet::InternetStoreFolder();
    if (folder.empty())
        return nullptr;
    return Open(folder + "/history.db");
}

std::shared_ptr<UrlHistoryStg> UrlHistoryStg::SharedForProfile() {
    static std::mutex mutex;
    static std::string sharedPath;
    static std::shared_ptr<UrlHistoryStg> shared;
    std::string folder = inet::InternetStoreFolder();
    if (folder.empty())
        return nullptr;
    const std::string path = folder + "/history.db";
    std::lock_guard lock(mutex);
    if (!shared || sharedPath != path) {
        // A store of an earlier profile goes when its last user lets it go.
        shared = Open(path);
        sharedPath = shared ? path : std::string();
    }
    return shared;
}

std::unique_ptr<UrlHistoryStg> UrlHistoryStg::Open(const std::string& path,
                                                   const WallClock* clock) {
    if (inet::CheckStoreWritable(path) != ERROR_SUCCESS)
        return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<UrlHistoryStg> store(new UrlHistoryStg(db, clock ? *clock : SystemWallClock()));
    if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, history_sql::kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    return store;
}

UrlHistoryStg::UrlHistoryStg(sqlite3* db, const WallClock& clock) : m_db(db), m_clock(clock) {}

UrlHistoryStg::~UrlHistoryStg() {
    sqlite3_close(m_db);
}

HRESULT UrlHistoryStg::AddUrl(std::u16string_view url, std::u16string_view title, VisitKind kind) {
    if (url.empty())
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    Query insert(m_db, history_sql::kInsertVisit);
    const auto visited = static_cast<std::int64_t>(FileTimeFromUnixMs(m_clock.NowUnixMs()));
    if (!insert || !insert.BindText(1, url) || !insert.BindText(2, title) ||
        !insert.BindInt(3, visited) || !insert.BindInt(4, kind == VisitKind::kTopLevel ? 1 : 0) ||
        insert.Step() != SQLITE_DONE)
        return E_FAIL;
    return S_OK;
}

HRESULT UrlHistoryStg::DeleteUrl(std::u16string_view url, DWORD) {
    std::lock_guard lock(m_mutex);
    Query remove(m_db, history_sql::kDeleteUrl);
    if (!remove || !remove.BindText(1, url) || remove.Step() != SQLITE_DONE)
        return E_FAIL;
    return S_OK;
}

HRESULT UrlHistoryStg::QueryUrl(std::u16string_view url, STATURL* entry) {
    if (!entry)
        return E_POINTER;
    *entry = STATURL();
    std::lock_guard lock(m_mutex);
    Query query(m_db, history_sql::kQueryUrl);
    if (!query || !query.BindText(1, url))
        return E_FAIL;
    switch (query.Step()) {
        case SQLITE_DONE:
            return S_FALSE;
        case SQLITE_ROW:
            entry->pwcsUrl = std::u16string(url);
            entry->pwcsTitle = query.Text(0);
            entry->ftLastVisited = entry->ftLastUpdated = static_cast<std::uint64_t>(query.Int(1));
            entry->dwFlags = query.Int(2) ? STATURLFLAG_ISTOPLEVEL : 0;
            return S_OK;
        default:
            return E_FAIL;
    }
}

std::vector<STATURL> UrlHistoryStg::ReadAll() {
    std::vector<STATURL> entries;
    std::lock_guard lock(m_mutex);
    Query select(m_db, history_sql::kSelectVisits);
    if (!select)
        return entries;
    while (select.Step() == SQLITE_ROW) {
        STATURL entry;
        entry.pwcsUrl = select.Text(0);
        entry.pwcsTitle = select.Text(1);
        entry.ftLastVisited = entry.ftLastUpdated = static_cast<std::uint64_t>(select.Int(2));
        entry.dwFlags = select.Int(3) ? STATURLFLAG_ISTOPLEVEL : 0;
        entries.push_back(std::move(entry));
    }
    // A failed step ends the list early: readers get what could be read, as the original
    // enumeration gives what it has.
    return entries;
}

std::unique_ptr<EnumStatUrl> UrlHistoryStg::EnumUrls() {
    return std::make_unique<EnumStatUrl>(ReadAll());
}

HRESULT EnumStatUrl::SetFilter(std::u16string_view prefix, DWORD flags) {
    m_prefix = std::u16string(prefix);
    m_filter = flags;
    return S_OK;
}

bool EnumStatUrl::Passes(const STATURL& entry) const {
    if (!m_prefix.empty() && !entry.pwcsUrl.starts_with(m_prefix))
        return false;
    return !(m_filter & STATURLFLAG_ISTOPLEVEL) || (entry.dwFlags & STATURLFLAG_ISTOPLEVEL);
}

HRESULT EnumStatUrl::Next(std::uint32_t count, STATURL* entries, std::uint32_t* fetched) {
    if (!entries && count > 0)
        return E_POINTER;
    std::uint32_t done = 0;
    while (done < count && m_position < m_entries.size()) {
        const STATURL& entry = m_entries[m_position++];
        if (Passes(entry))
            entries[done++] = entry;
    }
    if (fetched)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

HRESULT EnumStatUrl::Skip(std::uint32_t count) {
    STATURL ignored;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Next(1, &ignored, nullptr) != S_OK)
            return S_FALSE;
    }
    return S_OK;
}

HRESULT EnumStatUrl::Reset() {
    m_position = 0;
    return S_OK;
}

}  // namespace lumexo
