#pragma once
// The per-window hub that controls, the layout loader and commands ask for commands and for
// the product's facts (where the layout comes from and is stored, the band's class id).

#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace lumexo {

class CommandI;

// Where the user's copy of the layout is stored.
struct LayoutStorage {
    HKEY root = kNullHKey;
    std::u16string subKey;
    std::u16string valueName;
};

class CommandContainerI {
  public:
    virtual ~CommandContainerI() = default;
    // The command of that name from the plug-ins (asked first) or the built-in set, or null.
    virtual CommandI* FindCommand(std::string_view name) const = 0;
    // The URL of the layout document; empty when there is none.
    virtual std::u16string GetLayoutUrl() const = 0;
    virtual LayoutStorage GetLayoutStorage() const = 0;
    // The band's class id in registry form, "{...}".
    virtual std::string GetBandClsid() const = 0;
};

}  // namespace lumexo
