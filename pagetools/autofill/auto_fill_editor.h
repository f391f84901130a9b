#pragma once
// The AutoFill list editor as the product's "AutoFill" command opens it. User-interface thread
// only.

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

class AutoFillEditorC {
  public:
    // Runs the list editor (dialog 161) modally over `window` for the values under
    // `productKey` + "\AutoFill" in `root`; returns when the user closes it.
    void Edit(HWND window, HKEY root, std::u16string_view productKey);
};

}  // namespace lumexo
