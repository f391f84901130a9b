#pragma once
// The registrar: runs a registration script (the resource "REGISTRY" of a module) against the
// registry, with register or unregister semantics.
//
// Script syntax (braces stand apart from names, which may themselves be braced GUIDs): a root
// (HKCR, HKLM, HKCU or their long names) followed by a block of keys; each key is
// `[NoRemove|ForceRemove] name [= s 'text' | = d 'number'] [{ ... }]`, and a value inside a key's
// block is `val name = s 'text'` (or `d`). Names and texts may be quoted with single quotes (''
// stands for one quote). "%NAME%" in a text or name is replaced by the replacement of that name
// ("%%" by "%").
//
// Registering creates every key (a ForceRemove key is deleted with its subtree first) and sets
// every value. Unregistering deletes every key that carries no NoRemove mark with its subtree
// and every value, and walks into NoRemove keys, which stay.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

struct RegistrarNode {
    std::u16string name;
    bool isValue = false;
    bool noRemove = false;
    bool forceRemove = false;
    // 's' (REG_SZ) or 'd' (REG_DWORD) when the entry has data.
    char16_t dataType = 0;
    std::u16string data;
    std::vector<RegistrarNode> children;
};

struct RegistrarRoot {
    std::u16string rootName;  // as written
    std::vector<RegistrarNode> keys;
};

class RegistrarC {
  public:
    void AddReplacement(std::u16string_view name, std::u16string_view value);
    const std::map<std::u16string, std::u16string>& replacements() const { return m_replacements; }

    // Parses `script` (replacements applied). Nothing on a syntax error or an unknown root or
    // replacement.
    std::optional<std::vector<RegistrarRoot>> Parse(std::u16string_view script) const;

    // S_OK, or the first failure (E_FAIL for a script that does not parse, otherwise the
    // HRESULT of the registry error). Unregistering a key or value that is not there is no
    // failure.
    [[nodiscard]] HRESULT Register(std::u16string_view script) const;
    [[nodiscard]] HRESULT Unregister(std::u16string_view script) const;

  private:
    std::map<std::u16string, std::u16string> m_replacements;
};

}  // namespace lumexo
