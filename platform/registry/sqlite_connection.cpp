#include "platform/registry/sqlite_connection.h"

#include "platform/registry/registry_queries.h"

namespace lumexo::registry_internal {

StatementScope::~StatementScope() {
    if (m_statement) {
        // Both return the code of the last step, already handled by the caller.
        (void)sqlite3_reset(m_statement);
        (void)sqlite3_clear_bindings(m_statement);
    }
}

void StatementScope::BindInt(int index, std::int64_t value) {
    // Binding a valid index of a valid statement cannot fail except for SQLITE_NOMEM, which
    // the following Step reports.
    (void)sqlite3_bind_int64(m_statement, index, value);
}

void StatementScope::BindText(int index, std::string_view utf8) {
    (void)sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT);
}

void StatementScope::BindBlob(int index, const void* data, std::size_t size) {
    static const unsigned char kEmpty = 0;
    (void)sqlite3_bind_blob(m_statement, index, size ? data : &kEmpty, static_cast<int>(size),
                            SQLITE_TRANSIENT);
}

int StatementScope::Step() {
    return sqlite3_step(m_statement);
}

std::int64_t StatementScope::ColumnInt(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

std::string StatementScope::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(m_statement, index);
    int bytes = sqlite3_column_bytes(m_statement, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
}

const void* StatementScope::ColumnBlob(int index) const {
    return sqlite3_column_blob(m_statement, index);
}

std::size_t StatementScope::ColumnBytes(int index) const {
    return static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index));
}

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path,
                                                         int flags,
                                                         int* resultCode,
                                                         std::string* message) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *resultCode = rc;
        *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        (void)sqlite3_close_v2(db);  // also accepts null
        return nullptr;
    }
    (void)sqlite3_extended_result_codes(db, 0);
    *resultCode = SQLITE_OK;
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : m_statements)
        (void)sqlite3_finalize(statement);
    // close_v2 defers the close until every statement is finalized, which they all are.
    (void)sqlite3_close_v2(m_db);
}

StatementScope SqliteConnection::Use(const char* sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return StatementScope(found->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK ||
        !statement) {
        (void)sqlite3_finalize(statement);
        return StatementScope(nullptr);
    }
    m_statements.emplace(sql, statement);
    return StatementScope(statement);
}

int SqliteConnection::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int SqliteConnection::QueryInt(const char* sql, std::int64_t* value) {
    StatementScope statement = Use(sql);
    if (!statement)
        return LastErrorCode();
    int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        *value = statement.ColumnInt(0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_MISMATCH : rc;
}

int SqliteConnection::LastErrorCode() const {
    int rc = sqlite3_errcode(m_db);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

std::string SqliteConnection::LastError() const {
    return sqlite3_errmsg(m_db);
}

Transaction::Transaction(SqliteConnection& connection, Kind kind)
    : m_connection(connection),
      m_open(false),
      m_nested(sqlite3_get_autocommit(connection.handle()) == 0) {
    const char* sql =
        m_nested ? registry_sql::kSavepoint
                 : (kind == Kind::Write ? registry_sql::kBeginWrite : registry_sql::kBeginRead);
    StatementScope begin = connection.Use(sql);
    if (!begin) {
        m_beginResult = connection.LastErrorCode();
        return;
    }
    int rc = begin.Step();
    m_beginResult = rc == SQLITE_DONE ? SQLITE_OK : rc;
    m_open = m_beginResult == SQLITE_OK;
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    // Nothing more can be done when even the rollback fails.
    if (m_nested) {
        if (StatementScope back = m_connection.Use(registry_sql::kRollbackToSavepoint))
            (void)back.Step();
        if (StatementScope release = m_connection.Use(registry_sql::kRelease))
            (void)release.Step();
        return;
    }
    StatementScope rollback = m_connection.Use(registry_sql::kRollback);
    if (rollback)
        (void)rollback.Step();
    else
        (void)m_connection.Exec(registry_sql::kRollback);
}

int Transaction::Commit() {
    if (!m_open)
        return m_beginResult == SQLITE_OK ? SQLITE_MISUSE : m_beginResult;
    StatementScope commit =
        m_connection.Use(m_nested ? registry_sql::kRelease : registry_sql::kCommit);
    if (!commit)
        return m_connection.LastErrorCode();
    int rc = commit.Step();
    if (rc == SQLITE_DONE) {
        m_open = false;
        return SQLITE_OK;
    }
    // A failed COMMIT (busy) leaves the transaction open; the destructor rolls it back.
    return rc;
}

}  // namespace lumexo::registry_internal
