#pragma once
// Every SQL statement of the registry store, in one place. The store prepares each once per
// connection and keeps it (sql::Database::Prepare caches statements by the address of these
// constants).
//
// Layout:
//   keys(id, parent, name, folded)               one row per key; the three roots have fixed
//                                                ids and no parent. `folded` is FoldCase(name),
//                                                the form names are compared and sorted in.
//   vals(key, folded, name, type, data, ...counters)
//                                                one row per value, where `data` holds the bytes
//                                                the caller gave, untouched; and one counter row
//                                                per key, whose `folded` is the empty blob x''.
//                                                A blob sorts after every text, so the counter
//                                                row follows the key's values in the same b-tree:
//                                                a write of a value and its key's counters is
//                                                one page of the log, not one of each table.
//                                                Every query over values keeps to text names
//                                                (`folded < x''`, or a bound text name).
//
// Change counters feed notification. For every key:
//   value_changes          values of this key set or deleted
//   name_changes           subkeys of this key created or deleted
//   subtree_value_changes  values set or deleted in this key or anywhere below it
//   subtree_name_changes   subkeys created or deleted in this key or anywhere below it
// A write bumps the plain counter of the key it touches and the subtree counter of that key and
// of every ancestor, so a watcher compares one row per watched key.
//
// Schema 1 kept the counters in `keys`; opening such a file moves them into counter rows (the
// old columns stay, unused).

namespace lumexo::registry_sql {

inline constexpr int kSchemaVersion = 2;

inline constexpr const char kCreateSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL,
  folded TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  value_changes INTEGER,
  name_changes INTEGER,
  subtree_value_changes INTEGER,
  subtree_name_changes INTEGER,
  PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys(id, parent, name, folded)
  VALUES (1, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
         (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
         (3, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');
INSERT OR IGNORE INTO vals(key, folded, name, type, data, value_changes, name_changes,
                           subtree_value_changes, subtree_name_changes)
  VALUES (1, x'', '', 0, x'', 0, 0, 0, 0),
         (2, x'', '', 0, x'', 0, 0, 0, 0),
         (3, x'', '', 0, x'', 0, 0, 0, 0);
)sql";

inline constexpr const char kMigrateFromSchema1[] = R"sql(
ALTER TABLE vals ADD COLUMN value_changes INTEGER;
ALTER TABLE vals ADD COLUMN name_changes INTEGER;
ALTER TABLE vals ADD COLUMN subtree_value_changes INTEGER;
ALTER TABLE vals ADD COLUMN subtree_name_changes INTEGER;
INSERT INTO vals(key, folded, name, type, data, value_changes, name_changes,
                 subtree_value_changes, subtree_name_changes)
  SELECT id, x'', '', 0, x'', value_changes, name_changes, subtree_value_changes,
         subtree_name_changes FROM keys;
)sql";

inline constexpr const char kReadSchemaVersion[] = "PRAGMA user_version";
inline constexpr const char kWriteSchemaVersion[] = "PRAGMA user_version = 2";
inline constexpr const char kDataVersion[] = "PRAGMA data_version";

inline constexpr const char kKeyExists[] = "SELECT 1 FROM keys WHERE id = ?1";

inline constexpr const char kParentOf[] = "SELECT parent FROM keys WHERE id = ?1";

// How many levels ?1 lies below its root (0 for a root).
inline constexpr const char kDepthOf[] =
    "WITH RECURSIVE up(id, depth) AS (VALUES(?1, 0) UNION ALL "
    "  SELECT keys.parent, up.depth + 1 FROM keys JOIN up ON keys.id = up.id "
    "  WHERE keys.parent IS NOT NULL) "
    "SELECT max(depth) FROM up";

inline constexpr const char kFindChild[] =
    "SELECT id, name FROM keys WHERE parent = ?1 AND folded = ?2";

inline constexpr const char kInsertChild[] =
    "INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)";
// The counter row of a new key ?1.
inline constexpr const char kInsertCounters[] =
    "INSERT INTO vals(key, folded, name, type, data, value_changes, name_changes, "
    "  subtree_value_changes, subtree_name_changes) VALUES (?1, x'', '', 0, x'', 0, 0, 0, 0)";

inline constexpr const char kHasChildren[] = "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1";

inline constexpr const char kHasValues[] =
    "SELECT 1 FROM vals WHERE key = ?1 AND folded < x'' LIMIT 1";

inline constexpr const char kChildAt[] =
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2";

inline constexpr const char kGetValue[] =
    "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2";

inline constexpr const char kValueAt[] =
    "SELECT name, type, data FROM vals WHERE key = ?1 AND folded < x'' ORDER BY folded "
    "LIMIT 1 OFFSET ?2";

// A value keeps the case of the name it was first created with, as the original platform does.
inline constexpr const char kSetValue[] =
    "INSERT INTO vals(key, folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data";

inline constexpr const char kDeleteValue[] = "DELETE FROM vals WHERE key = ?1 AND folded = ?2";

inline constexpr const char kDeleteAllValues[] = "DELETE FROM vals WHERE key = ?1 AND folded < x''";

// The subtree of ?1 (?1 included): values and counter rows first, then the keys themselves.
inline constexpr const char kDeleteSubtreeValues[] =
    "WITH RECURSIVE sub(id) AS (VALUES(?1) UNION ALL "
    "  SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "DELETE FROM vals WHERE key IN (SELECT id FROM sub)";
inline constexpr const char kDeleteSubtreeKeys[] =
    "WITH RECURSIVE sub(id) AS (VALUES(?1) UNION ALL "
    "  SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "DELETE FROM keys WHERE id IN (SELECT id FROM sub)";

// Everything below ?1, ?1 itself kept.
inline constexpr const char kDeleteDescendantValues[] =
    "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1 UNION ALL "
    "  SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "DELETE FROM vals WHERE key IN (SELECT id FROM sub)";
inline constexpr const char kDeleteDescendantKeys[] =
    "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1 UNION ALL "
    "  SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
    "DELETE FROM keys WHERE id IN (SELECT id FROM sub)";

// The counters of one key: ?2 is 1 for the key written itself and 0 for each of its ancestors.
// The store walks the ancestors itself, one row at a time, with the parents it has cached: a
// statement that changes several rows inside the write transaction (a recursive walk in SQL)
// needs a statement journal and a temporary table, whose page cache is allocated and freed on
// every write.
inline constexpr const char kBumpValueCounter[] =
    "UPDATE vals SET subtree_value_changes = subtree_value_changes + 1, "
    "  value_changes = value_changes + ?2 WHERE key = ?1 AND folded = x''";
inline constexpr const char kBumpNameCounter[] =
    "UPDATE vals SET subtree_name_changes = subtree_name_changes + 1, "
    "  name_changes = name_changes + ?2 WHERE key = ?1 AND folded = x''";

inline constexpr const char kReadCounters[] =
    "SELECT value_changes, name_changes, subtree_value_changes, subtree_name_changes "
    "FROM vals WHERE key = ?1 AND folded = x''";

}  // namespace lumexo::registry_sql
