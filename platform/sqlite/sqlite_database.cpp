#include "platform/sqlite/sqlite_database.h"

namespace lumexo::sql {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr char kBegin[] = "BEGIN IMMEDIATE";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";

}  // namespace

Statement::~Statement() {
    if (m_statement) {
        // Both repeat the code of the last step, which the caller has already handled.
        (void)sqlite3_reset(m_statement);
        (void)sqlite3_clear_bindings(m_statement);
    }
}

int Statement::Bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(m_statement, index, value);
}

int Statement::Bind(int index, std::string_view utf8) {
    return sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int Statement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    static const std::uint8_t kEmpty = 0;
    return sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &kEmpty : bytes.data(),
                               bytes.size(), SQLITE_TRANSIENT);
}

int Statement::BindNull(int index) {
    return sqlite3_bind_null(m_statement, index);
}

int Statement::Step() {
    return sqlite3_step(m_statement);
}

int Statement::Run() {
    int rc = Step();
    return rc == SQLITE_DONE ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_MISUSE : rc);
}

std::int64_t Statement::ColumnInt(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

std::string Statement::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(m_statement, index);
    int bytes = sqlite3_column_bytes(m_statement, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
}

std::vector<std::uint8_t> Statement::ColumnBlob(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, index));
    int bytes = sqlite3_column_bytes(m_statement, index);
    return data ? std::vector<std::uint8_t>(data, data + bytes) : std::vector<std::uint8_t>();
}

bool Statement::ColumnIsNull(int index) const {
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::unique_ptr<Database> Database::Open(const std::string& path,
                                         OpenMode mode,
                                         JournalMode journal,
                                         int* resultCode,
                                         std::string* message) {
    int flags = mode == OpenMode::kReadOnly    ? SQLITE_OPEN_READONLY
                : mode == OpenMode::kReadWrite ? SQLITE_OPEN_READWRITE
                                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (rc == SQLITE_OK && mode != OpenMode::kReadOnly) {
        rc = sqlite3_exec(db,
                          journal == JournalMode::kWal ? "PRAGMA journal_mode = WAL"
                                                       : "PRAGMA journal_mode = DELETE",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        *resultCode = rc;
        *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        (void)sqlite3_close_v2(db);  // also accepts null
        return nullptr;
    }
    *resultCode = SQLITE_OK;
    message->clear();
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
    for (auto& [sql, statement] : m_statements)
        (void)sqlite3_finalize(statement);
    // Every statement is finalized, so the close happens now (and checkpoints a WAL file).
    (void)sqlite3_close_v2(m_db);
}

Statement Database::Prepare(const char* sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return Statement(found->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK ||
        !statement) {
        (void)sqlite3_finalize(statement);
        return Statement(nullptr);
    }
    m_statements.emplace(sql, statement);
    return Statement(statement);
}

int Database::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int Database::LastErrorCode() const {
    int rc = sqlite3_errcode(m_db);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

std::string Database::LastError() const {
    return sqlite3_errmsg(m_db);
}

Transaction::Transaction(Database& database) : m_database(database) {
    Statement begin = database.Prepare(kBegin);
    m_beginResult = begin ? begin.Run() : database.LastErrorCode();
    m_open = m_beginResult == SQLITE_OK;
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    Statement rollback = m_database.Prepare(kRollback);
    // Nothing more can be done when even the rollback fails; closing the connection then
    // discards the transaction.
    if (!rollback || rollback.Run() != SQLITE_OK)
        (void)m_database.Exec(kRollback);
}

int Transaction::Commit() {
    if (!m_open)
        return m_beginResult == SQLITE_OK ? SQLITE_MISUSE : m_beginResult;
    Statement commit = m_database.Prepare(kCommit);
    if (!commit)
        return m_database.LastErrorCode();
    int rc = commit.Run();
    if (rc == SQLITE_OK)
        m_open = false;
    // A failed COMMIT (busy) leaves the transaction open; the destructor rolls it back.
    return rc;
}

}  // namespace lumexo::sql
