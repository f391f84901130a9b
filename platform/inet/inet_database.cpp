#include "platform/inet/inet_database.h"

#include "platform/base/text.h"
#include "platform/inet/inet_queries.h"
#include "platform/inet/store_folder.h"

namespace lumexo::inet {

Statement::~Statement() {
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

void Statement::BindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
}

void Statement::BindNull(int index) {
    sqlite3_bind_null(m_statement, index);
}

void Statement::BindText(int index, std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

int Statement::Step() {
    return sqlite3_step(m_statement);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::u16string Statement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    int bytes = sqlite3_column_bytes(m_statement, column);
    if (!text)
        return {};
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), bytes));
}

std::unique_ptr<InetDatabase> InetDatabase::Open(const std::string& path) {
    if (CheckStoreWritable(path) != ERROR_SUCCESS)
        return nullptr;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::string folder = path.substr(0, path.rfind('/'));
    std::unique_ptr<InetDatabase> database(new InetDatabase(db, folder));
    if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK ||
        database->Exec("PRAGMA journal_mode=WAL") != SQLITE_OK ||
        // WAL with NORMAL sync stays consistent after a crash and syncs only at checkpoints.
        database->Exec("PRAGMA synchronous=NORMAL") != SQLITE_OK ||
        database->Exec(inet_sql::kCreateSchema) != SQLITE_OK)
        return nullptr;
    return database;
}

std::shared_ptr<InetDatabase> InetDatabase::ForProfile() {
    static std::mutex mutex;
    static std::shared_ptr<InetDatabase> current;
    std::string folder = InternetStoreFolder();
    if (folder.empty())
        return nullptr;
    std::lock_guard lock(mutex);
    if (!current || current->folder() != folder)
        current = Open(folder + "/internet.db");
    return current;
}

InetDatabase::~InetDatabase() {
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

Statement InetDatabase::Use(const char* sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return Statement(it->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement(nullptr);
    }
    m_statements.emplace(sql, statement);
    return Statement(statement);
}

int InetDatabase::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

}  // namespace lumexo::inet
