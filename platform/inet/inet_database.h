#pragma once
// The profile's Internet store: one SQLite database (WAL mode) holding the cookies and the URL
// cache index, shared by every process of the profile. Each operation of the cookie store and
// the URL cache runs under Lock() on one connection of this process; SQLite serialises the
// processes (with a busy timeout, so a writer in another process makes us wait, not fail).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/proxy_settings.h"

namespace lumexo::sql {
class Database;
class Statement;
}  // namespace lumexo::sql

namespace lumexo::inet {

class InetDatabase {
  public:
    // Opens (creating) the database file and its schema; null when that fails, and for a
    // low-integrity caller outside the folders it may write (CheckStoreWritable).
    static std::unique_ptr<InetDatabase> Open(const std::string& path);

    // The store of the current profile and integrity level ("internet.db" in
    // InternetStoreFolder()), opened on first use and reopened when that folder changes. Null
    // when it cannot be opened.
    static std::shared_ptr<InetDatabase> ForProfile();

    ~InetDatabase();
    InetDatabase(const InetDatabase&) = delete;
    InetDatabase& operator=(const InetDatabase&) = delete;

    // Held around every use of Prepare()/Exec() and the statements they give.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }

    // The statement for one of the constant SQL texts of inet_queries.h; empty when preparing
    // failed.
    sql::Statement Prepare(const char* sql);
    // A SQLite result code.
    int Exec(const char* sql);
    // Rows changed by the last statement.
    int Changes() const;

    // Runs `work` in a write transaction; commits when it returns true, else rolls back.
    bool InTransaction(const std::function<bool()>& work);

    const std::string& folder() const { return m_folder; }

    // The end-of-session version stamp at which this store was last found up to date
    // (platform/inet/session_cookies.h); used under Lock().
    std::optional<VersionStamp>& sessionEndChecked() { return m_sessionEndChecked; }

  private:
    InetDatabase(std::unique_ptr<sql::Database> db, std::string folder);

    std::mutex m_mutex;
    std::unique_ptr<sql::Database> m_db;
    std::string m_folder;  // the profile folder holding the database
    std::optional<VersionStamp> m_sessionEndChecked;
};

// UTF-16 text in and out of the store, which keeps it as UTF-8.
int BindText(sql::Statement& statement, int index, std::u16string_view text);
std::u16string ColumnText(const sql::Statement& statement, int column);

}  // namespace lumexo::inet
