#include "platform/urlmon/url_history.h"

#include "platform/base/text.h"
#include "platform/base/wall_clock.h"
#include "platform/inet/store_folder.h"
#include "platform/sqlite/sqlite_database.h"
#include "platform/urlmon/url_history_queries.h"

namespace lumexo {
namespace {

int BindText(sql::Statement& statement, int index, std::u16string_view text) {
    return statement.Bind(index, Utf16ToUtf8(text));
}

std::u16string ColumnText(const sql::Statement& statement, int column) {
    return Utf8ToUtf16(statement.ColumnTextView(column));
}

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
    sql::OpenError error;
    // A visit is recorded on the UI thread as each page completes: with the log synced only at
    // checkpoints, a commit costs no wait on the disk. A power failure may lose the last
    // visits; the store stays whole.
    auto db = sql::Database::Open(path,
                                  {.mode = sql::OpenMode::kReadWriteCreate,
                                   .journal = sql::JournalMode::kWal,
                                   .synchronous = sql::Synchronous::kNormal},
                                  &error);
    if (!db || db->Exec(history_sql::kCreateSchema) != SQLITE_OK)
        return nullptr;
    std::unique_ptr<UrlHistoryStg> store(
        new UrlHistoryStg(std::move(db), clock ? *clock : SystemWallClock()));
    return store;
}

UrlHistoryStg::UrlHistoryStg(std::unique_ptr<sql::Database> db, const WallClock& clock)
    : m_db(std::move(db)), m_clock(clock) {}

UrlHistoryStg::~UrlHistoryStg() = default;

HRESULT UrlHistoryStg::AddUrl(std::u16string_view url, std::u16string_view title, VisitKind kind) {
    if (url.empty())
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    sql::Statement insert = m_db->Prepare(history_sql::kInsertVisit);
    if (!insert)
        return E_FAIL;
    const auto visited = static_cast<std::int64_t>(FileTimeFromUnixMs(m_clock.NowUnixMs()));
    BindText(insert, 1, url);
    BindText(insert, 2, title);
    insert.Bind(3, visited);
    insert.Bind(4, kind == VisitKind::kTopLevel ? 1 : 0);
    // A failed bind is answered by Run.
    if (insert.Run() != SQLITE_OK)
        return E_FAIL;
    return S_OK;
}

HRESULT UrlHistoryStg::DeleteUrl(std::u16string_view url, DWORD) {
    std::lock_guard lock(m_mutex);
    sql::Statement remove = m_db->Prepare(history_sql::kDeleteUrl);
    if (!remove)
        return E_FAIL;
    BindText(remove, 1, url);
    if (remove.Run() != SQLITE_OK)
        return E_FAIL;
    return S_OK;
}

HRESULT UrlHistoryStg::QueryUrl(std::u16string_view url, STATURL* entry) {
    if (!entry)
        return E_POINTER;
    *entry = STATURL();
    std::lock_guard lock(m_mutex);
    sql::Statement query = m_db->Prepare(history_sql::kQueryUrl);
    if (!query)
        return E_FAIL;
    BindText(query, 1, url);
    switch (query.Step()) {
        case SQLITE_DONE:
            return S_FALSE;
        case SQLITE_ROW:
            entry->pwcsUrl = std::u16string(url);
            entry->pwcsTitle = ColumnText(query, 0);
            entry->ftLastVisited = entry->ftLastUpdated =
                static_cast<std::uint64_t>(query.ColumnInt(1));
            entry->dwFlags = query.ColumnInt(2) ? STATURLFLAG_ISTOPLEVEL : 0;
            return S_OK;
        default:
            return E_FAIL;
    }
}

std::vector<STATURL> UrlHistoryStg::ReadAll() {
    std::vector<STATURL> entries;
    std::lock_guard lock(m_mutex);
    sql::Statement select = m_db->Prepare(history_sql::kSelectVisits);
    if (!select)
        return entries;
    while (select.Step() == SQLITE_ROW) {
        STATURL entry;
        entry.pwcsUrl = ColumnText(select, 0);
        entry.pwcsTitle = ColumnText(select, 1);
        entry.ftLastVisited = entry.ftLastUpdated = static_cast<std::uint64_t>(select.ColumnInt(2));
        entry.dwFlags = select.ColumnInt(3) ? STATURLFLAG_ISTOPLEVEL : 0;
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
