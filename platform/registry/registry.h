#pragma once
// The registry: a hierarchical store of typed values shared by every process of a profile.
//
// Three roots (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT). Key and value names
// compare case-insensitively and keep the case they were created with; "\" separates key
// names in a path. Value data are the bytes the original platform stores: strings are
// UTF-16LE with their terminator, REG_MULTI_SZ items each terminated plus a final terminator,
// REG_DWORD is 4 little-endian bytes. The empty value name is the key's default value.
//
// Everything lives in one SQLite database per profile ($LUMEXO_HOME/registry.db, WAL mode).
// Every operation is one transaction, safe while several processes use the same profile.
//
// Integrity: a process of low integrity may write only at or below
// HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\LowRegistry; any other write (set,
// delete, create, open for writing) fails with ERROR_ACCESS_DENIED.
//
// Errors are the original platform's numbers (platform/base/win_types.h). A database that is
// damaged or cannot be opened makes every operation fail with ERROR_BADDB or ERROR_CANTOPEN,
// and RegistryDiagnostic() tells why in words.
//
// All functions are thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/sync_event.h"
#include "platform/base/win_types.h"

namespace lumexo {

// An open key. The predefined roots are always open and never need closing.
enum class HKEY : std::uintptr_t {};
inline constexpr HKEY kNullHKey{0};
inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};

using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE_ACCESS = 0x00010000;  // the platform's DELETE right
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;  // subkeys added or deleted
inline constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;  // values set or deleted
inline constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;

// Creates the key and any missing keys on the way, or opens it when it exists.
// `disposition` (optional) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
[[nodiscard]] LSTATUS RegCreateKeyEx(HKEY key,
                                     std::u16string_view subKey,
                                     DWORD options,
                                     REGSAM access,
                                     HKEY* result,
                                     DWORD* disposition = nullptr);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. An empty subKey opens
// a new handle to `key` itself.
[[nodiscard]] LSTATUS RegOpenKeyEx(HKEY key,
                                   std::u16string_view subKey,
                                   REGSAM access,
                                   HKEY* result);

// Closes a handle from RegCreateKeyEx / RegOpenKeyEx; closing a root is a no-op success. The
// only failure is a handle that is not open (ERROR_INVALID_HANDLE), a fault of the caller that
// nothing can mend at run time, so the answer may be ignored.
LSTATUS RegCloseKey(HKEY key);

// Sets a value (the handle needs KEY_SET_VALUE). `data` may be null when `size` is 0.
[[nodiscard]] LSTATUS RegSetValueEx(HKEY key,
                                    std::u16string_view valueName,
                                    DWORD type,
                                    const void* data,
                                    DWORD size);

// Reads a value (the handle needs KEY_QUERY_VALUE). `type`, `data` and `size` are each
// optional. With `data` null, `*size` receives the byte count. With a buffer shorter than the
// value, nothing is copied, `*size` receives the byte count and the answer is ERROR_MORE_DATA.
[[nodiscard]] LSTATUS RegQueryValueEx(HKEY key,
                                      std::u16string_view valueName,
                                      DWORD* type,
                                      void* data,
                                      DWORD* size);

[[nodiscard]] LSTATUS RegDeleteValue(HKEY key, std::u16string_view valueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
[[nodiscard]] LSTATUS RegDeleteKey(HKEY key, std::u16string_view subKey);

// Deletes a key with its whole subtree; an empty subKey deletes the subtree below `key` and
// its values, keeping `key` itself.
[[nodiscard]] LSTATUS RegDeleteTree(HKEY key, std::u16string_view subKey);

// Enumerates subkeys (the handle needs KEY_ENUMERATE_SUB_KEYS) and values (KEY_QUERY_VALUE)
// by index in name order; ERROR_NO_MORE_ITEMS past the end. For values, `data` and `size`
// work as in RegQueryValueEx.
[[nodiscard]] LSTATUS RegEnumKeyEx(HKEY key, DWORD index, std::u16string* name);
[[nodiscard]] LSTATUS RegEnumValue(HKEY key,
                                   DWORD index,
                                   std::u16string* name,
                                   DWORD* type,
                                   void* data,
                                   DWORD* size);

// Asks to be told about the next change of `key` (and of its subtree when `watchSubtree`)
// matching `filter`. Asynchronous: `event` is set once, within 100 ms of a change committed by
// any process; the watch then ends (arm again for the next one). The watch also ends, with
// the event set, when the handle is closed. Synchronous (`event` ignored): blocks until then.
[[nodiscard]] LSTATUS RegNotifyChangeKeyValue(HKEY key,
                                              bool watchSubtree,
                                              DWORD filter,
                                              Event* event,
                                              bool asynchronous);

// The full path of an open key ("HKEY_CURRENT_USER\Software\..."), for diagnostics.
std::u16string RegKeyPath(HKEY key);

// Why the last failing operation of this thread failed when the reason was the database
// (damaged, unreadable, locked too long); empty otherwise.
std::string RegistryDiagnostic();

// Closes the database and every open handle, so that the next operation opens the database
// of the current LUMEXO_HOME. For tests and tools that switch profiles within one process.
void RegistryReset();

// The longest value name, in UTF-16 code units.
inline constexpr std::size_t kMaxRegValueNameLength = 16383;

// ERROR_SUCCESS when `subKey` is a path the registry accepts below a root: names of 1 to 255
// code units, at most 512 levels deep; ERROR_INVALID_PARAMETER otherwise.
[[nodiscard]] LSTATUS CheckKeyPath(std::u16string_view subKey);

// Makes the registry writes of this process, from construction to Commit, one transaction:
// other processes see all of them or none, and destroying it uncommitted undoes them. Other
// processes' writes wait (and may answer busy) meanwhile, so keep it short. One at a time per
// process; calls of other threads made meanwhile join it.
class RegistryTransaction {
  public:
    RegistryTransaction();
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // ERROR_SUCCESS when the transaction began.
    LSTATUS status() const { return m_status; }
    [[nodiscard]] LSTATUS Commit();

  private:
    LSTATUS m_status;
    bool m_open = false;
};

// The key that a process of low integrity may write, as a path below HKEY_CURRENT_USER.
inline constexpr std::u16string_view kLowRegistryPath =
    u"Software\\Microsoft\\Internet Explorer\\LowRegistry";

// Owns an open key and closes it; the roots are never closed.
class ScopedHKey {
  public:
    ScopedHKey() = default;
    explicit ScopedHKey(HKEY key) : m_key(key) {}
    ScopedHKey(const ScopedHKey&) = delete;
    ScopedHKey& operator=(const ScopedHKey&) = delete;
    ScopedHKey(ScopedHKey&& other) noexcept : m_key(other.Release()) {}
    ScopedHKey& operator=(ScopedHKey&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~ScopedHKey() { Reset(); }

    HKEY Get() const { return m_key; }
    HKEY* Receive() {
        Reset();
        return &m_key;
    }
    HKEY Release() {
        HKEY key = m_key;
        m_key = kNullHKey;
        return key;
    }
    void Reset(HKEY key = kNullHKey) {
        if (m_key != kNullHKey)
            RegCloseKey(m_key);
        m_key = key;
    }
    explicit operator bool() const { return m_key != kNullHKey; }

  private:
    HKEY m_key = kNullHKey;
};

// Typed conveniences over the calls above, for tools and tests.
std::vector<std::uint8_t> RegStringBytes(std::u16string_view text);  // REG_SZ form
std::vector<std::uint8_t> RegMultiStringBytes(const std::vector<std::u16string>& items);
std::vector<std::uint8_t> RegDwordBytes(DWORD value);

}  // namespace lumexo
