#pragma once
// Lumexo.ComboBrowser: the Page Details combo box. Its items describe the current page; the
// view mode is read from the registry value "Detail" under the product key when the command is
// made.

#include <cstdint>

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

inline constexpr std::u16string_view kDetailValue = u"Detail";

class ComboBrowserCmdC final : public CommandC {
  public:
    explicit ComboBrowserCmdC(ContextC& context);
    void OnTextEntered(std::u16string_view text) override;
    void OnDropDown() override;

    // Fills the items from the page shown.
    void RefreshPageDetails();
    std::uint32_t viewMode() const { return m_viewMode; }

  private:
    ContextC& m_context;
    std::uint32_t m_viewMode;
};

}  // namespace lumexo
