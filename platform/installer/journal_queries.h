#pragma once
// Every SQL statement of the installer's rollback journal, in one place.
//
//   steps(seq, kind, path, backup, existed, root)  one row per change, written (and committed)
//                                                  before the change is made; undone in
//                                                  reverse order
//   saved_values(seq, name, type, data)            the values a "key" step found before it
//   state(id = 1, committed)                       set once the run has succeeded; a journal
//                                                  found committed is finished, not undone
// Kinds: "folder" (created), "file" (written; `existed`: a previous file went to `backup`),
// "delete" (moved to `backup`), "rmdir" (removed), "register"/"unregister" (a module's entry
// point was about to run), "key" (a registry key below `root` was about to change).

namespace lumexo::installer_sql {

inline constexpr const char kCreateJournal[] = R"sql(
CREATE TABLE IF NOT EXISTS steps(seq INTEGER PRIMARY KEY, kind TEXT NOT NULL,
                                 path TEXT NOT NULL, backup TEXT NOT NULL,
                                 existed INTEGER NOT NULL, root INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS saved_values(seq INTEGER NOT NULL, name TEXT NOT NULL,
                                        type INTEGER NOT NULL, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS state(id INTEGER PRIMARY KEY CHECK (id = 1),
                                 committed INTEGER NOT NULL);
)sql";

inline constexpr const char kInsertStep[] =
    "INSERT INTO steps(kind, path, backup, existed, root) VALUES (?1, ?2, ?3, ?4, ?5)";
inline constexpr const char kLastStep[] = "SELECT last_insert_rowid()";
inline constexpr const char kInsertSavedValue[] =
    "INSERT INTO saved_values(seq, name, type, data) VALUES (?1, ?2, ?3, ?4)";
inline constexpr const char kStepsNewestFirst[] =
    "SELECT seq, kind, path, backup, existed, root FROM steps ORDER BY seq DESC";
inline constexpr const char kSavedValuesOf[] =
    "SELECT name, type, data FROM saved_values WHERE seq = ?1";
inline constexpr const char kDeleteStep[] = "DELETE FROM steps WHERE seq = ?1";
inline constexpr const char kDeleteSavedValuesOf[] = "DELETE FROM saved_values WHERE seq = ?1";
inline constexpr const char kCountSteps[] = "SELECT count(*) FROM steps";
inline constexpr const char kIsCommitted[] = "SELECT committed FROM state WHERE id = 1";
inline constexpr const char kMarkCommitted[] =
    "INSERT OR REPLACE INTO state(id, committed) VALUES (1, 1)";
inline constexpr const char kClearJournal[] =
    "DELETE FROM steps; DELETE FROM saved_values; DELETE FROM state;";

}  // namespace lumexo::installer_sql
