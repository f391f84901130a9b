#pragma once
// The names lumexo-reg reads and prints: root keys ("HKCU", "HKEY_CURRENT_USER", ...) and
// value types ("REG_SZ", ...).

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace lumexo::reg_tool {

// A key named on the command line or in a .reg file: its root and the path below it.
struct KeyName {
    HKEY root = kNullHKey;
    std::u16string subKey;  // empty for the root itself; never begins with "\"
};

// Parses "HKCU\Software\X" (short or long root names, any case). Null when the text does not
// begin with a known root followed by nothing or by "\".
std::optional<KeyName> ParseKeyName(std::u16string_view text);

// "HKEY_CURRENT_USER" and so on.
std::u16string_view RootLongName(HKEY root);

// "HKEY_CURRENT_USER\Software\X".
std::u16string FullKeyName(const KeyName& key);

// "REG_SZ" and so on; types outside the known set print as "REG_0x<type>".
std::string TypeName(DWORD type);
std::optional<DWORD> ParseTypeName(std::string_view name);

}  // namespace lumexo::reg_tool
