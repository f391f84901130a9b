#pragma once
// The one owner of SQLite connections for every store of the platform that keeps its data in
// SQLite (the registry, the Internet store, the history, the installer's files). It opens with
// a busy timeout (other processes of the profile may hold the file for a moment) and the
// journal mode the store asks for; statements are prepared once per connection from constant
// SQL texts (keep a store's SQL in one queries header); every bind is checked and a failed bind
// is reported by the step that follows it; a Transaction rolls back unless committed.
//
// Nothing throws. Results are SQLite result codes (SQLITE_OK, SQLITE_ROW, SQLITE_DONE or an
// error); Database::LastError() says why in words. A Database and its statements are used by
// one thread at a time (the owner serialises callers).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumexo::sql {

// The raw handles, each owned by a unique_ptr with its closer.
struct ConnectionCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

enum class OpenMode { kReadOnly, kReadWrite, kReadWriteCreate };

enum class JournalMode {
    // Write-ahead logging, for stores shared by processes.
    kWal,
    // A database that travels as one file (no -wal and -shm files beside it once closed).
    kSingleFile,
    // The file's journal mode is left as it is (a connection that only reads, or a store that
    // switches the mode itself).
    kUnchanged,
};

enum class Synchronous { kDefault, kNormal };

// What becomes of the write-ahead log when the last connection closes: checkpointed and
// removed, or kept with its checkpoint left to a later writer (the log's own size limit still
// checkpoints it as it grows). kKept suits a file that many short-lived processes open and
// close, each of which would otherwise create the log, checkpoint it with its syncs and delete
// it again.
enum class WalLog { kRemovedByLastClose, kKept };

// How a connection is opened. kNormal sync with WAL stays consistent after a crash and syncs
// only at checkpoints; a commit may be lost at a power failure, never half applied.
struct OpenOptions {
    OpenMode mode = OpenMode::kReadWriteCreate;
    JournalMode journal = JournalMode::kWal;
    Synchronous synchronous = Synchronous::kDefault;
    WalLog walLog = WalLog::kRemovedByLastClose;
    int busyTimeoutMs = 5000;
};

// Why an open failed: the SQLite result code, the operating system's error number when the
// file itself could not be opened or read (0 when none), and SQLite's words.
struct OpenError {
    int code = SQLITE_OK;
    int systemError = 0;
    std::string message;
};

// A prepared statement in use. A cached statement (Database::Prepare) is reset and unbound
// when this goes out of scope, so the next user starts clean and no half-stepped statement
// keeps a read transaction open; a one-off statement (Database::PrepareOnce) is finalized.
class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* cached) : m_statement(cached) {}
    explicit Statement(StatementHandle owned)
        : m_statement(owned.get()), m_owned(std::move(owned)) {}
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    explicit operator bool() const { return m_statement != nullptr; }

    // Parameters are numbered from 1. Each answers SQLITE_OK or the error of the bind; the
    // first failing bind is also kept, and the next Step() or Run() answers it without
    // stepping, so a chain of binds needs one check.
    int Bind(int index, std::int64_t value);
    int Bind(int index, std::string_view utf8);
    int Bind(int index, const char* utf8) { return Bind(index, std::string_view(utf8)); }
    int BindBlob(int index, std::span<const std::uint8_t> bytes);
    int BindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code (a failed bind's among them).
    [[nodiscard]] int Step();
    // Steps a statement that gives no rows: SQLITE_OK for SQLITE_DONE, else the error.
    [[nodiscard]] int Run();

    std::int64_t ColumnInt(int index) const;
    std::string ColumnText(int index) const;
    // Valid until the next step or the end of the statement.
    std::string_view ColumnTextView(int index) const;
    std::vector<std::uint8_t> ColumnBlob(int index) const;
    std::span<const std::uint8_t> ColumnBlobView(int index) const;
    bool ColumnIsNull(int index) const;

  private:
    int Checked(int bindResult);

    sqlite3_stmt* m_statement = nullptr;
    StatementHandle m_owned;
    int m_bindResult = SQLITE_OK;
};

class Database {
  public:
    // Opens the file as `options` say. Null on failure, with the reason in `error`.
    static std::unique_ptr<Database> Open(const std::string& path,
                                          const OpenOptions& options,
                                          OpenError* error);
    // The same, for callers that keep only the code and the words.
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
    // A statement prepared for this use only (SQL that is not one of a store's constants).
    Statement PrepareOnce(std::string_view sql);

    // Switches the file to write-ahead logging: SQLITE_OK, SQLITE_CANTOPEN with the mode still
    // in force in `modeInForce` when the file system cannot share the log's memory, or the
    // error (a file that is not a database fails here: this is its first read).
    [[nodiscard]] int EnableWal(std::string* modeInForce);

    // Runs SQL without results and without parameters (several statements allowed).
    [[nodiscard]] int Exec(const char* sql);

    // Runs a statement answering one integer (a pragma, a count): SQLITE_OK and `*value`,
    // SQLITE_MISMATCH when it answered no row, or the error.
    [[nodiscard]] int QueryInt(const char* sql, std::int64_t* value);

    // Rows changed by the last INSERT, UPDATE or DELETE; the row id of the last INSERT.
    int Changes() const;
    std::int64_t LastInsertRowId() const;
    // True while a transaction is open on this connection.
    bool InTransaction() const;

    // The code of the last failure (never SQLITE_OK, so a caller can return it), its words,
    // and the operating system's error number behind it (0 when none).
    int LastErrorCode() const;
    std::string LastError() const;
    int LastSystemError() const;

  private:
    explicit Database(ConnectionHandle db) : m_db(std::move(db)) {}
    int Configure(const OpenOptions& options);

    // Statements are declared after the connection so they are finalized before it closes.
    ConnectionHandle m_db;
    std::unordered_map<const char*, StatementHandle> m_statements;
};

// Opens a transaction on construction and rolls it back on destruction unless committed. A
// write transaction begins IMMEDIATE, so a busy database is met at the start and not half-way.
// Inside a transaction that is already open it is a savepoint of that one: committing releases
// the savepoint and the outer transaction decides.
class Transaction {
  public:
    enum class Kind { kRead, kWrite };
    explicit Transaction(Database& database, Kind kind = Kind::kWrite);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // SQLITE_OK when the transaction began.
    int BeginResult() const { return m_beginResult; }
    [[nodiscard]] int Commit();

  private:
    Database& m_database;
    int m_beginResult = SQLITE_OK;
    bool m_open = false;
    bool m_nested = false;
};

// True for the codes of a call that did what it was asked.
inline bool IsSqliteSuccess(int code) {
    return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW;
}

}  // namespace lumexo::sql
