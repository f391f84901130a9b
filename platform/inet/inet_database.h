#pragma once
// The profile's Internet store: one SQLite database (WAL mode) holding the cookies and the URL
// cache index, shared by every process of the profile. Each operation of the cookie store and
// the URL cache runs under Lock() on one connection of this process; SQLite serialises the
// processes (with a busy timeout, so a writer in another process makes us wait, not fail).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumexo::inet {

// A cached prepared statement in use; reset and unbound when it goes out of scope.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return m_statement != nullptr; }

    void BindInt(int index, std::int64_t value);
    void BindNull(int index);
    void BindText(int index, std::u16string_view text);  // stored as UTF-8

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    bool IsNull(int column) const;
    std::int64_t ColumnInt(int column) const;
    std::u16string ColumnText(int column) const;

  private:
    sqlite3_stmt* m_statement;
};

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

    // Held around every use of Use()/Exec() and the statements they give.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }

    // The statement for one of the constant SQL texts of inet_queries.h; empty when preparing
    // failed.
    Statement Use(const char* sql);
    int Exec(const char* sql);
    // Rows changed by the last statement.
    int Changes() const { return sqlite3_changes(m_db); }

    // Runs `work` in a write transaction; commits when it returns true, else rolls back.
    template <typename Work>
    bool InTransaction(Work&& work) {
        if (Exec("BEGIN IMMEDIATE") != SQLITE_OK)
            return false;
        if (!work()) {
            Exec("ROLLBACK");
            return false;
        }
        if (Exec("COMMIT") != SQLITE_OK) {
            Exec("ROLLBACK");
            return false;
        }
        return true;
    }

    const std::string& folder() const { return m_folder; }

  private:
    InetDatabase(sqlite3* db, std::string folder) : m_db(db), m_folder(std::move(folder)) {}

    std::mutex m_mutex;
    sqlite3* m_db;
    std::string m_folder;  // the profile folder holding the database
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

}  // namespace lumexo::inet
