#pragma once
// Lumexo.ComboBrowser: the Page Details combo box. Its items describe the current page; the
// page-details feature keeps the view, which it reads from under the product key when the
// command is made.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class ComboBrowserCmdC final : public CommandC {
  public:
    explicit ComboBrowserCmdC(ContextC& context);
    void OnTextEntered(std::u16string_view text) override;
    void OnDropDown() override;

    // Fills the items from the page shown.
    void RefreshPageDetails();

  private:
    ContextC& m_context;
};

}  // namespace lumexo
