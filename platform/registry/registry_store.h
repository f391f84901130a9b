#pragma once
// The registry's persistent store: keys and values in one SQLite database, addressed by key
// id. Every public operation is one transaction and checks that the key it starts from still
// exists (ERROR_KEY_DELETED otherwise). Names are passed as they are given and compared in
// their folded form. Not thread-safe: the caller serialises access to one store.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::registry_internal {

using KeyId = std::int64_t;

// Fixed ids of the roots in every database.
inline constexpr KeyId kClassesRootId = 1;
inline constexpr KeyId kCurrentUserId = 2;
inline constexpr KeyId kLocalMachineId = 3;

struct KeyCounters {
    std::int64_t valueChanges = 0;
    std::int64_t nameChanges = 0;
    std::int64_t subtreeValueChanges = 0;
    std::int64_t subtreeNameChanges = 0;
};

struct ValueRecord {
    std::u16string name;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
};

enum class MayCreate { kNo, kYes };

// The deepest a key may lie below its root, as on the original platform.
inline constexpr std::int64_t kMaxKeyDepth = 512;

class RegistryStore {
  public:
    // Opens or creates the database at `path`, switches it to WAL mode and makes the schema.
    // On failure returns null with the error (ERROR_BADDB or ERROR_CANTOPEN) and a sentence.
    static std::unique_ptr<RegistryStore> Open(const std::string& path,
                                               LSTATUS* status,
                                               std::string* diagnostic);

    // Opens a connection for watching change counters only (no schema work).
    static std::unique_ptr<sql::Database> OpenWatcherConnection(const std::string& path,
                                                                std::string* diagnostic);

    // Resolves `segments` below `from`. `storedNames` receives the names as stored.
    LSTATUS OpenPath(KeyId from,
                     const std::vector<std::u16string_view>& segments,
                     KeyId* id,
                     std::vector<std::u16string>* storedNames);

    // Like OpenPath, creating missing keys when `mayCreate` is Yes; when a key is missing and
    // creating is not allowed the answer is ERROR_ACCESS_DENIED, and a key that would lie more
    // than kMaxKeyDepth levels below its root ERROR_INVALID_PARAMETER (nothing is created).
    // `created` tells whether the final key is new.
    LSTATUS CreatePath(KeyId from,
                       const std::vector<std::u16string_view>& segments,
                       MayCreate mayCreate,
                       KeyId* id,
                       std::vector<std::u16string>* storedNames,
                       bool* created);

    LSTATUS GetValue(KeyId key, std::u16string_view name, ValueRecord* value);
    LSTATUS SetValue(KeyId key,
                     std::u16string_view name,
                     DWORD type,
                     const void* data,
                     std::size_t size);
    LSTATUS DeleteValue(KeyId key, std::u16string_view name);

    // Deletes the key at `segments` below `from` (`from` itself when `segments` is empty):
    // only when it has no subkeys (ERROR_ACCESS_DENIED otherwise) or, with Subtree::kDelete,
    // together with everything below. A root is never deleted (ERROR_ACCESS_DENIED).
    enum class Subtree { kRefuse, kDelete };
    LSTATUS DeleteKey(KeyId from,
                      const std::vector<std::u16string_view>& segments,
                      Subtree subtree);

    // Deletes every subkey and value of `key`, keeping the key.
    LSTATUS ClearKey(KeyId key);

    LSTATUS EnumKey(KeyId key, DWORD index, std::u16string* name);
    LSTATUS EnumValue(KeyId key, DWORD index, ValueRecord* value);

    // One write transaction around the operations that follow, until CommitBatch or
    // RollbackBatch: each operation becomes a savepoint of it.
    LSTATUS BeginBatch();
    LSTATUS CommitBatch();
    void RollbackBatch();

    // ERROR_SUCCESS, ERROR_KEY_DELETED, or a database error.
    LSTATUS CheckKey(KeyId key);
    LSTATUS ReadCounters(KeyId key, KeyCounters* counters);

    // The reason of the last database failure, as a sentence naming the file.
    const std::string& diagnostic() const { return m_diagnostic; }

    // True once a failure showed that the file itself is unusable (damaged, unreadable); the
    // owner then drops the store and opens it again on the next call.
    bool broken() const { return m_broken; }

  private:
    RegistryStore(std::string path, std::unique_ptr<sql::Database> connection);

    // Maps a SQLite failure to the platform's error and records the diagnostic.
    LSTATUS Fail(int sqliteCode);
    LSTATUS FailStatement();

    // Inside a transaction: ERROR_SUCCESS when `key` exists.
    LSTATUS KeyPresent(KeyId key);
    LSTATUS FindChild(KeyId parent,
                      std::u16string_view name,
                      KeyId* child,
                      std::u16string* storedName);
    LSTATUS Resolve(KeyId from,
                    const std::vector<std::u16string_view>& segments,
                    KeyId* id,
                    KeyId* parent,
                    std::vector<std::u16string>* storedNames);
    // How many levels `key` lies below its root.
    LSTATUS DepthOf(KeyId key, std::int64_t* depth);
    LSTATUS Run(const char* sql, KeyId key);
    // The key above `key` (0 above a root), from m_parents when known.
    LSTATUS ParentOf(KeyId key, KeyId* parent);
    // Bumps the change counters of a key and its ancestors; ERROR_KEY_DELETED when the key
    // does not exist.
    LSTATUS Bump(const char* sql, KeyId key);
    LSTATUS BumpValues(KeyId key);
    LSTATUS BumpNames(KeyId parent);
    LSTATUS Finish(sql::Transaction& transaction);

    std::string m_path;
    std::unique_ptr<sql::Database> m_db;
    std::string m_diagnostic;
    bool m_broken = false;
    std::unique_ptr<sql::Transaction> m_batch;
    // The parent of each key whose counters this store has bumped. A key never moves and a
    // committed key's id is never given to another (the ids only grow), so an entry stays true
    // while the file does; only a rolled-back batch can free ids, and it clears the map.
    std::unordered_map<KeyId, KeyId> m_parents;
};

// Reads the change counters of `key` over any connection (the watcher has its own). SQLITE_OK
// with `exists` false when the key is gone.
int ReadKeyCounters(sql::Database& connection, KeyId key, KeyCounters* counters, bool* exists);

// SQLite's result mapped to the platform's error numbers.
LSTATUS StatusOfSqlite(int sqliteCode);

}  // namespace lumexo::registry_internal
