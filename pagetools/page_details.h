#pragma once
// The Page Details combo box's feature: the links or form fields of the current page as the
// combo's items, the line the user chose, and the switch between the two views. The product
// context holds one and skips these calls while it has none.
//
// User-interface thread of the browser window only.

#include <string_view>

#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CommandC;

class PageDetailsI {
  public:
    virtual ~PageDetailsI() = default;
    // Fills the items of `combo` from the page shown in `browser`.
    virtual void Refresh(CommandC& combo, IWebBrowser2* browser) = 0;
    // The user chose or typed `text` in `combo`.
    virtual void OnChosen(CommandC& combo, std::u16string_view text) = 0;
    // Switches `combo` between the link view and the field view.
    virtual void SwitchViewMode(CommandC& combo) = 0;
};

}  // namespace lumexo
