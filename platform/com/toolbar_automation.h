#pragma once
// The automation surface of a toolbar band, for test drivers such as the browser's headless
// script mode: a band that answers IToolbarAutomation lets a driver read its controls and act
// on them by command name, as a person would with the mouse and keyboard. Bands need not
// answer it; the browser works without it.

#include <string>
#include <string_view>

#include "platform/com/unknown.h"

namespace lumexo {

struct IToolbarAutomation : IUnknown {
    static constexpr IID kIid{0x3F9C1E27,
                              0x5B8A,
                              0x4D16,
                              {0x9E, 0x42, 0x71, 0xC0, 0x8D, 0x3B, 0x5A, 0x69}};

    // One line per top-level control, in order: kind, command name, caption, "shown" or
    // "hidden", "enabled" or "disabled", "checked" or "unchecked", text and selected item,
    // separated by " | ", then "image <number>" for a control whose command shows a bitmap
    // resource; the items of a menu follow their menu, each indented by two spaces
    // per level. Lines end with "\n".
    [[nodiscard]] virtual HRESULT DumpControls(std::u16string* text) = 0;
    // Clicks the control bound to `command`; for a menu, the item at `itemPath` (captions
    // separated by ">", submenus first). E_INVALIDARG when there is no such control or item.
    [[nodiscard]] virtual HRESULT Click(std::string_view command, std::u16string_view itemPath) = 0;
    // Drops down the combo box bound to `command` and picks the item with that text, or with
    // "#<n>" the item at index n.
    [[nodiscard]] virtual HRESULT Choose(std::string_view command, std::u16string_view item) = 0;
    // Types `text` into the edit or editable combo box bound to `command` and presses Enter.
    [[nodiscard]] virtual HRESULT Type(std::string_view command, std::u16string_view text) = 0;
    // Drops down the list of the combo box bound to `command` (its command may refill it) and
    // answers its lines, each ended by "\n". The list stays open until the driver closes it.
    [[nodiscard]] virtual HRESULT DropDownLines(std::string_view command,
                                                std::u16string* lines) = 0;

  protected:
    ~IToolbarAutomation() = default;
};

inline constexpr const IID& IID_IToolbarAutomation = IToolbarAutomation::kIid;

}  // namespace lumexo
