#pragma once
// The process's open key handles. The roots are predefined and always open with full access.
// Not thread-safe: the registry serialises access.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

namespace lumexo::registry_internal {

struct OpenKey {
    KeyId key = 0;
    KeyId root = 0;
    std::u16string relativePath;  // below the root, as stored; empty for the root itself
    REGSAM access = 0;

    // "HKEY_CURRENT_USER\Software\...".
    std::u16string FullPath() const;
};

// The root's id for a predefined handle, or 0.
KeyId RootIdOf(HKEY key);
std::u16string_view RootName(KeyId root);

class HandleTable {
  public:
    HKEY Add(OpenKey entry);

    // The entry of a handle (roots included); null for a handle that is not open.
    const OpenKey* Find(HKEY key) const;

    // True when the handle was open.
    bool Remove(HKEY key);

    void Clear() { m_entries.clear(); }

  private:
    std::unordered_map<std::uintptr_t, OpenKey> m_entries;
    // Handle values are never reused within a process, so a stale handle cannot reach a key
    // opened later. They step by 4 like the original platform's and skip the roots' range.
    std::uintptr_t m_next = 0x100;
};

}  // namespace lumexo::registry_internal
