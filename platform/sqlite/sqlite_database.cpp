/*
 * Opens and configures SQLite connections, caches their prepared statements, and wraps binding,
 * stepping and transactions around them. Open passes a new connection to Configure, which sets the
 * busy timeout before it touches the journal mode. Prepare lends out a cached statement as a
 * Statement, which carries the first bind error to its step and returns the statement reset and
 * unbound. Transaction sends its own SQL through the same cache. A Statement or Transaction must
 * therefore end before the Database it came from.
 */
#include "platform/sqlite/sqlite_database.h"

#include <cerrno>

namespace lumexo::sql {
namespace {

// Each text is an array with a fixed address, which is what Prepare uses as its cache key.
constexpr char kBeginRead[] = "BEGIN DEFERRED";
constexpr char kBeginWrite[] = "BEGIN IMMEDIATE";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";
// One name serves every depth: SQLite resolves it to the most recent savepoint so named, so nested
// transactions must end in the reverse order of their creation.
constexpr char kSavepoint[] = "SAVEPOINT nested";
constexpr char kRelease[] = "RELEASE nested";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TO nested";
constexpr char kJournalWal[] = "PRAGMA journal_mode = WAL";
constexpr char kJournalDelete[] = "PRAGMA journal_mode = DELETE";
constexpr char kSynchronousNormal[] = "PRAGMA synchronous = NORMAL";

// Without SQLITE_OPEN_CREATE a missing file is an error, so kReadWrite opens only a database that
// exists.
int OpenFlags(OpenMode mode) {
    int flags = mode == OpenMode::kReadOnly    ? SQLITE_OPEN_READONLY
                : mode == OpenMode::kReadWrite ? SQLITE_OPEN_READWRITE
                                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // The owner serialises its callers, so SQLite's own mutex would only cost.
    return flags | SQLITE_OPEN_NOMUTEX;
}

}  // namespace

void ConnectionCloser::operator()(sqlite3* db) const {
    // Every statement is finalized before (Database declares them after the connection), so
    // the close happens now; close_v2 would otherwise defer it rather than fail.
    (void)sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    // Finalizing repeats the code of the last step, which its caller has already handled.
    (void)sqlite3_finalize(statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(other.m_statement),
      m_owned(std::move(other.m_owned)),
      m_bindResult(other.m_bindResult) {
    // The moved-from object must not keep the pointer, or its destructor would reset a cached
    // statement that the new object is still using.
    other.m_statement = nullptr;
}

Statement::~Statement() {
    if (m_statement && !m_owned) {
        // Both repeat the code of the last step, which the caller has already handled.
        (void)sqlite3_reset(m_statement);
        (void)sqlite3_clear_bindings(m_statement);
    }
}

// Keeps the first error only. If binding index 9 gives SQLITE_RANGE and the next bind succeeds,
// m_bindResult stays SQLITE_RANGE and Step answers it. Nothing clears it during the life of this
// Statement.
int Statement::Checked(int bindResult) {
    if (bindResult != SQLITE_OK && m_bindResult == SQLITE_OK)
        m_bindResult = bindResult;
    return bindResult;
}

int Statement::Bind(int index, std::int64_t value) {
    return Checked(sqlite3_bind_int64(m_statement, index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go away
// before the step.
int Statement::Bind(int index, std::string_view utf8) {
    // A null pointer would bind NULL, not an empty text.
    return Checked(sqlite3_bind_text64(m_statement, index, utf8.data() ? utf8.data() : "",
                                       utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

int Statement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    // A null pointer would bind NULL, not an empty blob.
    static const std::uint8_t kEmpty = 0;
    return Checked(sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &kEmpty : bytes.data(),
                                       bytes.size(), SQLITE_TRANSIENT));
}

int Statement::BindNull(int index) {
    return Checked(sqlite3_bind_null(m_statement, index));
}

int Statement::Step() {
    if (!m_statement)
        return SQLITE_MISUSE;
    if (m_bindResult != SQLITE_OK)
        return m_bindResult;
    return sqlite3_step(m_statement);
}

int Statement::Run() {
    int rc = Step();
    // A row from a statement that should give none becomes SQLITE_MISUSE, so callers need to
    // compare with SQLITE_OK only.
    return rc == SQLITE_DONE ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_MISUSE : rc);
}

std::int64_t Statement::ColumnInt(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

std::string Statement::ColumnText(int index) const {
    return std::string(ColumnTextView(index));
}

std::string_view Statement::ColumnTextView(int index) const {
    // The text is fetched before its length because the fetch may convert the value, and the byte
    // count must be that of the converted text. A NULL column gives an empty view.
    const unsigned char* text = sqlite3_column_text(m_statement, index);
    int bytes = sqlite3_column_bytes(m_statement, index);
    return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string_view();
}

std::vector<std::uint8_t> Statement::ColumnBlob(int index) const {
    std::span<const std::uint8_t> bytes = ColumnBlobView(index);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// SQLite answers a null pointer for a zero-length blob as well as for NULL, so both come back as
// an empty span; ColumnIsNull tells them apart.
std::span<const std::uint8_t> Statement::ColumnBlobView(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, index));
    int bytes = sqlite3_column_bytes(m_statement, index);
    return data ? std::span<const std::uint8_t>(data, static_cast<size_t>(bytes))
                : std::span<const std::uint8_t>();
}

// Ask this before reading the column in another type: after a conversion SQLite leaves the
// reported type undefined.
bool Statement::ColumnIsNull(int index) const {
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::unique_ptr<Database> Database::Open(const std::string& path,
                                         const OpenOptions& options,
                                         OpenError* error) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, OpenFlags(options.mode), nullptr);
    // Saved at once, before later calls can overwrite errno. It is used only for SQLITE_CANTOPEN
    // when SQLite itself has no system error to report.
    const int openErrno = errno;
    ConnectionHandle db(raw);  // also owns a handle that failed to open
    if (rc != SQLITE_OK) {
        error->code = rc;
        error->systemError = db ? sqlite3_system_errno(db.get()) : 0;
        if (error->systemError == 0 && rc == SQLITE_CANTOPEN)
            error->systemError = openErrno;
        // Copied into a std::string while the handle is still open, since SQLite owns the text.
        // Without a handle only the generic words for the code are available.
        error->message = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        return nullptr;
    }
    std::unique_ptr<Database> database(new Database(std::move(db)));
    // On failure the error fields are filled first; the return then destroys the Database and
    // closes the connection.
    if (rc = database->Configure(options); rc != SQLITE_OK) {
        error->code = rc;
        error->systemError = database->LastSystemError();
        error->message = database->LastError();
        return nullptr;
    }
    *error = OpenError{};
    return database;
}

std::unique_ptr<Database> Database::Open(const std::string& path,
                                         OpenMode mode,
                                         JournalMode journal,
                                         int* resultCode,
                                         std::string* message) {
    // Both output pointers are written on success and on failure, so neither may be null. Options
    // not passed here keep their OpenOptions defaults, such as the 5000 ms busy timeout.
    OpenError error;
    auto database = Open(path, OpenOptions{.mode = mode, .journal = journal}, &error);
    *resultCode = error.code;
    *message = std::move(error.message);
    return database;
}

int Database::Configure(const OpenOptions& options) {
    sqlite3* db = m_db.get();
    if (int rc = sqlite3_busy_timeout(db, options.busyTimeoutMs); rc != SQLITE_OK)
        return rc;
    if (options.walLog == WalLog::kKept) {
        // The call takes a pointer because it also writes the setting back. Keeping the log needs
        // both steps: this one stops its deletion, the next one stops the checkpoint at close.
        int persist = 1;
        if (int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            rc != SQLITE_OK)
            return rc;
        if (int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            rc != SQLITE_OK)
            return rc;
    }
    if (options.mode != OpenMode::kReadOnly && options.journal == JournalMode::kWal) {
        // The mode text is not passed on; a store that asked for WAL and did not get it fails to
        // open with SQLITE_CANTOPEN.
        std::string mode;
        if (int rc = EnableWal(&mode); rc != SQLITE_OK)
            return rc;
    }
    if (options.mode != OpenMode::kReadOnly && options.journal == JournalMode::kSingleFile) {
        if (int rc = Exec(kJournalDelete); rc != SQLITE_OK)
            return rc;
    }
    // This setting belongs to the connection and is not stored in the file, so it has to be made
    // at each open.
    if (options.synchronous == Synchronous::kNormal) {
        if (int rc = Exec(kSynchronousNormal); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

Database::~Database() = default;

int Database::EnableWal(std::string* modeInForce) {
    // The pragma answers the mode in force: a file system without shared memory keeps the old
    // mode instead of failing.
    Statement pragma = Prepare(kJournalWal);
    if (!pragma)
        return LastErrorCode();
    int rc = pragma.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    *modeInForce = pragma.ColumnText(0);
    return *modeInForce == "wal" ? SQLITE_OK : SQLITE_CANTOPEN;
}

// The map compares addresses, not characters, so the text must stay unchanged at its address while
// the Database lives. Two Statements for one text share a single sqlite3_stmt, and the first to
// end resets it under the other; do not hold both at once.
Statement Database::Prepare(const char* sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return Statement(found->second.get());
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(m_db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    StatementHandle statement(raw);
    // Text with no SQL in it, such as a lone comment, gives SQLITE_OK and no statement. Failures
    // are not cached, so the next call compiles again.
    if (rc != SQLITE_OK || !statement)
        return Statement();
    return Statement(m_statements.emplace(sql, std::move(statement)).first->second.get());
}

Statement Database::PrepareOnce(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    // The length is passed, so the text needs no terminating zero. Only the first statement in it
    // is compiled.
    int rc =
        sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK || !statement)
        return Statement();
    return Statement(std::move(statement));
}

int Database::Exec(const char* sql) {
    return sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
}

// Reads the first row only. `*value` is left untouched unless the result is SQLITE_OK.
int Database::QueryInt(const char* sql, std::int64_t* value) {
    Statement statement = Prepare(sql);
    if (!statement)
        return LastErrorCode();
    int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        *value = statement.ColumnInt(0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_MISMATCH : rc;
}

int Database::Changes() const {
    return sqlite3_changes(m_db.get());
}

std::int64_t Database::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db.get());
}

bool Database::InTransaction() const {
    // SQLite leaves autocommit mode when a transaction begins and returns to it when that ends, so
    // 0 means one is open.
    return sqlite3_get_autocommit(m_db.get()) == 0;
}

// SQLite keeps only the outcome of the latest call, so read this before using the connection
// again. If that outcome is SQLITE_OK, as after preparing empty text, SQLITE_ERROR stands in.
int Database::LastErrorCode() const {
    int rc = sqlite3_errcode(m_db.get());
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

std::string Database::LastError() const {
    return sqlite3_errmsg(m_db.get());
}

int Database::LastSystemError() const {
    return sqlite3_system_errno(m_db.get());
}

// `kind` counts only for the outermost transaction. A kWrite one inside a kRead one is just a
// savepoint, so the write lock is first sought by its first write.
Transaction::Transaction(Database& database, Kind kind)
    : m_database(database), m_nested(database.InTransaction()) {
    const char* sql = m_nested ? kSavepoint : (kind == Kind::kWrite ? kBeginWrite : kBeginRead);
    Statement begin = database.Prepare(sql);
    m_beginResult = begin ? begin.Run() : database.LastErrorCode();
    m_open = m_beginResult == SQLITE_OK;
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    // Nothing more can be done when even the rollback fails; closing the connection then
    // discards the transaction.
    if (m_nested) {
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; the RELEASE after
        // it removes it.
        if (Statement back = m_database.Prepare(kRollbackToSavepoint))
            (void)back.Run();
        if (Statement release = m_database.Prepare(kRelease))
            (void)release.Run();
        return;
    }
    Statement rollback = m_database.Prepare(kRollback);
    // Exec compiles the text afresh, giving the rollback a second try when the cached statement
    // could not be prepared or run.
    if (!rollback || rollback.Run() != SQLITE_OK)
        (void)m_database.Exec(kRollback);
}

int Transaction::Commit() {
    // A failed begin is answered here again, so a caller that checks only Commit still sees it. A
    // second Commit after a successful one gives SQLITE_MISUSE.
    if (!m_open)
        return m_beginResult == SQLITE_OK ? SQLITE_MISUSE : m_beginResult;
    Statement commit = m_database.Prepare(m_nested ? kRelease : kCommit);
    if (!commit)
        return m_database.LastErrorCode();
    int rc = commit.Run();
    if (rc == SQLITE_OK)
        m_open = false;
    // A failed COMMIT (busy) leaves the transaction open; the destructor rolls it back.
    return rc;
}

}  // namespace lumexo::sql
