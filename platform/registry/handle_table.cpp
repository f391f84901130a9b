#include "platform/registry/handle_table.h"

namespace lumexo::registry_internal {

namespace {

constexpr REGSAM kRootAccess = KEY_ALL_ACCESS;

struct RootEntry {
    HKEY handle;
    KeyId id;
    std::u16string_view name;
};

constexpr RootEntry kRoots[] = {
    {HKEY_CLASSES_ROOT, kClassesRootId, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, kCurrentUserId, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, kLocalMachineId, u"HKEY_LOCAL_MACHINE"},
};

const OpenKey* RootEntryOf(HKEY key) {
    static const OpenKey kEntries[] = {
        {kClassesRootId, kClassesRootId, u"", kRootAccess},
        {kCurrentUserId, kCurrentUserId, u"", kRootAccess},
        {kLocalMachineId, kLocalMachineId, u"", kRootAccess},
    };
    for (std::size_t i = 0; i < std::size(kRoots); ++i) {
        if (kRoots[i].handle == key)
            return &kEntries[i];
    }
    return nullptr;
}

// The original platform keeps 0x80000000 and the values just above for predefined keys.
constexpr std::uintptr_t kPredefinedFirst = 0x80000000u;
constexpr std::uintptr_t kPredefinedEnd = 0x80000100u;

}  // namespace

std::u16string OpenKey::FullPath() const {
    std::u16string path(RootName(root));
    if (!relativePath.empty()) {
        path += u'\\';
        path += relativePath;
    }
    return path;
}

KeyId RootIdOf(HKEY key) {
    for (const RootEntry& root : kRoots) {
        if (root.handle == key)
            return root.id;
    }
    return 0;
}

std::u16string_view RootName(KeyId root) {
    for (const RootEntry& entry : kRoots) {
        if (entry.id == root)
            return entry.name;
    }
    return u"";
}

HKEY HandleTable::Add(OpenKey entry) {
    std::uintptr_t value = m_next;
    m_next += 4;
    if (m_next >= kPredefinedFirst && m_next < kPredefinedEnd)
        m_next = kPredefinedEnd;
    m_entries.emplace(value, std::move(entry));
    return HKEY{value};
}

const OpenKey* HandleTable::Find(HKEY key) const {
    if (const OpenKey* root = RootEntryOf(key))
        return root;
    auto found = m_entries.find(static_cast<std::uintptr_t>(key));
    return found == m_entries.end() ? nullptr : &found->second;
}

bool HandleTable::Remove(HKEY key) {
    return m_entries.erase(static_cast<std::uintptr_t>(key)) > 0;
}

}  // namespace lumexo::registry_internal
