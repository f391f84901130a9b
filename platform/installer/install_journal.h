#pragma once
// The rollback journal of one installer run. Every change the run makes to files, folders,
// module registrations and registry keys goes through it: the change is recorded (and the
// record committed) first, then made, so that a run that fails, is cancelled or is killed
// part way can be undone completely. Replaced and removed files are kept aside until the run
// commits.
//
// A journal found non-empty when a run starts belongs to a run that ended early: Recover()
// undoes it (or finishes it, when that run had already committed). Undoing is idempotent, step
// by step, so a rollback that is itself killed goes on where it stopped.
//
// One run at a time per profile (installer_lock.h); used by one thread.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/installer/self_registration.h"
#include "platform/registry/registry.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::installer {

class InstallJournal {
  public:
    // Opens (creating) the journal in `installerFolder`. Null with the reason in `error`.
    static std::unique_ptr<InstallJournal> Open(const std::string& installerFolder,
                                                std::string* error);
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Undoes (or, when committed, finishes) what an earlier run left; true when the journal is
    // empty afterwards.
    [[nodiscard]] bool Recover(std::string* error);

    // Creates `folder` and its missing parents, each recorded; appends the created ones to
    // `created`, outermost first.
    [[nodiscard]] bool CreateFolders(const std::string& folder,
                                     std::vector<std::string>* created,
                                     std::string* error);
    // Writes a file with `mode`; an existing file is kept aside until the run commits.
    [[nodiscard]] bool WriteFile(const std::string& path,
                                 std::span<const std::uint8_t> bytes,
                                 mode_t mode,
                                 std::string* error);
    // Removes a file (kept aside until the run commits). A missing file is no error.
    [[nodiscard]] bool RemoveFile(const std::string& path, std::string* error);
    // Removes a folder when it exists and is empty; otherwise leaves it.
    [[nodiscard]] bool RemoveEmptyFolder(const std::string& path, std::string* error);
    // Records that the module's registration entry point is about to run; undoing it runs the
    // opposite one.
    [[nodiscard]] bool RecordRegistration(const std::string& modulePath,
                                          Registration registration,
                                          std::string* error);
    // Saves the values of `subKey` (a key without subkeys, or none) before it changes; undoing
    // it puts the key back as it was, or removes it when it did not exist.
    [[nodiscard]] bool SaveKey(HKEY root, const std::u16string& subKey, std::string* error);

    // Keeps every change: drops what was kept aside and empties the journal.
    [[nodiscard]] bool Commit(std::string* error);
    // Undoes every recorded change, newest first, and empties the journal.
    [[nodiscard]] bool Rollback(std::string* error);

  private:
    struct Step;
    InstallJournal(std::unique_ptr<sql::Database> db, std::string backupFolder);

    [[nodiscard]] bool Record(const Step& step, std::int64_t* seq, std::string* error);
    [[nodiscard]] bool Forget(std::int64_t seq, std::string* error);
    [[nodiscard]] bool LoadSteps(std::vector<Step>* steps, std::string* error);
    void Undo(const Step& step);
    std::string NewBackupPath();
    std::string DatabaseError(const char* what) const;

    std::unique_ptr<sql::Database> m_db;
    std::string m_backupFolder;
};

}  // namespace lumexo::installer
