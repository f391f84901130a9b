#pragma once
// Popup menus (the original platform's HMENU): string items with command ids, separators and
// submenus, each item enabled or greyed and checked or not. Track shows the menu and answers
// the chosen id without sending any message; automation can prepare the choice.

#include <QPoint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/hwnd.h"

class QAction;
class QMenu;

namespace lumexo {

class PopupMenu {
  public:
    enum class ItemKind { kString, kSeparator, kSubMenu };
    enum class ItemState { kEnabled, kGreyed };

    struct ItemInfo {
        ItemKind kind = ItemKind::kString;
        int id = 0;  // 0 for separators and submenus
        std::u16string text;
        bool enabled = true;
        bool checked = false;
        PopupMenu* subMenu = nullptr;
    };

    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // `position` -1 (or past the end) appends; otherwise inserts before that item.
    void InsertItem(int position, int id, std::u16string_view text, ItemState state);
    // The submenu is not owned; its owner keeps it alive as long as this menu shows it.
    void InsertSubMenu(int position, PopupMenu* subMenu, std::u16string_view text, ItemState state);
    // `tag` names the separator for RemoveSeparator (separators have no id).
    void AppendSeparator(const void* tag = nullptr);

    // Item operations by command id, searching submenus too; false when no item has the id.
    [[nodiscard]] bool EnableItem(int id, bool enabled);
    [[nodiscard]] bool CheckItem(int id, bool checked);
    [[nodiscard]] bool SetItemText(int id, std::u16string_view text);
    [[nodiscard]] bool RemoveItem(int id);
    [[nodiscard]] bool RemoveSeparator(const void* tag);
    // Submenu item operations by the submenu shown.
    [[nodiscard]] bool EnableSubMenu(const PopupMenu* subMenu, bool enabled);
    [[nodiscard]] bool SetSubMenuText(const PopupMenu* subMenu, std::u16string_view text);
    [[nodiscard]] bool RemoveSubMenu(const PopupMenu* subMenu);

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    ItemInfo Item(int position) const;
    // The item with the id anywhere below this menu, or null.
    const ItemInfo* FindItem(int id) const;

    // Shows the menu with its top-left corner at `screenPosition`, owned by `owner`, and
    // answers the id of the chosen item, 0 when the menu was dismissed. A prepared choice
    // (automation.h) is answered instead when one is queued; it must name an enabled item.
    int Track(QPoint screenPosition, HWND owner);

    QMenu* menu() const { return m_menu.get(); }

  private:
    struct Entry {
        ItemInfo info;
        QAction* action = nullptr;  // owned by m_menu (or, for a submenu, by the submenu)
        const void* tag = nullptr;
    };
    Entry* Find(int id);
    Entry* FindSub(const PopupMenu* subMenu);
    void Place(int position, Entry entry);
    bool IsEnabledChoice(int id) const;

    std::unique_ptr<QMenu> m_menu;
    std::vector<Entry> m_items;
};

}  // namespace lumexo
