#include "platform/inet/inet_database.h"

#include "platform/base/text.h"
#include "platform/inet/inet_queries.h"
#include "platform/inet/store_folder.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::inet {

int BindText(sql::Statement& statement, int index, std::u16string_view text) {
    return statement.Bind(index, Utf16ToUtf8(text));
}

std::u16string ColumnText(const sql::Statement& statement, int column) {
    return Utf8ToUtf16(statement.ColumnTextView(column));
}

InetDatabase::InetDatabase(std::unique_ptr<sql::Database> db, std::string folder)
    : m_db(std::move(db)), m_folder(std::move(folder)) {}

InetDatabase::~InetDatabase() = default;

std::unique_ptr<InetDatabase> InetDatabase::Open(const std::string& path) {
    if (CheckStoreWritable(path) != ERROR_SUCCESS)
        return nullptr;
    sql::OpenError error;
    auto db = sql::Database::Open(path,
                                  {.mode = sql::OpenMode::kReadWriteCreate,
                                   .journal = sql::JournalMode::kWal,
                                   .synchronous = sql::Synchronous::kNormal},
                                  &error);
    if (!db || db->Exec(inet_sql::kCreateSchema) != SQLITE_OK)
        return nullptr;
    return std::unique_ptr<InetDatabase>(
        new InetDatabase(std::move(db), path.substr(0, path.rfind('/'))));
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

sql::Statement InetDatabase::Prepare(const char* sql) {
    return m_db->Prepare(sql);
}

int InetDatabase::Exec(const char* sql) {
    return m_db->Exec(sql);
}

int InetDatabase::Changes() const {
    return m_db->Changes();
}

bool InetDatabase::InTransaction(const std::function<bool()>& work) {
    sql::Transaction transaction(*m_db);
    if (transaction.BeginResult() != SQLITE_OK || !work())
        return false;  // rolled back as the transaction ends
    return transaction.Commit() == SQLITE_OK;
}

}  // namespace lumexo::inet
