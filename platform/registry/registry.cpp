#include "platform/registry/registry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/base/process_environment.h"
#include "platform/registry/change_watcher.h"
#include "platform/registry/handle_table.h"
#include "platform/registry/key_path.h"
#include "platform/registry/registry_store.h"

namespace lumexo {

using registry_internal::ChangeWatcher;
using registry_internal::HandleTable;
using registry_internal::KeyCounters;
using registry_internal::KeyId;
using registry_internal::MayCreate;
using registry_internal::OpenKey;
using registry_internal::RegistryStore;
using registry_internal::ValueRecord;

namespace {

constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
// Rights that let a handle change the registry; a low-integrity process gets them only at or
// below its writable key.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE_ACCESS | kWriteDac | kWriteOwner;

constexpr const char* kDatabaseFileName = "registry.db";

thread_local std::string t_diagnostic;

bool IsDatabaseFailure(LSTATUS status) {
    return status == ERROR_BADDB || status == ERROR_CANTOPEN || status == ERROR_CANTREAD ||
           status == ERROR_CANTWRITE || status == ERROR_NOT_ENOUGH_MEMORY;
}

// May a process of the current integrity level write the key at `relativePath` below `root`?
// The level is read on every call, so a process (or a test) that changes it is obeyed at once.
bool MayWrite(KeyId root, std::u16string_view relativePath) {
    if (CurrentIntegrityLevel() != IntegrityLevel::kLow)
        return true;
    return root == registry_internal::kCurrentUserId &&
           registry_internal::IsAtOrBelow(relativePath, kLowRegistryPath);
}

// The process-wide registry state. Every operation holds `mutex` for its whole duration
// except the wait of a synchronous notification.
class Registry {
  public:
    ~Registry() {
        // Joins the watcher thread before the store goes away.
        m_watcher.reset();
    }

    // Opens the database when it is not open (again after a failure). Under `m_mutex`.
    LSTATUS EnsureStore() {
        // A store lost inside a transaction is not replaced: the writes after it would escape
        // the transaction.
        if (m_inTransaction && (!m_store || m_store->broken()))
            return ERROR_CANTWRITE;
        if (m_store && m_store->broken())
            m_store.reset();
        if (m_store)
            return ERROR_SUCCESS;
        std::string folder = ProfileDirectory();
        if (folder.empty()) {
            const char* home = std::getenv(kEnvHome);
            t_diagnostic = std::string(
                               "The registry database cannot be opened: the profile "
                               "folder ") +
                           (home && *home ? home : "~/.local/share/lumexo") +
                           " does not exist and cannot be created.";
            return ERROR_CANTOPEN;
        }
        std::string path = folder + "/" + kDatabaseFileName;
        LSTATUS status = ERROR_SUCCESS;
        std::string diagnostic;
        m_store = RegistryStore::Open(path, &status, &diagnostic);
        if (!m_store) {
            t_diagnostic = diagnostic;
            return status;
        }
        m_storePath = path;
        return ERROR_SUCCESS;
    }

    // Records why an operation failed for RegistryDiagnostic(). Under `m_mutex`.
    LSTATUS Conclude(LSTATUS status) {
        if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)
            return status;
        if (IsDatabaseFailure(status) && m_store)
            t_diagnostic = m_store->diagnostic();
        else if (!IsDatabaseFailure(status))
            t_diagnostic.clear();
        return status;
    }

    // Looks up a handle and opens the database. Under `m_mutex`.
    LSTATUS Prepare(HKEY key, const OpenKey** entry) {
        *entry = m_handles.Find(key);
        if (!*entry)
            return ERROR_INVALID_HANDLE;
        return EnsureStore();
    }

    LSTATUS EnsureWatcher() {
        if (m_watcher)
            return ERROR_SUCCESS;
        std::string diagnostic;
        auto connection = RegistryStore::OpenWatcherConnection(m_storePath, &diagnostic);
        if (!connection) {
            t_diagnostic = diagnostic;
            return ERROR_CANTOPEN;
        }
        m_watcher = std::make_unique<ChangeWatcher>(std::move(connection));
        return ERROR_SUCCESS;
    }

    std::mutex m_mutex;
    std::unique_ptr<RegistryStore> m_store;
    std::string m_storePath;
    HandleTable m_handles;
    std::unique_ptr<ChangeWatcher> m_watcher;
    bool m_inTransaction = false;
};

Registry& TheRegistry() {
    // Destroyed at process exit, which joins the watcher thread.
    static Registry registry;
    return registry;
}

// Whether a missing key on the path is made (RegCreateKeyEx) or the open fails (RegOpenKeyEx).
enum class MissingKey { kFail, kCreate };

LSTATUS OpenOrCreate(HKEY key,
                     std::u16string_view subKey,
                     REGSAM access,
                     HKEY* result,
                     DWORD* disposition,
                     MissingKey missing) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = kNullHKey;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* parent = nullptr;
    if (LSTATUS status = registry.Prepare(key, &parent); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    std::vector<std::u16string_view> names;
    if (LSTATUS status = registry_internal::SplitKeyPath(subKey, &names); status != ERROR_SUCCESS)
        return registry.Conclude(status);

    bool writable =
        MayWrite(parent->root, registry_internal::JoinKeyPath(parent->relativePath, names));
    KeyId id = 0;
    std::vector<std::u16string> storedNames;
    bool created = false;
    LSTATUS status;
    if (missing == MissingKey::kCreate) {
        MayCreate mayCreate =
            writable && (parent->access & KEY_CREATE_SUB_KEY) ? MayCreate::kYes : MayCreate::kNo;
        status = registry.m_store->CreatePath(parent->key, names, mayCreate, &id, &storedNames,
                                              &created);
    } else {
        status = registry.m_store->OpenPath(parent->key, names, &id, &storedNames);
    }
    if (status != ERROR_SUCCESS)
        return registry.Conclude(status);
    // An existing key opened with rights to change it is a write as well.
    if (!writable && (access & kWriteRights))
        return registry.Conclude(ERROR_ACCESS_DENIED);

    OpenKey entry;
    entry.key = id;
    entry.root = parent->root;
    entry.relativePath = registry_internal::JoinKeyPath(parent->relativePath, storedNames);
    entry.access = access;
    *result = registry.m_handles.Add(std::move(entry));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS CopyOut(const ValueRecord& value, DWORD* type, void* data, DWORD* size) {
    if (type)
        *type = value.type;
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, value.data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS ArmWatch(HKEY key, bool watchSubtree, DWORD filter, Event* event) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (!(entry->access & KEY_NOTIFY))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    KeyCounters counters;
    if (LSTATUS status = registry.m_store->ReadCounters(entry->key, &counters);
        status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (LSTATUS status = registry.EnsureWatcher(); status != ERROR_SUCCESS)
        return status;
    registry_internal::Watch watch;
    watch.handle = static_cast<std::uintptr_t>(key);
    watch.key = entry->key;
    watch.watchSubtree = watchSubtree;
    watch.filter = filter;
    watch.event = event;
    watch.baseline = registry_internal::WatchSignature(counters, watchSubtree, filter);
    registry.m_watcher->Add(watch);
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyEx(HKEY key,
                       std::u16string_view subKey,
                       DWORD /*options: every key is persistent*/,
                       REGSAM access,
                       HKEY* result,
                       DWORD* disposition) {
    return OpenOrCreate(key, subKey, access, result, disposition, MissingKey::kCreate);
}

LSTATUS RegOpenKeyEx(HKEY key, std::u16string_view subKey, REGSAM access, HKEY* result) {
    return OpenOrCreate(key, subKey, access, result, nullptr, MissingKey::kFail);
}

LSTATUS RegCloseKey(HKEY key) {
    if (registry_internal::RootIdOf(key) != 0)
        return ERROR_SUCCESS;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    if (!registry.m_handles.Remove(key))
        return ERROR_INVALID_HANDLE;
    if (registry.m_watcher)
        registry.m_watcher->EndWatchesOf(static_cast<std::uintptr_t>(key));
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key,
                      std::u16string_view valueName,
                      DWORD type,
                      const void* data,
                      DWORD size) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if ((!data && size != 0) || valueName.size() > registry_internal::kMaxValueNameLength)
        return registry.Conclude(ERROR_INVALID_PARAMETER);
    if (!(entry->access & KEY_SET_VALUE) || !MayWrite(entry->root, entry->relativePath))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    return registry.Conclude(registry.m_store->SetValue(entry->key, valueName, type, data, size));
}

LSTATUS RegQueryValueEx(HKEY key,
                        std::u16string_view valueName,
                        DWORD* type,
                        void* data,
                        DWORD* size) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (data && !size)
        return registry.Conclude(ERROR_INVALID_PARAMETER);
    if (!(entry->access & KEY_QUERY_VALUE))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    ValueRecord value;
    if (LSTATUS status = registry.m_store->GetValue(entry->key, valueName, &value);
        status != ERROR_SUCCESS)
        return registry.Conclude(status);
    return CopyOut(value, type, data, size);
}

LSTATUS RegDeleteValue(HKEY key, std::u16string_view valueName) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (!(entry->access & KEY_SET_VALUE) || !MayWrite(entry->root, entry->relativePath))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    return registry.Conclude(registry.m_store->DeleteValue(entry->key, valueName));
}

namespace {

LSTATUS DeleteKeyOrTree(HKEY key, std::u16string_view subKey, RegistryStore::Subtree subtree) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    std::vector<std::u16string_view> names;
    if (LSTATUS status = registry_internal::SplitKeyPath(subKey, &names); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (!MayWrite(entry->root, registry_internal::JoinKeyPath(entry->relativePath, names)))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    if (names.empty() && subtree == RegistryStore::Subtree::kDelete)
        return registry.Conclude(registry.m_store->ClearKey(entry->key));
    return registry.Conclude(registry.m_store->DeleteKey(entry->key, names, subtree));
}

}  // namespace

LSTATUS RegDeleteKey(HKEY key, std::u16string_view subKey) {
    return DeleteKeyOrTree(key, subKey, RegistryStore::Subtree::kRefuse);
}

LSTATUS RegDeleteTree(HKEY key, std::u16string_view subKey) {
    return DeleteKeyOrTree(key, subKey, RegistryStore::Subtree::kDelete);
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, std::u16string* name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (!name)
        return registry.Conclude(ERROR_INVALID_PARAMETER);
    if (!(entry->access & KEY_ENUMERATE_SUB_KEYS))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    return registry.Conclude(registry.m_store->EnumKey(entry->key, index, name));
}

LSTATUS RegEnumValue(HKEY key,
                     DWORD index,
                     std::u16string* name,
                     DWORD* type,
                     void* data,
                     DWORD* size) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = nullptr;
    if (LSTATUS status = registry.Prepare(key, &entry); status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (data && !size)
        return registry.Conclude(ERROR_INVALID_PARAMETER);
    if (!(entry->access & KEY_QUERY_VALUE))
        return registry.Conclude(ERROR_ACCESS_DENIED);
    ValueRecord value;
    if (LSTATUS status = registry.m_store->EnumValue(entry->key, index, &value);
        status != ERROR_SUCCESS)
        return registry.Conclude(status);
    if (name)
        *name = value.name;
    return CopyOut(value, type, data, size);
}

LSTATUS RegNotifyChangeKeyValue(HKEY key,
                                bool watchSubtree,
                                DWORD filter,
                                Event* event,
                                bool asynchronous) {
    if (asynchronous) {
        if (!event)
            return ERROR_INVALID_PARAMETER;
        return ArmWatch(key, watchSubtree, filter, event);
    }
    // The watch ends with a change or with the handle's closing; either sets the event. The
    // wait is unbounded by contract, exactly as the caller asked for.
    Event done(Event::Reset::kManual);
    if (LSTATUS status = ArmWatch(key, watchSubtree, filter, &done); status != ERROR_SUCCESS)
        return status;
    done.Wait(INFINITE);
    return ERROR_SUCCESS;
}

std::u16string RegKeyPath(HKEY key) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    const OpenKey* entry = registry.m_handles.Find(key);
    return entry ? entry->FullPath() : std::u16string();
}

std::string RegistryDiagnostic() {
    return t_diagnostic;
}

void RegistryReset() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    if (registry.m_watcher) {
        registry.m_watcher->EndAll();
        registry.m_watcher.reset();
    }
    registry.m_handles.Clear();
    registry.m_store.reset();  // rolls back an open transaction
    registry.m_storePath.clear();
    registry.m_inTransaction = false;
}

std::vector<std::uint8_t> RegStringBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> RegMultiStringBytes(const std::vector<std::u16string>& items) {
    std::vector<std::uint8_t> bytes;
    for (const std::u16string& item : items) {
        std::vector<std::uint8_t> one = RegStringBytes(item);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> RegDwordBytes(DWORD value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

LSTATUS CheckKeyPath(std::u16string_view subKey) {
    std::vector<std::u16string_view> names;
    if (LSTATUS status = registry_internal::SplitKeyPath(subKey, &names); status != ERROR_SUCCESS)
        return status;
    return static_cast<std::int64_t>(names.size()) > registry_internal::kMaxKeyDepth
               ? ERROR_INVALID_PARAMETER
               : ERROR_SUCCESS;
}

RegistryTransaction::RegistryTransaction() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    if (registry.m_inTransaction) {
        m_status = ERROR_INVALID_PARAMETER;
        return;
    }
    m_status = registry.EnsureStore();
    if (m_status == ERROR_SUCCESS)
        m_status = registry.m_store->BeginBatch();
    m_open = m_status == ERROR_SUCCESS;
    registry.m_inTransaction = m_open;
    m_status = registry.Conclude(m_status);
}

RegistryTransaction::~RegistryTransaction() {
    if (!m_open)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    if (registry.m_store)
        registry.m_store->RollbackBatch();
    registry.m_inTransaction = false;
}

LSTATUS RegistryTransaction::Commit() {
    if (!m_open)
        return m_status == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : m_status;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    LSTATUS status = registry.m_store ? registry.m_store->CommitBatch() : ERROR_CANTWRITE;
    if (status != ERROR_SUCCESS && registry.m_store)
        registry.m_store->RollbackBatch();
    m_open = false;
    registry.m_inTransaction = false;
    return registry.Conclude(status);
}

}  // namespace lumexo
