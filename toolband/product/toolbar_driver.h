#pragma once
// Driving a toolbar as a person would, by command name: reading its controls as text, clicking
// a control or a menu item, choosing a combo box item, typing into an edit box. The band object
// offers these to test drivers and headless scripts. User-interface thread only.

#include <string>
#include <string_view>

namespace lumexo {

class ToolBandC;

// One line per top-level control: kind, command name, caption, "shown" or "hidden", "enabled"
// or "disabled", "checked" or "unchecked", text, selected item, separated by " | "; menu items
// follow their menu, indented by two spaces per level.
std::u16string DumpToolBand(ToolBandC& toolBand);

// With an empty `itemPath`: clicks the first control bound to `command`, menu items included.
// Otherwise `command` names a top-level menu (an empty name: the leading menu without a
// command) and `itemPath` its item by captions, submenus first, separated by ">". The click
// takes the toolbar's command path. False when there is no such control or item.
[[nodiscard]] bool ClickControl(ToolBandC& toolBand,
                                std::string_view command,
                                std::u16string_view itemPath);

// Drops the list of the combo box bound to `command` down and picks the item with that text
// (or "#<n>": the item at index n). False when there is no such combo box or item.
[[nodiscard]] bool ChooseItem(ToolBandC& toolBand,
                              std::string_view command,
                              std::u16string_view item);

// Types `text` into the edit or editable combo box bound to `command` and presses Enter.
[[nodiscard]] bool TypeText(ToolBandC& toolBand,
                            std::string_view command,
                            std::u16string_view text);

// Drops the list of the combo box bound to `command` down, as a click on its arrow would, and
// puts its lines into `lines`, each ended by "\n". The list stays open. False when there is
// no such combo box or it is disabled.
[[nodiscard]] bool DropDownList(ToolBandC& toolBand,
                                std::string_view command,
                                std::u16string* lines);

}  // namespace lumexo
