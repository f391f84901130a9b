#pragma once
// Where the browser finds the toolbars to load: the values of
// HKEY_LOCAL_MACHINE\Software\Microsoft\Internet Explorer\Toolbar are named by the CLSIDs of
// the toolbar bands, and HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 names the module of each.

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_types.h"

namespace lumexo::host {

inline constexpr const char16_t* kToolbarKey = u"Software\\Microsoft\\Internet Explorer\\Toolbar";

// The CLSIDs named by the Toolbar values, in the registry's value order; names that are no
// CLSID are skipped.
std::vector<CLSID> RegisteredToolbars();

// Why the Toolbar values cannot be read when the registry itself fails (its database damaged,
// unreadable, locked too long): the registry's diagnostic sentence. Empty when they read, or
// when the key is simply absent (no toolbar installed).
std::string ToolbarRegistryProblem();

// The module path registered for `clsid` (the default value of its InprocServer32 key, a
// REG_SZ or REG_EXPAND_SZ); nothing when the class is not registered.
std::optional<std::u16string> InprocServerOf(const CLSID& clsid);

}  // namespace lumexo::host
