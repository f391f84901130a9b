#pragma once
// A small owner of one SQLite connection, for every store of the platform that keeps its data
// in SQLite. It opens with a busy timeout (other processes of the profile may hold the file
// for a moment) and, unless told otherwise, in WAL mode; statements are prepared once per
// connection from constant SQL texts (keep a store's SQL in one queries header) and every bind
// and step is checked; a Transaction rolls back unless committed.
//
// Nothing throws. Results are SQLite result codes (SQLITE_OK, SQLITE_ROW, SQLITE_DONE or an
// error); Database::LastError() says why in words. A Database and its statements are used by
// one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumexo::sql {

enum class OpenMode { kReadOnly, kReadWrite, kReadWriteCreate };

// kWal for stores shared by processes; kSingleFile for a database that travels as one file
// (no -wal and -shm files beside it once it is closed).
enum class JournalMode { kWal, kSingleFile };

// A prepared statement in use: reset and unbound when it goes out of scope, so the next user
// starts clean and no half-stepped statement keeps a read transaction open.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    Statement(Statement&& other) noexcept : m_statement(other.m_statement) {
        other.m_statement = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    explicit operator bool() const { return m_statement != nullptr; }

    // Parameters are numbered from 1. Each answers SQLITE_OK or the error of the bind.
    [[nodiscard]] int Bind(int index, std::int64_t value);
    [[nodiscard]] int Bind(int index, std::string_view utf8);
    [[nodiscard]] int Bind(int index, const char* utf8) {
        return Bind(index, std::string_view(utf8));
    }
    [[nodiscard]] int BindBlob(int index, std::span<const std::uint8_t> bytes);
    [[nodiscard]] int BindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    [[nodiscard]] int Step();
    // Steps a statement that gives no rows: SQLITE_OK for SQLITE_DONE, else the error.
    [[nodiscard]] int Run();

    std::int64_t ColumnInt(int index) const;
    std::string ColumnText(int index) const;
    std::vector<std::uint8_t> ColumnBlob(int index) const;
    bool ColumnIsNull(int index) const;

  private:
    sqlite3_stmt* m_statement;
};

class Database {
  public:
    // Opens the file (creating it with kReadWriteCreate). Null on failure, with the SQLite
    // result code and its words in `resultCode` and `message`.
    static std::unique_ptr<Database> Open(const std::string& path,
                                          OpenMode mode,
                                          JournalMode journal,
                                          int* resultCode,
                                          std::string* message);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The statement for one of the constant SQL texts, prepared on first use and cached by the
    // text's address. An empty statement when preparing failed (see LastError()).
    Statement Prepare(const char* sql);

    // Runs SQL without results and without parameters (several statements allowed).
    [[nodiscard]] int Exec(const char* sql);

    int LastErrorCode() const;
    std::string LastError() const;

  private:
    explicit Database(sqlite3* db) : m_db(db) {}

    sqlite3* m_db;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// Opens a write transaction (BEGIN IMMEDIATE, so a busy database is met at the start and not
// half-way) on construction; rolls it back on destruction unless committed.
class Transaction {
  public:
    explicit Transaction(Database& database);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // SQLITE_OK when the transaction began.
    int BeginResult() const { return m_beginResult; }
    [[nodiscard]] int Commit();

  private:
    Database& m_database;
    int m_beginResult;
    bool m_open = false;
};

// The result of a chain of SQLite calls: the first code that is not OK/DONE/ROW.
inline bool IsSqliteSuccess(int code) {
    return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW;
}

}  // namespace lumexo::sql
