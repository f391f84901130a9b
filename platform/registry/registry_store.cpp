#include "platform/registry/registry_store.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/text.h"
#include "platform/registry/registry_queries.h"

namespace lumexo::registry_internal {

namespace {

// How long one operation waits for another process's write transaction before giving up.
// Writes are a handful of row updates, so a wait this long means a stuck peer.
constexpr int kBusyTimeoutMs = 5000;
// The pause between two tries of a file's set-up that found it busy.
constexpr std::chrono::milliseconds kSetupRetryPause{10};

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

std::string FoldedUtf8(std::u16string_view name) {
    return Utf16ToWtf8(FoldCase(name));
}

bool IsFileUnusable(int sqliteCode) {
    switch (sqliteCode) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
            return true;
        default:
            return false;
    }
}

std::string Sentence(const std::string& path, int sqliteCode, const std::string& reason) {
    std::string what;
    switch (StatusOfSqlite(sqliteCode)) {
        case ERROR_CANTOPEN:
            what = "cannot be opened";
            break;
        case ERROR_CANTWRITE:
            what = "is busy or cannot be written";
            break;
        default:
            what = "cannot be used";
            break;
    }
    return "The registry database " + path + " " + what + ": " + reason + ".";
}

}  // namespace

LSTATUS StatusOfSqlite(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
        case SQLITE_OK:
            return ERROR_SUCCESS;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_READONLY:
            return ERROR_CANTOPEN;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
            return ERROR_CANTWRITE;
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_TOOBIG:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_BADDB;
    }
}

namespace {

// A reason for refusing a file that is no SQLite error of the moment.
struct SetupProblem {
    LSTATUS status = ERROR_SUCCESS;
    int sqliteCode = SQLITE_OK;
    std::string text;  // empty: none
};

// Switches the file to write-ahead logging and creates or checks its schema. Answers the
// SQLite code of a failing step, or SQLITE_OK; `problem` names a file that cannot be used.
int SetUpFile(SqliteConnection& db, SetupProblem* problem) {
    // The journal mode answers one row ("wal"); this is also the first read of the file, so
    // a file that is not a database fails here.
    {
        StatementScope wal = db.Use(registry_sql::kJournalModeWal);
        if (!wal)
            return db.LastErrorCode();
        if (int step = wal.Step(); step != SQLITE_ROW)
            return step;
        if (wal.ColumnText(0) != "wal") {
            *problem = {
                ERROR_CANTOPEN, SQLITE_CANTOPEN,
                "write-ahead logging is not available (journal mode " + wal.ColumnText(0) + ")"};
            return SQLITE_CANTOPEN;
        }
    }
    if (int step = db.Exec(registry_sql::kSynchronousNormal); step != SQLITE_OK)
        return step;

    std::int64_t version = 0;
    if (int step = db.QueryInt(registry_sql::kReadSchemaVersion, &version); step != SQLITE_OK)
        return step;
    if (version > registry_sql::kSchemaVersion) {
        *problem = {ERROR_BADDB, SQLITE_ERROR,
                    "it was made by a newer version (schema " + std::to_string(version) + ")"};
        return SQLITE_ERROR;
    }
    if (version < registry_sql::kSchemaVersion) {
        Transaction transaction(db, Transaction::Kind::Write);
        if (transaction.begin_result() != SQLITE_OK)
            return transaction.begin_result();
        if (int step = db.Exec(registry_sql::kCreateSchema); step != SQLITE_OK)
            return step;
        if (int step = db.Exec(registry_sql::kWriteSchemaVersion); step != SQLITE_OK)
            return step;
        if (int step = transaction.Commit(); step != SQLITE_OK)
            return step;
    }
    return SQLITE_OK;
}

}  // namespace

RegistryStore::RegistryStore(std::string path, std::unique_ptr<SqliteConnection> connection)
    : m_path(std::move(path)), m_connection(std::move(connection)) {}

std::unique_ptr<RegistryStore> RegistryStore::Open(const std::string& path,
                                                   LSTATUS* status,
                                                   std::string* diagnostic) {
    int rc = SQLITE_OK;
    std::string message;
    auto connection = SqliteConnection::Open(path, kOpenFlags, &rc, &message);
    if (!connection) {
        if (int err = errno; rc == SQLITE_CANTOPEN && err != 0)
            message += std::string(" (") + std::strerror(err) + ")";
        *status = StatusOfSqlite(rc);
        *diagnostic = Sentence(path, rc, message);
        return nullptr;
    }
    if (sqlite3_busy_timeout(connection->handle(), kBusyTimeoutMs) != SQLITE_OK) {
        *status = ERROR_BADDB;
        *diagnostic = Sentence(path, SQLITE_ERROR, connection->LastError());
        return nullptr;
    }
    // Many processes use the file, most of them briefly (the broker, the registry tool, setup):
    // the log stays from one to the next, and the last to close leaves its checkpoint to a
    // later writer (the log's own size limit still checkpoints it as it grows), instead of each
    // short run creating the log, checkpointing it with its syncs and deleting it again.
    int persistLog = 1;
    if (sqlite3_file_control(connection->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog) !=
            SQLITE_OK ||
        sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) !=
            SQLITE_OK) {
        *status = ERROR_BADDB;
        *diagnostic = Sentence(path, SQLITE_ERROR, connection->LastError());
        return nullptr;
    }
    std::unique_ptr<RegistryStore> store(new RegistryStore(path, std::move(connection)));
    SqliteConnection& db = *store->m_connection;

    auto fail = [&](int code) -> std::unique_ptr<RegistryStore> {
        std::string reason = db.LastError();
        if (code == SQLITE_CANTOPEN || code == SQLITE_IOERR) {
            if (int err = sqlite3_system_errno(db.handle()); err != 0)
                reason += std::string(" (") + std::strerror(err) + ")";
        }
        *status = StatusOfSqlite(code);
        *diagnostic = Sentence(path, code, reason);
        return nullptr;
    };

    // Several processes may meet a new file at once: switching it to write-ahead logging and
    // creating the schema can then answer "busy" at once, without waiting, where waiting could
    // deadlock. The whole set-up is tried again until the busy time allowed has passed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    SetupProblem problem;
    int code = SQLITE_OK;
    for (;;) {
        problem = SetupProblem{};
        code = SetUpFile(db, &problem);
        const int primary = code & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kSetupRetryPause);
    }
    if (!problem.text.empty()) {
        *status = problem.status;
        *diagnostic = Sentence(path, problem.sqliteCode, problem.text);
        return nullptr;
    }
    if (code != SQLITE_OK)
        return fail(code);
    *status = ERROR_SUCCESS;
    diagnostic->clear();
    return store;
}

std::unique_ptr<SqliteConnection> RegistryStore::OpenWatcherConnection(const std::string& path,
                                                                       std::string* diagnostic) {
    int rc = SQLITE_OK;
    std::string message;
    auto connection =
        SqliteConnection::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &rc, &message);
    if (!connection) {
        *diagnostic = Sentence(path, rc, message);
        return nullptr;
    }
    if (sqlite3_busy_timeout(connection->handle(), kBusyTimeoutMs) != SQLITE_OK) {
        *diagnostic = Sentence(path, SQLITE_ERROR, connection->LastError());
        return nullptr;
    }
    std::int64_t version = 0;
    if (int step = connection->QueryInt(registry_sql::kDataVersion, &version); step != SQLITE_OK) {
        *diagnostic = Sentence(path, step, connection->LastError());
        return nullptr;
    }
    return connection;
}

LSTATUS RegistryStore::Fail(int sqliteCode) {
    if (sqliteCode == SQLITE_MISUSE || sqliteCode == SQLITE_MISMATCH)
        m_diagnostic = Sentence(m_path, sqliteCode, sqlite3_errstr(sqliteCode));
    else
        m_diagnostic = Sentence(m_path, sqliteCode, m_connection->LastError());
    if (IsFileUnusable(sqliteCode & 0xFF))
        m_broken = true;
    return StatusOfSqlite(sqliteCode);
}

LSTATUS RegistryStore::FailStatement() {
    return Fail(m_connection->LastErrorCode());
}

LSTATUS RegistryStore::Finish(Transaction& transaction) {
    int rc = transaction.Commit();
    return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc);
}

LSTATUS RegistryStore::KeyPresent(KeyId key) {
    StatementScope statement = m_connection->Use(registry_sql::kKeyExists);
    if (!statement)
        return FailStatement();
    statement.BindInt(1, key);
    int rc = statement.Step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc);
}

LSTATUS RegistryStore::BeginBatch() {
    if (m_batch)
        return ERROR_INVALID_PARAMETER;
    auto batch = std::make_unique<Transaction>(*m_connection, Transaction::Kind::Write);
    if (batch->begin_result() != SQLITE_OK)
        return Fail(batch->begin_result());
    m_batch = std::move(batch);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::CommitBatch() {
    if (!m_batch)
        return ERROR_INVALID_PARAMETER;
    std::unique_ptr<Transaction> batch = std::move(m_batch);
    return Finish(*batch);
}

void RegistryStore::RollbackBatch() {
    m_batch.reset();
}

LSTATUS RegistryStore::CheckKey(KeyId key) {
    return KeyPresent(key);
}

LSTATUS RegistryStore::FindChild(KeyId parent,
                                 std::u16string_view name,
                                 KeyId* child,
                                 std::u16string* storedName) {
    StatementScope statement = m_connection->Use(registry_sql::kFindChild);
    if (!statement)
        return FailStatement();
    statement.BindInt(1, parent);
    statement.BindText(2, FoldedUtf8(name));
    int rc = statement.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    *child = statement.ColumnInt(0);
    if (storedName)
        *storedName = Wtf8ToUtf16(statement.ColumnText(1));
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::Resolve(KeyId from,
                               const std::vector<std::u16string_view>& segments,
                               KeyId* id,
                               KeyId* parent,
                               std::vector<std::u16string>* storedNames) {
    if (LSTATUS status = KeyPresent(from); status != ERROR_SUCCESS)
        return status;
    KeyId current = from;
    KeyId above = 0;
    for (std::u16string_view segment : segments) {
        std::u16string stored;
        KeyId next = 0;
        if (LSTATUS status = FindChild(current, segment, &next, storedNames ? &stored : nullptr);
            status != ERROR_SUCCESS)
            return status;
        if (storedNames)
            storedNames->push_back(std::move(stored));
        above = current;
        current = next;
    }
    *id = current;
    if (parent)
        *parent = above;
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::DepthOf(KeyId key, std::int64_t* depth) {
    StatementScope statement = m_connection->Use(registry_sql::kDepthOf);
    if (!statement)
        return FailStatement();
    statement.BindInt(1, key);
    int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return Fail(rc);
    *depth = statement.ColumnInt(0);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::Run(const char* sql, KeyId key) {
    StatementScope statement = m_connection->Use(sql);
    if (!statement)
        return FailStatement();
    statement.BindInt(1, key);
    int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? ERROR_SUCCESS : Fail(rc);
}

LSTATUS RegistryStore::Bump(const char* sql, KeyId key) {
    KeyId current = key;
    for (bool own = true;; own = false) {
        {
            StatementScope statement = m_connection->Use(sql);
            if (!statement)
                return FailStatement();
            statement.BindInt(1, current);
            statement.BindInt(2, own ? 1 : 0);
            if (int rc = statement.Step(); rc != SQLITE_DONE)
                return Fail(rc);
        }
        // Only the key itself can be missing: a key goes together with everything below it.
        if (sqlite3_changes(m_connection->handle()) == 0)
            return own ? ERROR_KEY_DELETED : ERROR_SUCCESS;
        StatementScope parent = m_connection->Use(registry_sql::kParentOf);
        if (!parent)
            return FailStatement();
        parent.BindInt(1, current);
        int rc = parent.Step();
        if (rc == SQLITE_DONE ||
            (rc == SQLITE_ROW && sqlite3_column_type(parent.raw(), 0) == SQLITE_NULL))
            return ERROR_SUCCESS;  // a root
        if (rc != SQLITE_ROW)
            return Fail(rc);
        current = parent.ColumnInt(0);
    }
}

LSTATUS RegistryStore::BumpValues(KeyId key) {
    return Bump(registry_sql::kBumpValueCounter, key);
}

LSTATUS RegistryStore::BumpNames(KeyId parent) {
    return Bump(registry_sql::kBumpNameCounter, parent);
}

LSTATUS RegistryStore::OpenPath(KeyId from,
                                const std::vector<std::u16string_view>& segments,
                                KeyId* id,
                                std::vector<std::u16string>* storedNames) {
    if (segments.empty()) {
        LSTATUS status = KeyPresent(from);
        if (status == ERROR_SUCCESS)
            *id = from;
        return status;
    }
    Transaction transaction(*m_connection, Transaction::Kind::Read);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    if (LSTATUS status = Resolve(from, segments, id, nullptr, storedNames); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

LSTATUS RegistryStore::CreatePath(KeyId from,
                                  const std::vector<std::u16string_view>& segments,
                                  MayCreate mayCreate,
                                  KeyId* id,
                                  std::vector<std::u16string>* storedNames,
                                  bool* created) {
    *created = false;
    // Most calls open a key that exists: try that without taking the write lock.
    std::vector<std::u16string> names;
    LSTATUS status = OpenPath(from, segments, id, &names);
    if (status != ERROR_FILE_NOT_FOUND) {
        if (status == ERROR_SUCCESS && storedNames)
            *storedNames = std::move(names);
        return status;
    }
    if (mayCreate == MayCreate::No)
        return ERROR_ACCESS_DENIED;

    Transaction transaction(*m_connection, Transaction::Kind::Write);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    if (status = KeyPresent(from); status != ERROR_SUCCESS)
        return status;
    std::int64_t depth = 0;
    if (status = DepthOf(from, &depth); status != ERROR_SUCCESS)
        return status;
    if (depth + static_cast<std::int64_t>(segments.size()) > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    names.clear();
    KeyId current = from;
    // Only the first key created changes an existing key's subkeys; the keys below it are new,
    // so one bump covers the whole chain and a deep path costs one walk up, not one per level.
    bool bumped = false;
    for (std::u16string_view segment : segments) {
        KeyId next = 0;
        std::u16string stored;
        status = FindChild(current, segment, &next, &stored);
        if (status == ERROR_FILE_NOT_FOUND) {
            StatementScope insert = m_connection->Use(registry_sql::kInsertChild);
            if (!insert)
                return FailStatement();
            insert.BindInt(1, current);
            insert.BindText(2, Utf16ToWtf8(segment));
            insert.BindText(3, FoldedUtf8(segment));
            if (int rc = insert.Step(); rc != SQLITE_DONE)
                return Fail(rc);
            next = sqlite3_last_insert_rowid(m_connection->handle());
            stored = std::u16string(segment);
            if (!bumped) {
                if (status = BumpNames(current); status != ERROR_SUCCESS)
                    return status;
                bumped = true;
            }
            *created = true;
        } else if (status != ERROR_SUCCESS) {
            return status;
        } else {
            *created = false;
        }
        names.push_back(std::move(stored));
        current = next;
    }
    if (status = Finish(transaction); status != ERROR_SUCCESS) {
        *created = false;
        return status;
    }
    *id = current;
    if (storedNames)
        *storedNames = std::move(names);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::GetValue(KeyId key, std::u16string_view name, ValueRecord* value) {
    {
        StatementScope statement = m_connection->Use(registry_sql::kGetValue);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        statement.BindText(2, FoldedUtf8(name));
        int rc = statement.Step();
        if (rc == SQLITE_ROW) {
            value->name = std::u16string(name);
            value->type = static_cast<DWORD>(statement.ColumnInt(0));
            const auto* bytes = static_cast<const std::uint8_t*>(statement.ColumnBlob(1));
            value->data.assign(bytes, bytes + statement.ColumnBytes(1));
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    // Values go with their key, so a missing value of a live key is simply not there.
    LSTATUS status = KeyPresent(key);
    return status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : status;
}

LSTATUS RegistryStore::SetValue(KeyId key,
                                std::u16string_view name,
                                DWORD type,
                                const void* data,
                                std::size_t size) {
    Transaction transaction(*m_connection, Transaction::Kind::Write);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    // Bumping first also tells whether the key still exists.
    if (LSTATUS status = BumpValues(key); status != ERROR_SUCCESS)
        return status;
    {
        StatementScope statement = m_connection->Use(registry_sql::kSetValue);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        statement.BindText(2, FoldedUtf8(name));
        statement.BindText(3, Utf16ToWtf8(name));
        statement.BindInt(4, type);
        statement.BindBlob(5, data, size);
        if (int rc = statement.Step(); rc != SQLITE_DONE)
            return Fail(rc);
    }
    return Finish(transaction);
}

LSTATUS RegistryStore::DeleteValue(KeyId key, std::u16string_view name) {
    Transaction transaction(*m_connection, Transaction::Kind::Write);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    {
        StatementScope statement = m_connection->Use(registry_sql::kDeleteValue);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        statement.BindText(2, FoldedUtf8(name));
        if (int rc = statement.Step(); rc != SQLITE_DONE)
            return Fail(rc);
    }
    if (sqlite3_changes(m_connection->handle()) == 0) {
        LSTATUS status = KeyPresent(key);
        return status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : status;
    }
    if (LSTATUS status = BumpValues(key); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

LSTATUS RegistryStore::DeleteKey(KeyId from,
                                 const std::vector<std::u16string_view>& segments,
                                 Subtree subtree) {
    Transaction transaction(*m_connection, Transaction::Kind::Write);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    KeyId id = 0;
    if (LSTATUS status = Resolve(from, segments, &id, nullptr, nullptr); status != ERROR_SUCCESS)
        return status;
    KeyId parent = 0;
    {
        StatementScope statement = m_connection->Use(registry_sql::kParentOf);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, id);
        int rc = statement.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc);
        if (sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL)
            return ERROR_ACCESS_DENIED;  // the roots stay
        parent = statement.ColumnInt(0);
    }
    if (subtree == Subtree::Refuse) {
        StatementScope children = m_connection->Use(registry_sql::kHasChildren);
        if (!children)
            return FailStatement();
        children.BindInt(1, id);
        int rc = children.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    if (LSTATUS status = Run(registry_sql::kDeleteSubtreeValues, id); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = Run(registry_sql::kDeleteSubtreeKeys, id); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = BumpNames(parent); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

LSTATUS RegistryStore::ClearKey(KeyId key) {
    Transaction transaction(*m_connection, Transaction::Kind::Write);
    if (transaction.begin_result() != SQLITE_OK)
        return Fail(transaction.begin_result());
    if (LSTATUS status = KeyPresent(key); status != ERROR_SUCCESS)
        return status;
    bool hadChildren = false;
    bool hadValues = false;
    for (auto [sql, flag] : {std::pair{registry_sql::kHasChildren, &hadChildren},
                             std::pair{registry_sql::kHasValues, &hadValues}}) {
        StatementScope statement = m_connection->Use(sql);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        int rc = statement.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return Fail(rc);
        *flag = rc == SQLITE_ROW;
    }
    if (hadChildren) {
        if (LSTATUS status = Run(registry_sql::kDeleteDescendantValues, key);
            status != ERROR_SUCCESS)
            return status;
        if (LSTATUS status = Run(registry_sql::kDeleteDescendantKeys, key); status != ERROR_SUCCESS)
            return status;
        if (LSTATUS status = BumpNames(key); status != ERROR_SUCCESS)
            return status;
    }
    if (hadValues) {
        if (LSTATUS status = Run(registry_sql::kDeleteAllValues, key); status != ERROR_SUCCESS)
            return status;
        if (LSTATUS status = BumpValues(key); status != ERROR_SUCCESS)
            return status;
    }
    return Finish(transaction);
}

LSTATUS RegistryStore::EnumKey(KeyId key, DWORD index, std::u16string* name) {
    {
        StatementScope statement = m_connection->Use(registry_sql::kChildAt);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        statement.BindInt(2, index);
        int rc = statement.Step();
        if (rc == SQLITE_ROW) {
            *name = Wtf8ToUtf16(statement.ColumnText(0));
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    LSTATUS status = KeyPresent(key);
    return status == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : status;
}

LSTATUS RegistryStore::EnumValue(KeyId key, DWORD index, ValueRecord* value) {
    {
        StatementScope statement = m_connection->Use(registry_sql::kValueAt);
        if (!statement)
            return FailStatement();
        statement.BindInt(1, key);
        statement.BindInt(2, index);
        int rc = statement.Step();
        if (rc == SQLITE_ROW) {
            value->name = Wtf8ToUtf16(statement.ColumnText(0));
            value->type = static_cast<DWORD>(statement.ColumnInt(1));
            const auto* bytes = static_cast<const std::uint8_t*>(statement.ColumnBlob(2));
            value->data.assign(bytes, bytes + statement.ColumnBytes(2));
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    LSTATUS status = KeyPresent(key);
    return status == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : status;
}

LSTATUS RegistryStore::ReadCounters(KeyId key, KeyCounters* counters) {
    bool exists = false;
    int rc = ReadKeyCounters(*m_connection, key, counters, &exists);
    if (rc != SQLITE_OK)
        return Fail(rc);
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

int ReadKeyCounters(SqliteConnection& connection, KeyId key, KeyCounters* counters, bool* exists) {
    StatementScope statement = connection.Use(registry_sql::kReadCounters);
    if (!statement)
        return connection.LastErrorCode();
    statement.BindInt(1, key);
    int rc = statement.Step();
    *exists = rc == SQLITE_ROW;
    if (rc == SQLITE_DONE)
        return SQLITE_OK;
    if (rc != SQLITE_ROW)
        return rc;
    counters->valueChanges = statement.ColumnInt(0);
    counters->nameChanges = statement.ColumnInt(1);
    counters->subtreeValueChanges = statement.ColumnInt(2);
    counters->subtreeNameChanges = statement.ColumnInt(3);
    return SQLITE_OK;
}

}  // namespace lumexo::registry_internal
