#include "platform/installer/install_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/guid.h"
#include "platform/base/text.h"
#include "platform/installer/journal_queries.h"
#include "platform/registry/registry_read.h"

namespace lumexo::installer {
namespace {

namespace q = installer_sql;
namespace fs = std::filesystem;

constexpr char kFolder[] = "folder";
constexpr char kFile[] = "file";
constexpr char kDelete[] = "delete";
constexpr char kRmdir[] = "rmdir";
constexpr char kRegister[] = "register";
constexpr char kUnregister[] = "unregister";
constexpr char kKey[] = "key";

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Writes all bytes to a new or truncated file; false with errno set.
bool WriteAll(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The mode of an existing file is not changed by open; installed files get `mode` too.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    return ::close(fd) == 0;
}

// rename(), or a copy and a removal when the two paths lie on different file systems (a
// target folder outside the profile). False with errno set.
bool MoveEntry(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::remove(from, ec);
    if (ec) {
        errno = ec.value();
        return false;
    }
    return true;
}

// Every value of a key; a failure before the last one answers its status, so that a key is
// never saved with values missing.
LSTATUS ReadValues(HKEY key, std::vector<RegValue>* values) {
    values->clear();
    for (DWORD i = 0;; ++i) {
        RegRead<RegValue> value = ReadValueAt(key, i);
        if (value.status() == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (!value)
            return value.status();
        values->push_back(*std::move(value));
    }
}

}  // namespace

struct InstallJournal::Step {
    std::int64_t seq = 0;
    std::string kind;
    std::string path;
    std::string backup;
    bool existed = false;
    std::uint64_t root = 0;
};

InstallJournal::InstallJournal(std::unique_ptr<sql::Database> db, std::string backupFolder)
    : m_db(std::move(db)), m_backupFolder(std::move(backupFolder)) {}

InstallJournal::~InstallJournal() = default;

std::unique_ptr<InstallJournal> InstallJournal::Open(const std::string& installerFolder,
                                                     std::string* error) {
    const std::string backupFolder = installerFolder + "/Rollback";
    if (::mkdir(backupFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = ErrnoText("cannot create", backupFolder);
        return nullptr;
    }
    int rc;
    auto db = sql::Database::Open(installerFolder + "/Rollback.db", sql::OpenMode::kReadWriteCreate,
                                  sql::JournalMode::kWal, &rc, error);
    if (!db)
        return nullptr;
    if (db->Exec(q::kCreateJournal) != SQLITE_OK) {
        *error = "cannot set up the installer's journal: " + db->LastError();
        return nullptr;
    }
    return std::unique_ptr<InstallJournal>(new InstallJournal(std::move(db), backupFolder));
}

std::string InstallJournal::DatabaseError(const char* what) const {
    return std::string("cannot ") + what + " the installer's journal: " + m_db->LastError();
}

std::string InstallJournal::NewBackupPath() {
    return m_backupFolder + "/" + U8(Guid::Create().ToString());
}

bool InstallJournal::Record(const Step& step, std::int64_t* seq, std::string* error) {
    sql::Transaction transaction(*m_db);
    int rc = transaction.BeginResult();
    {
        sql::Statement insert = m_db->Prepare(q::kInsertStep);
        if (rc == SQLITE_OK && !insert)
            rc = m_db->LastErrorCode();
        if (rc == SQLITE_OK)
            rc = insert.Bind(1, step.kind);
        if (rc == SQLITE_OK)
            rc = insert.Bind(2, step.path);
        if (rc == SQLITE_OK)
            rc = insert.Bind(3, step.backup);
        if (rc == SQLITE_OK)
            rc = insert.Bind(4, step.existed ? 1 : 0);
        if (rc == SQLITE_OK)
            rc = insert.Bind(5, static_cast<std::int64_t>(step.root));
        if (rc == SQLITE_OK)
            rc = insert.Run();
    }
    if (rc == SQLITE_OK) {
        sql::Statement last = m_db->Prepare(q::kLastStep);
        if (last && last.Step() == SQLITE_ROW)
            *seq = last.ColumnInt(0);
        else
            rc = m_db->LastErrorCode();
    }
    if (rc == SQLITE_OK)
        rc = transaction.Commit();
    if (rc != SQLITE_OK)
        *error = DatabaseError("write");
    return rc == SQLITE_OK;
}

bool InstallJournal::Forget(std::int64_t seq, std::string* error) {
    sql::Transaction transaction(*m_db);
    int rc = transaction.BeginResult();
    for (const char* text : {q::kDeleteSavedValuesOf, q::kDeleteStep}) {
        if (rc != SQLITE_OK)
            break;
        sql::Statement statement = m_db->Prepare(text);
        rc = statement ? statement.Bind(1, seq) : m_db->LastErrorCode();
        if (rc == SQLITE_OK)
            rc = statement.Run();
    }
    if (rc == SQLITE_OK)
        rc = transaction.Commit();
    if (rc != SQLITE_OK)
        *error = DatabaseError("write");
    return rc == SQLITE_OK;
}

bool InstallJournal::LoadSteps(std::vector<Step>* steps, std::string* error) {
    sql::Statement select = m_db->Prepare(q::kStepsNewestFirst);
    if (!select) {
        *error = DatabaseError("read");
        return false;
    }
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW)
        steps->push_back({select.ColumnInt(0), select.ColumnText(1), select.ColumnText(2),
                          select.ColumnText(3), select.ColumnInt(4) != 0,
                          static_cast<std::uint64_t>(select.ColumnInt(5))});
    if (rc != SQLITE_DONE) {
        *error = DatabaseError("read");
        return false;
    }
    return true;
}

bool InstallJournal::CreateFolders(const std::string& folder,
                                   std::vector<std::string>* created,
                                   std::string* error) {
    std::vector<std::string> missing;
    for (fs::path p = fs::path(folder); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (Exists(p.string()))
            break;
        missing.insert(missing.begin(), p.string());
    }
    for (const std::string& path : missing) {
        std::int64_t seq;
        if (!Record({0, kFolder, path, "", false, 0}, &seq, error))
            return false;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = ErrnoText("cannot create the folder", path);
            return false;
        }
        created->push_back(path);
    }
    return true;
}

bool InstallJournal::WriteFile(const std::string& path,
                               std::span<const std::uint8_t> bytes,
                               mode_t mode,
                               std::string* error) {
    Step step{0, kFile, path, NewBackupPath(), Exists(path), 0};
    std::int64_t seq;
    if (!Record(step, &seq, error))
        return false;
    if (step.existed && !MoveEntry(path, step.backup)) {
        *error = ErrnoText("cannot move aside", path);
        return false;
    }
    if (!WriteAll(path, bytes, mode)) {
        *error = ErrnoText("cannot write", path);
        return false;
    }
    return true;
}

bool InstallJournal::RemoveFile(const std::string& path, std::string* error) {
    if (!Exists(path))
        return true;
    Step step{0, kDelete, path, NewBackupPath(), true, 0};
    std::int64_t seq;
    if (!Record(step, &seq, error))
        return false;
    if (!MoveEntry(path, step.backup)) {
        *error = ErrnoText("cannot remove", path);
        return false;
    }
    return true;
}

bool InstallJournal::RemoveEmptyFolder(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(path, ec) || !fs::is_empty(path, ec) || ec)
        return true;
    std::int64_t seq;
    if (!Record({0, kRmdir, path, "", true, 0}, &seq, error))
        return false;
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY) {
        *error = ErrnoText("cannot remove the folder", path);
        return false;
    }
    return true;
}

bool InstallJournal::RecordRegistration(const std::string& modulePath,
                                        Registration registration,
                                        std::string* error) {
    std::int64_t seq;
    return Record({0, registration == Registration::kRegister ? kRegister : kUnregister, modulePath,
                   "", true, 0},
                  &seq, error);
}

bool InstallJournal::SaveKey(HKEY root, const std::u16string& subKey, std::string* error) {
    ScopedHKey key;
    const bool existed = RegOpenKeyEx(root, subKey, KEY_READ, key.Receive()) == ERROR_SUCCESS;
    std::vector<RegValue> values;
    if (existed) {
        if (const LSTATUS status = ReadValues(key.Get(), &values); status != ERROR_SUCCESS) {
            *error = "cannot read the values of " + U8(subKey) + " (error " +
                     std::to_string(status) + ")";
            return false;
        }
    }
    std::int64_t seq;
    if (!Record({0, kKey, U8(subKey), "", existed, static_cast<std::uint64_t>(root)}, &seq, error))
        return false;
    if (!existed)
        return true;
    sql::Transaction transaction(*m_db);
    int rc = transaction.BeginResult();
    for (const RegValue& value : values) {
        if (rc != SQLITE_OK)
            break;
        sql::Statement insert = m_db->Prepare(q::kInsertSavedValue);
        rc = insert ? insert.Bind(1, seq) : m_db->LastErrorCode();
        if (rc == SQLITE_OK)
            rc = insert.Bind(2, U8(value.name));
        if (rc == SQLITE_OK)
            rc = insert.Bind(3, static_cast<std::int64_t>(value.type));
        if (rc == SQLITE_OK)
            rc = insert.BindBlob(4, value.data);
        if (rc == SQLITE_OK)
            rc = insert.Run();
    }
    if (rc == SQLITE_OK)
        rc = transaction.Commit();
    if (rc != SQLITE_OK)
        *error = DatabaseError("write");
    return rc == SQLITE_OK;
}

void InstallJournal::Undo(const Step& step) {
    std::error_code ignored;
    if (step.kind == kFolder) {
        (void)::rmdir(step.path.c_str());  // only when empty: anything put there stays
    } else if (step.kind == kFile) {
        if (!step.existed)
            fs::remove(step.path, ignored);
        else if (Exists(step.backup))
            (void)MoveEntry(step.backup, step.path);
        // An existing file whose move aside never happened is still the old one.
    } else if (step.kind == kDelete) {
        if (Exists(step.backup))
            (void)MoveEntry(step.backup, step.path);
    } else if (step.kind == kRmdir) {
        (void)::mkdir(step.path.c_str(), 0755);
    } else if (step.kind == kRegister || step.kind == kUnregister) {
        if (Exists(step.path)) {
            std::string diagnostic;
            // Best effort: a module that cannot undo its registration leaves what it wrote.
            (void)CallRegistrationEntry(
                step.path,
                step.kind == kRegister ? Registration::kUnregister : Registration::kRegister,
                &diagnostic);
        }
    } else if (step.kind == kKey) {
        const HKEY root{static_cast<std::uintptr_t>(step.root)};
        const std::u16string subKey = U16(step.path);
        (void)RegDeleteTree(root, subKey);
        if (!step.existed)
            return;
        ScopedHKey key;
        if (RegCreateKeyEx(root, subKey, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
            return;
        sql::Statement values = m_db->Prepare(q::kSavedValuesOf);
        if (!values || values.Bind(1, step.seq) != SQLITE_OK)
            return;
        while (values.Step() == SQLITE_ROW) {
            std::vector<std::uint8_t> data = values.ColumnBlob(2);
            (void)RegSetValueEx(key.Get(), U16(values.ColumnText(0)),
                                static_cast<DWORD>(values.ColumnInt(1)), data.data(),
                                static_cast<DWORD>(data.size()));
        }
    }
}

bool InstallJournal::Rollback(std::string* error) {
    std::vector<Step> steps;
    if (!LoadSteps(&steps, error))
        return false;
    for (const Step& step : steps) {
        Undo(step);
        if (!Forget(step.seq, error))
            return false;
    }
    if (m_db->Exec(q::kClearJournal) != SQLITE_OK) {
        *error = DatabaseError("clear");
        return false;
    }
    return true;
}

bool InstallJournal::Commit(std::string* error) {
    {
        sql::Statement mark = m_db->Prepare(q::kMarkCommitted);
        if (!mark || mark.Run() != SQLITE_OK) {
            *error = DatabaseError("write");
            return false;
        }
    }
    std::vector<Step> steps;
    if (!LoadSteps(&steps, error))
        return false;
    std::error_code ignored;
    for (const Step& step : steps)
        if (!step.backup.empty())
            fs::remove(step.backup, ignored);
    if (m_db->Exec(q::kClearJournal) != SQLITE_OK) {
        *error = DatabaseError("clear");
        return false;
    }
    return true;
}

bool InstallJournal::Recover(std::string* error) {
    bool committed = false;
    {
        sql::Statement state = m_db->Prepare(q::kIsCommitted);
        if (!state) {
            *error = DatabaseError("read");
            return false;
        }
        int rc = state.Step();
        if (rc == SQLITE_ROW)
            committed = state.ColumnInt(0) != 0;
        else if (rc != SQLITE_DONE) {
            *error = DatabaseError("read");
            return false;
        }
    }
    return committed ? Commit(error) : Rollback(error);
}

}  // namespace lumexo::installer
