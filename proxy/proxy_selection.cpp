#include "proxy/proxy_selection.h"

#include "platform/base/format.h"
#include "proxy/proxy_manager.h"
#include "toolband/engine/command.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kSpeedSeparator = u"   ";

}  // namespace

std::u16string ProxyComboText(const ProxyC& entry) {
    return std::u16string(kProxyItemPrefix) + entry.GetAddress() +
           Format(u"   (%.1f KB/s)", entry.GetSpeed());
}

void RefreshProxyCombo(ProxyManagerC& manager, CommandC& command) {
    // Entries ask whether they are the browser's proxy: one read of the settings answers all.
    const ProxyManagerC::BrowserProxySnapshot snapshot(manager);
    const CommandItems& items = command.GetItems();
    const int itemCount = static_cast<int>(items.strings.size());

    // 1. Try to keep the present items.
    bool stale = false;
    int selection = 0;
    int k = 0;
    for (int index = 0; index < manager.Count() && !stale; ++index) {
        const ProxyC* entry = manager.At(index);
        if (!entry || !entry->IsLive())
            continue;
        ++k;
        if (k >= itemCount || items.strings[static_cast<std::size_t>(k)] != ProxyComboText(*entry))
            stale = true;
        else if (selection == 0 && entry->IsCurrent())
            selection = k;  // the first, as a rebuild picks it (several match without a server)
    }

    // 2. Only the selection moves.
    if (!stale && itemCount == k + 1) {
        if (items.selection != selection)
            command.SetSelection(selection);
        return;
    }

    // 3. Rebuild.
    command.ClearItems();
    command.InsertItem(kNoProxyItem);
    selection = 0;
    int position = 0;
    for (int index = 0; index < manager.Count(); ++index) {
        const ProxyC* entry = manager.At(index);
        if (!entry || !entry->IsLive())
            continue;
        ++position;
        command.InsertItem(ProxyComboText(*entry));
        if (selection == 0 && entry->IsCurrent())
            selection = position;
    }
    command.SetSelection(selection);
}

std::optional<ProxyChoice> ChooseProxyItem(ProxyManagerI& manager, std::u16string_view text) {
    if (!text.starts_with(kProxyItemPrefix))
        return std::nullopt;
    const std::u16string_view rest = text.substr(kProxyItemPrefix.size());
    if (rest == kNoProxyItem.substr(kProxyItemPrefix.size())) {
        // A refusal leaves the settings as they were; the next refresh shows them.
        (void)manager.DisableBrowserProxy();
        return ProxyChoice{nullptr};
    }
    // A removed entry is no longer in the list, whatever an old line still shows.
    ProxyC* entry = manager.Find(rest.substr(0, rest.find(kSpeedSeparator)));
    if (!entry || !entry->IsLive())
        return std::nullopt;
    (void)entry->Apply();
    return ProxyChoice{entry};
}

}  // namespace lumexo
