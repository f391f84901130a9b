#pragma once
// The Select Proxy combo box: "Proxy: (none)" and one line per live entry with its speed, the
// browser's proxy selected; and what choosing a line does.
//
// User-interface thread only.

#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

class CommandC;
class ProxyC;
class ProxyManagerC;
class ProxyManagerI;

inline constexpr std::u16string_view kProxyItemPrefix = u"Proxy: ";
inline constexpr std::u16string_view kNoProxyItem = u"Proxy: (none)";

// "Proxy: " + address + "   (%.1f KB/s)" with the entry's GetSpeed.
std::u16string ProxyComboText(const ProxyC& entry);

// Keeps the items when they still read as the live entries would show them, and then only
// moves the selection to the browser's proxy (0: none); otherwise fills them again.
void RefreshProxyCombo(ProxyManagerC& manager, CommandC& command);

// What a chosen line asks for.
struct ProxyChoice {
    ProxyC* entry = nullptr;  // null: a direct connection
};

// Handles a chosen line: "Proxy: (none)" switches the browser to a direct connection, a line
// of a listed address applies that entry (a refusal is shown by the next refresh). Nothing for
// a line that is neither or whose address is no longer listed.
std::optional<ProxyChoice> ChooseProxyItem(ProxyManagerI& manager, std::u16string_view text);

}  // namespace lumexo
