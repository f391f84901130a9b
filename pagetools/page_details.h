#pragma once
// The Page Details combo box's feature: the links or form fields of the current page as the
// combo's items, the line the user chose, and the switch between the two views. The product
// context holds one and skips these calls while it has none.
//
// User-interface thread of the browser window only.

#include <string_view>

#include "platform/registry/registry.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CommandC;

class PageDetailsI {
  public:
    virtual ~PageDetailsI() = default;
    // Where the view is kept between runs: under `productKey` in `productRoot`. Reads it.
    virtual void SetUp(HKEY productRoot, std::u16string_view productKey) = 0;
    // Rebuilds the summary item of `combo` from the page shown in `browser`.
    virtual void Refresh(CommandC& combo, IWebBrowser2* browser) = 0;
    // The list of `combo` is about to drop down: fills in its lines.
    virtual void DropDown(CommandC& combo, IWebBrowser2* browser) = 0;
    // The user chose the item `text` of `combo`.
    virtual void OnChosen(CommandC& combo, IWebBrowser2* browser, std::u16string_view text) = 0;
    // Switches `combo` between the link view and the field view, stores the view and refreshes.
    virtual void SwitchViewMode(CommandC& combo, IWebBrowser2* browser) = 0;
};

}  // namespace lumexo
