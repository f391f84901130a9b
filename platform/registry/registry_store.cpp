/*
 * Keeps a registry tree in an SQLite file: keys that point to their parent, values that belong to
 * a key, and change counters for each key. Open prepares the file and hands out a store, whose
 * methods run statements over one connection; changes run in a transaction that is undone unless
 * Finish commits it. A change also bumps counters from the key concerned up to its root, and
 * ReadKeyCounters reads them back. SQLite failures go through Fail, which records a sentence and
 * maps the code to a registry status. The open batch and the parents cached in m_parents outlive
 * single calls.
 */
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

// Gives the form of a name used for lookups, so that names differing only in case find the same
// row. WTF-8 can also hold unpaired surrogates, which strict UTF-8 cannot.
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

// The wording follows the status the code maps to: SQLITE_BUSY becomes ERROR_CANTWRITE and so
// reads "is busy or cannot be written". The full stop is added here, so `reason` comes without
// one.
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

// The low byte of an extended code is its primary code, so SQLITE_BUSY_SNAPSHOT, 517, is masked to
// 5 and treated as SQLITE_BUSY. Codes not named here, among them SQLITE_IOERR, SQLITE_CORRUPT and
// SQLITE_NOTADB, answer ERROR_BADDB.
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
int SetUpFile(sql::Database& db, SetupProblem* problem) {
    // This is also the first read of the file, so a file that is not a database fails here.
    std::string mode;
    // When the switch is refused but a journal mode is reported, the message names that mode;
    // other failures are described by the connection's own error text.
    if (int step = db.EnableWal(&mode); step != SQLITE_OK) {
        if (step == SQLITE_CANTOPEN && !mode.empty())
            *problem = {ERROR_CANTOPEN, SQLITE_CANTOPEN,
                        "write-ahead logging is not available (journal mode " + mode + ")"};
        return step;
    }

    std::int64_t version = 0;
    if (int step = db.QueryInt(registry_sql::kReadSchemaVersion, &version); step != SQLITE_OK)
        return step;
    if (version > registry_sql::kSchemaVersion) {
        *problem = {ERROR_BADDB, SQLITE_ERROR,
                    "it was made by a newer version (schema " + std::to_string(version) + ")"};
        return SQLITE_ERROR;
    }
    if (version < registry_sql::kSchemaVersion) {
        // The write transaction lets one process at a time create or migrate the schema, and makes
        // that work and the new version number take effect together. An early return after a
        // failed step drops both.
        sql::Transaction transaction(db, sql::Transaction::Kind::kWrite);
        if (transaction.BeginResult() != SQLITE_OK)
            return transaction.BeginResult();
        // Another process may have set the file up since it was read above.
        if (int step = db.QueryInt(registry_sql::kReadSchemaVersion, &version); step != SQLITE_OK)
            return step;
        if (version == registry_sql::kSchemaVersion)
            return SQLITE_OK;  // nothing written; the transaction ends
        const char* work =
            version == 1 ? registry_sql::kMigrateFromSchema1 : registry_sql::kCreateSchema;
        if (int step = db.Exec(work); step != SQLITE_OK)
            return step;
        if (int step = db.Exec(registry_sql::kWriteSchemaVersion); step != SQLITE_OK)
            return step;
        if (int step = transaction.Commit(); step != SQLITE_OK)
            return step;
    }
    return SQLITE_OK;
}

}  // namespace

RegistryStore::RegistryStore(std::string path, std::unique_ptr<sql::Database> connection)
    : m_path(std::move(path)), m_db(std::move(connection)) {}

// Opens the connection, then runs SetUpFile until it succeeds, fails for good or runs out of time.
// On failure it answers null with `status` and `diagnostic` filled in; on success the status is
// ERROR_SUCCESS and the diagnostic is empty.
std::unique_ptr<RegistryStore> RegistryStore::Open(const std::string& path,
                                                   LSTATUS* status,
                                                   std::string* diagnostic) {
    // Many processes use the file, most of them briefly (the broker, the registry tool, setup):
    // the log stays from one to the next. The switch to write-ahead logging is part of the
    // set-up below, which meets a busy file by trying again.
    sql::OpenError error;
    auto connection = sql::Database::Open(path,
                                          {.mode = sql::OpenMode::kReadWriteCreate,
                                           .journal = sql::JournalMode::kUnchanged,
                                           .synchronous = sql::Synchronous::kNormal,
                                           .walLog = sql::WalLog::kKept,
                                           .busyTimeoutMs = kBusyTimeoutMs},
                                          &error);
    if (!connection) {
        // SQLite only says that the file could not be opened; the system's error adds why, such as
        // a missing directory or denied access.
        if (error.code == SQLITE_CANTOPEN && error.systemError != 0)
            error.message += std::string(" (") + std::strerror(error.systemError) + ")";
        *status = StatusOfSqlite(error.code);
        *diagnostic = Sentence(path, error.code, error.message);
        return nullptr;
    }
    std::unique_ptr<RegistryStore> store(new RegistryStore(path, std::move(connection)));
    sql::Database& db = *store->m_db;

    // Has to run before the connection is used again, because it reads the connection's last
    // error.
    auto fail = [&](int code) -> std::unique_ptr<RegistryStore> {
        std::string reason = db.LastError();
        if (code == SQLITE_CANTOPEN || code == SQLITE_IOERR) {
            if (int err = db.LastSystemError(); err != 0)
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
        // Starts afresh each time, so that a reason found by an earlier try is not reported for a
        // later one.
        problem = SetupProblem{};
        code = SetUpFile(db, &problem);
        const int primary = code & 0xFF;
        // Success leaves the loop here too, as do errors that waiting would not cure. The deadline
        // is tested after a try, so the set-up runs at least once, and a try begun just before the
        // deadline may run past it.
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kSetupRetryPause);
    }
    // Comes before the test of `code`: a schema that is too new is no SQLite failure, so the
    // connection has no error text for it.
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

// Gives a separate connection to the file, owned by the caller. The mode does not create the file,
// so a missing one is an error here.
std::unique_ptr<sql::Database> RegistryStore::OpenWatcherConnection(const std::string& path,
                                                                    std::string* diagnostic) {
    sql::OpenError error;
    auto connection = sql::Database::Open(path,
                                          {.mode = sql::OpenMode::kReadWrite,
                                           .journal = sql::JournalMode::kUnchanged,
                                           .busyTimeoutMs = kBusyTimeoutMs},
                                          &error);
    if (!connection) {
        *diagnostic = Sentence(path, error.code, error.message);
        return nullptr;
    }
    std::int64_t version = 0;
    // The number is not kept. SQLite opens files lazily, so a first query shows now, rather than
    // at a later use, whether the connection works.
    if (int step = connection->QueryInt(registry_sql::kDataVersion, &version); step != SQLITE_OK) {
        *diagnostic = Sentence(path, step, connection->LastError());
        return nullptr;
    }
    return connection;
}

// Call this straight after the failing call, while m_db still holds that error. Besides answering
// the status it leaves a sentence in m_diagnostic, and an error of the file itself marks the store
// as broken; a busy or full database does not.
LSTATUS RegistryStore::Fail(int sqliteCode) {
    // These come from the wrapper (a failed bind, a missing row), not from the connection's
    // last call, so the connection's own words would not fit.
    if (sqliteCode == SQLITE_MISUSE || sqliteCode == SQLITE_MISMATCH || sqliteCode == SQLITE_RANGE)
        m_diagnostic = Sentence(m_path, sqliteCode, sqlite3_errstr(sqliteCode));
    else
        m_diagnostic = Sentence(m_path, sqliteCode, m_db->LastError());
    if (IsFileUnusable(sqliteCode & 0xFF))
        m_broken = true;
    return StatusOfSqlite(sqliteCode);
}

LSTATUS RegistryStore::FailStatement() {
    return Fail(m_db->LastErrorCode());
}

LSTATUS RegistryStore::Finish(sql::Transaction& transaction) {
    int rc = transaction.Commit();
    return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc);
}

// Tells a deleted key from a merely missing item: the readers below call it when they find no row.
// An id that was never used also answers ERROR_KEY_DELETED.
LSTATUS RegistryStore::KeyPresent(KeyId key) {
    sql::Statement statement = m_db->Prepare(registry_sql::kKeyExists);
    if (!statement)
        return FailStatement();
    statement.Bind(1, key);
    int rc = statement.Step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc);
}

LSTATUS RegistryStore::BeginBatch() {
    if (m_batch)
        return ERROR_INVALID_PARAMETER;
    // The transaction is stored in m_batch only once it has begun, so a non-null m_batch means an
    // open batch.
    auto batch = std::make_unique<sql::Transaction>(*m_db, sql::Transaction::Kind::kWrite);
    if (batch->BeginResult() != SQLITE_OK)
        return Fail(batch->BeginResult());
    m_batch = std::move(batch);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::CommitBatch() {
    if (!m_batch)
        return ERROR_INVALID_PARAMETER;
    // Moved out first, so the store has no batch afterwards whether or not the commit succeeds,
    // and a new one can begin.
    std::unique_ptr<sql::Transaction> batch = std::move(m_batch);
    LSTATUS status = Finish(*batch);
    if (status != ERROR_SUCCESS)
        m_parents.clear();  // the batch rolls back as it ends
    return status;
}

void RegistryStore::RollbackBatch() {
    m_batch.reset();
    // Keys created in the batch are gone, and their ids may be given to other keys.
    m_parents.clear();
}

LSTATUS RegistryStore::CheckKey(KeyId key) {
    return KeyPresent(key);
}

// Matches on the folded name, so a key stored as "Software" is found as "SOFTWARE" and
// `storedName` gets "Software". A missing parent looks the same as a missing child,
// ERROR_FILE_NOT_FOUND, so callers check the starting key first. The outputs are not written on
// failure.
LSTATUS RegistryStore::FindChild(KeyId parent,
                                 std::u16string_view name,
                                 KeyId* child,
                                 std::u16string* storedName) {
    sql::Statement statement = m_db->Prepare(registry_sql::kFindChild);
    if (!statement)
        return FailStatement();
    statement.Bind(1, parent);
    statement.Bind(2, FoldedUtf8(name));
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

// Walks down one segment at a time. From key 5 through two segments found as 8 and 12 it answers
// id 12 and parent 8; with no segments it answers `from` and parent 0. It begins no transaction,
// so callers hold one to keep the tree from changing between lookups. On failure `id` and `parent`
// are untouched, but `storedNames` may hold the segments found so far.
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

// The key must be known to exist: no row is handled as a database failure, not as a deleted key.
LSTATUS RegistryStore::DepthOf(KeyId key, std::int64_t* depth) {
    sql::Statement statement = m_db->Prepare(registry_sql::kDepthOf);
    if (!statement)
        return FailStatement();
    statement.Bind(1, key);
    int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return Fail(rc);
    *depth = statement.ColumnInt(0);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::Run(const char* sql, KeyId key) {
    sql::Statement statement = m_db->Prepare(sql);
    if (!statement)
        return FailStatement();
    statement.Bind(1, key);
    int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? ERROR_SUCCESS : Fail(rc);
}

// Answers 0 both for a root and for a key that is gone; either ends the walk in Bump. A root is
// cached with 0, a missing key not at all.
LSTATUS RegistryStore::ParentOf(KeyId key, KeyId* parent) {
    // A cached parent saves one query per level of the walk, but does not show that the key still
    // exists; Bump learns that from its own update.
    if (auto found = m_parents.find(key); found != m_parents.end()) {
        *parent = found->second;
        return ERROR_SUCCESS;
    }
    sql::Statement statement = m_db->Prepare(registry_sql::kParentOf);
    if (!statement)
        return FailStatement();
    statement.Bind(1, key);
    int rc = statement.Step();
    if (rc == SQLITE_DONE) {
        *parent = 0;  // gone with its subtree; nothing above it to tell
        return ERROR_SUCCESS;
    }
    if (rc != SQLITE_ROW)
        return Fail(rc);
    *parent = statement.ColumnIsNull(0) ? 0 : statement.ColumnInt(0);
    m_parents.emplace(key, *parent);
    return ERROR_SUCCESS;
}

// Runs `sql` for the key and then for each ancestor, with 1 as the second parameter for the key
// itself and 0 above it. For key 12 below 8 below root 1 it runs (12, 1), (8, 0) and (1, 0); the
// root's parent is 0 and ends the walk. Callers run it inside their write transaction, so the
// counters and the change commit together.
LSTATUS RegistryStore::Bump(const char* sql, KeyId key) {
    KeyId current = key;
    for (bool own = true; current != 0; own = false) {
        {
            sql::Statement statement = m_db->Prepare(sql);
            if (!statement)
                return FailStatement();
            statement.Bind(1, current);
            statement.Bind(2, own ? 1 : 0);
            if (int rc = statement.Step(); rc != SQLITE_DONE)
                return Fail(rc);
        }
        // Only the key itself can be missing: a key goes together with everything below it.
        if (m_db->Changes() == 0)
            return own ? ERROR_KEY_DELETED : ERROR_SUCCESS;
        // The output may overwrite `current`, because ParentOf takes the key by value.
        if (LSTATUS status = ParentOf(current, &current); status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::BumpValues(KeyId key) {
    return Bump(registry_sql::kBumpValueCounter, key);
}

// Takes the key whose list of subkeys changed, not the subkey that was created or deleted.
LSTATUS RegistryStore::BumpNames(KeyId parent) {
    return Bump(registry_sql::kBumpNameCounter, parent);
}

LSTATUS RegistryStore::OpenPath(KeyId from,
                                const std::vector<std::u16string_view>& segments,
                                KeyId* id,
                                std::vector<std::u16string>* storedNames) {
    // An empty path needs one statement only, so no transaction is begun, and `storedNames` is
    // left as it was.
    if (segments.empty()) {
        LSTATUS status = KeyPresent(from);
        if (status == ERROR_SUCCESS)
            *id = from;
        return status;
    }
    // One read transaction makes the lookups see the same state of the file, even while another
    // process writes.
    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kRead);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    if (LSTATUS status = Resolve(from, segments, id, nullptr, storedNames); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

// Tries OpenPath first and walks the path again under the write lock only when a segment is
// missing. The missing keys are created in one transaction, so either the whole chain appears or
// none of it. On success `created` tells whether the last key of the path is new.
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
    if (mayCreate == MayCreate::kNo)
        return ERROR_ACCESS_DENIED;

    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kWrite);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    // Another process may have deleted or created keys between the two transactions, so the start
    // is checked again and the loop below looks up each segment afresh.
    if (status = KeyPresent(from); status != ERROR_SUCCESS)
        return status;
    std::int64_t depth = 0;
    if (status = DepthOf(from, &depth); status != ERROR_SUCCESS)
        return status;
    // Segments that already exist count too, since they are also levels: a start at depth 3 and
    // two segments are tested as 5. The limit itself is allowed.
    if (depth + static_cast<std::int64_t>(segments.size()) > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    // The failed OpenPath may have left the names of the segments it found.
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
            sql::Statement insert = m_db->Prepare(registry_sql::kInsertChild);
            if (!insert)
                return FailStatement();
            insert.Bind(1, current);
            insert.Bind(2, Utf16ToWtf8(segment));
            insert.Bind(3, FoldedUtf8(segment));
            if (int rc = insert.Step(); rc != SQLITE_DONE)
                return Fail(rc);
            // Read before the counters are inserted, because a further insert can change the
            // connection's last row id.
            next = m_db->LastInsertRowId();
            sql::Statement counters = m_db->Prepare(registry_sql::kInsertCounters);
            if (!counters)
                return FailStatement();
            counters.Bind(1, next);
            if (int rc = counters.Step(); rc != SQLITE_DONE)
                return Fail(rc);
            stored = std::u16string(segment);
            if (!bumped) {
                // `current` is still the parent here. In a path A\B\C where only A exists,
                // creating B bumps A and its ancestors, and creating C bumps nothing.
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
    // The new keys are real only after the commit, so the id and the names are handed out after
    // it.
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
        sql::Statement statement = m_db->Prepare(registry_sql::kGetValue);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
        statement.Bind(2, FoldedUtf8(name));
        int rc = statement.Step();
        if (rc == SQLITE_ROW) {
            // This is the caller's spelling; EnumValue gives the stored one.
            value->name = std::u16string(name);
            value->type = static_cast<DWORD>(statement.ColumnInt(0));
            // The view belongs to the statement, so the bytes are copied while it is still alive.
            std::span<const std::uint8_t> bytes = statement.ColumnBlobView(1);
            value->data.assign(bytes.begin(), bytes.end());
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    // Values go with their key, so a missing value of a live key is simply not there.
    LSTATUS status = KeyPresent(key);
    return status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : status;
}

// `data` has to point to at least `size` readable bytes. The new bytes are not compared with the
// old ones, so writing the same value again still bumps the counters.
LSTATUS RegistryStore::SetValue(KeyId key,
                                std::u16string_view name,
                                DWORD type,
                                const void* data,
                                std::size_t size) {
    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kWrite);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    // Bumping first also tells whether the key still exists.
    if (LSTATUS status = BumpValues(key); status != ERROR_SUCCESS)
        return status;
    {
        sql::Statement statement = m_db->Prepare(registry_sql::kSetValue);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
        // The folded name is what lookups match; the unfolded one below keeps the caller's
        // spelling for enumeration.
        statement.Bind(2, FoldedUtf8(name));
        statement.Bind(3, Utf16ToWtf8(name));
        statement.Bind(4, type);
        statement.BindBlob(5, std::span(static_cast<const std::uint8_t*>(data), size));
        if (int rc = statement.Step(); rc != SQLITE_DONE)
            return Fail(rc);
    }
    return Finish(transaction);
}

// Deletes first and bumps only when a row went, so that deleting a value that is not there leaves
// the counters alone.
LSTATUS RegistryStore::DeleteValue(KeyId key, std::u16string_view name) {
    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kWrite);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    {
        sql::Statement statement = m_db->Prepare(registry_sql::kDeleteValue);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
        statement.Bind(2, FoldedUtf8(name));
        if (int rc = statement.Step(); rc != SQLITE_DONE)
            return Fail(rc);
    }
    // Has to be read before another write, since Changes() reports on the latest one. Leaving
    // without a commit loses nothing here, as no row was changed.
    if (m_db->Changes() == 0) {
        LSTATUS status = KeyPresent(key);
        return status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : status;
    }
    if (LSTATUS status = BumpValues(key); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

// With no segments it deletes `from` itself. A root is refused, and so is a key with subkeys under
// Subtree::kRefuse, both with ERROR_ACCESS_DENIED. The parent's id is read before the rows go,
// because its counters are bumped afterwards.
LSTATUS RegistryStore::DeleteKey(KeyId from,
                                 const std::vector<std::u16string_view>& segments,
                                 Subtree subtree) {
    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kWrite);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    KeyId id = 0;
    if (LSTATUS status = Resolve(from, segments, &id, nullptr, nullptr); status != ERROR_SUCCESS)
        return status;
    KeyId parent = 0;
    {
        // ParentOf would not do here: it answers 0 for a root and for a missing key alike, and
        // these need different errors.
        sql::Statement statement = m_db->Prepare(registry_sql::kParentOf);
        if (!statement)
            return FailStatement();
        statement.Bind(1, id);
        int rc = statement.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(rc);
        if (statement.ColumnIsNull(0))
            return ERROR_ACCESS_DENIED;  // the roots stay
        parent = statement.ColumnInt(0);
    }
    if (subtree == Subtree::kRefuse) {
        sql::Statement children = m_db->Prepare(registry_sql::kHasChildren);
        if (!children)
            return FailStatement();
        children.Bind(1, id);
        int rc = children.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    // Values go first, while the keys that say what belongs to the subtree are still there.
    if (LSTATUS status = Run(registry_sql::kDeleteSubtreeValues, id); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = Run(registry_sql::kDeleteSubtreeKeys, id); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = BumpNames(parent); status != ERROR_SUCCESS)
        return status;
    return Finish(transaction);
}

// Empties a key but keeps it, so it also works on a root. What is there is looked up first, so
// that only the kind of counter concerned is bumped: a key with two values and no subkeys gets one
// value bump and no name bump.
LSTATUS RegistryStore::ClearKey(KeyId key) {
    sql::Transaction transaction(*m_db, sql::Transaction::Kind::kWrite);
    if (transaction.BeginResult() != SQLITE_OK)
        return Fail(transaction.BeginResult());
    if (LSTATUS status = KeyPresent(key); status != ERROR_SUCCESS)
        return status;
    bool hadChildren = false;
    bool hadValues = false;
    for (auto [sql, flag] : {std::pair{registry_sql::kHasChildren, &hadChildren},
                             std::pair{registry_sql::kHasValues, &hadValues}}) {
        sql::Statement statement = m_db->Prepare(sql);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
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
        // The key itself stays and is the parent whose list of subkeys was emptied, so the walk
        // starts at it.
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

// Each call is a query of its own, so keys created or deleted between two calls can shift the
// positions.
LSTATUS RegistryStore::EnumKey(KeyId key, DWORD index, std::u16string* name) {
    {
        sql::Statement statement = m_db->Prepare(registry_sql::kChildAt);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
        statement.Bind(2, index);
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
        sql::Statement statement = m_db->Prepare(registry_sql::kValueAt);
        if (!statement)
            return FailStatement();
        statement.Bind(1, key);
        statement.Bind(2, index);
        int rc = statement.Step();
        if (rc == SQLITE_ROW) {
            value->name = Wtf8ToUtf16(statement.ColumnText(0));
            value->type = static_cast<DWORD>(statement.ColumnInt(1));
            std::span<const std::uint8_t> bytes = statement.ColumnBlobView(2);
            value->data.assign(bytes.begin(), bytes.end());
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    // No row means either the end of the list or a key that is gone, and a caller looping until
    // ERROR_NO_MORE_ITEMS must be able to tell them apart.
    LSTATUS status = KeyPresent(key);
    return status == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : status;
}

LSTATUS RegistryStore::ReadCounters(KeyId key, KeyCounters* counters) {
    bool exists = false;
    int rc = ReadKeyCounters(*m_db, key, counters, &exists);
    if (rc != SQLITE_OK)
        return Fail(rc);
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Takes a connection instead of a store, so it also works on one from OpenWatcherConnection; it
// therefore answers an SQLite code and records no diagnostic. A missing key is SQLITE_OK with
// `exists` false and `counters` untouched. After an error, use neither output.
int ReadKeyCounters(sql::Database& connection, KeyId key, KeyCounters* counters, bool* exists) {
    sql::Statement statement = connection.Prepare(registry_sql::kReadCounters);
    if (!statement)
        return connection.LastErrorCode();
    statement.Bind(1, key);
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
