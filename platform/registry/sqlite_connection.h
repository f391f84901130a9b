#pragma once
// A thin owner of one SQLite connection and its prepared statements. Not thread-safe: one
// thread at a time (the registry serialises callers). Results are SQLite result codes; nothing
// throws.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumexo::registry_internal {

// A cached prepared statement in use: reset and unbound when it goes out of scope, so the
// next user starts clean and no read transaction is held open by a half-stepped statement.
class StatementScope {
  public:
    explicit StatementScope(sqlite3_stmt* statement) : m_statement(statement) {}
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;
    ~StatementScope();

    explicit operator bool() const { return m_statement != nullptr; }

    void BindInt(int index, std::int64_t value);
    void BindText(int index, std::string_view utf8);
    void BindBlob(int index, const void* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    std::int64_t ColumnInt(int index) const;
    std::string ColumnText(int index) const;
    const void* ColumnBlob(int index) const;
    std::size_t ColumnBytes(int index) const;
    sqlite3_stmt* raw() const { return m_statement; }

  private:
    sqlite3_stmt* m_statement;
};

class SqliteConnection {
  public:
    // Opens (creating when allowed) the database file. On failure returns null and fills the
    // SQLite result code and its message.
    static std::unique_ptr<SqliteConnection> Open(const std::string& path,
                                                  int flags,
                                                  int* resultCode,
                                                  std::string* message);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The statement for one of the constant SQL texts, prepared on first use and cached by the
    // text's address. An empty scope when preparing failed (see LastError()).
    StatementScope Use(const char* sql);

    // Runs SQL without results (several statements allowed).
    int Exec(const char* sql);

    // Runs a statement returning one integer (a pragma); SQLITE_OK and *value, or an error.
    int QueryInt(const char* sql, std::int64_t* value);

    int LastErrorCode() const;
    std::string LastError() const;
    sqlite3* handle() const { return m_db; }

  private:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}

    sqlite3* m_db;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// Opens a transaction on construction; rolls it back on destruction unless committed. Inside
// a transaction that is already open it is a savepoint of that one: committing releases the
// savepoint, and the outer transaction decides.
class Transaction {
  public:
    enum class Kind { Read, Write };
    Transaction(SqliteConnection& connection, Kind kind);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // SQLITE_OK when the transaction began.
    int begin_result() const { return m_beginResult; }
    int Commit();

  private:
    SqliteConnection& m_connection;
    int m_beginResult;
    bool m_open;
    bool m_nested;  // a savepoint of a transaction opened before
};

}  // namespace lumexo::registry_internal
