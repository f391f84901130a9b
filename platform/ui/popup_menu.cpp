/*
 * Implements popup menus as two parallel structures: a QMenu that is displayed, and a list of
 * entries that answers queries. Every change must update both, in the same order, or lookups and
 * display drift apart. Lookups by id or submenu recurse through the nested menus, so submenus must
 * not form a cycle. Track shows the menu and reads the command id back from the chosen action.
 */
#include "platform/ui/popup_menu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/automation.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {

PopupMenu::PopupMenu() : m_menu(std::make_unique<QMenu>()) {}

// The entries' actions are used here, so submenus still listed must outlive this menu. String
// items and separators are children of m_menu and go with it.
PopupMenu::~PopupMenu() {
    // Submenus belong to others: detach their actions so this menu's end leaves them intact.
    for (Entry& item : m_items) {
        if (item.info.kind == ItemKind::kSubMenu)
            m_menu->removeAction(item.action);
    }
}

// With three items, position 1 inserts before the second, while -1 and 3 both append.
void PopupMenu::Place(int position, Entry item) {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        m_menu->addAction(item.action);
        m_items.push_back(std::move(item));
        return;
    }
    // The entry at this position is still the old one, which QMenu needs as the "insert before"
    // mark; the list is changed only afterwards.
    m_menu->insertAction(m_items[static_cast<std::size_t>(position)].action, item.action);
    m_items.insert(m_items.begin() + position, std::move(item));
}

void PopupMenu::InsertItem(int position, int id, std::u16string_view text, ItemState state) {
    auto* action = new QAction(ToQString(text), m_menu.get());
    // Track gets the id back from this data.
    action->setData(id);
    action->setEnabled(state == ItemState::kEnabled);
    Place(position, Entry{ItemInfo{ItemKind::kString, id, std::u16string(text),
                                   state == ItemState::kEnabled, false, nullptr},
                          action, nullptr});
}

void PopupMenu::InsertSubMenu(int position,
                              PopupMenu* subMenu,
                              std::u16string_view text,
                              ItemState state) {
    if (!subMenu)
        return;
    // This action belongs to the submenu's own QMenu, so its text and enabled state are shared by
    // every menu that shows the submenu.
    QAction* action = subMenu->m_menu->menuAction();
    action->setText(ToQString(text));
    action->setEnabled(state == ItemState::kEnabled);
    Place(position, Entry{ItemInfo{ItemKind::kSubMenu, 0, std::u16string(text),
                                   state == ItemState::kEnabled, false, subMenu},
                          action, nullptr});
}

void PopupMenu::AppendSeparator(const void* tag) {
    auto* action = new QAction(m_menu.get());
    action->setSeparator(true);
    Place(-1, Entry{ItemInfo{ItemKind::kSeparator, 0, u"", true, false, nullptr}, action, tag});
}

// Looks in this menu only, not in submenus, and removes the first match. A null tag matches a
// separator appended without one.
bool PopupMenu::RemoveSeparator(const void* tag) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->info.kind == ItemKind::kSeparator && it->tag == tag) {
            m_menu->removeAction(it->action);
            // removeAction does not delete the action, so it is deleted here, before its entry is
            // erased.
            delete it->action;
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

// Searches depth first in item order, so the first of several equal ids wins: in a menu of item 1,
// a submenu holding 5, and item 5, the submenu's 5 is found. Separators and submenu entries never
// match, though their id is 0. The pointer goes into a vector and is good only until that menu's
// items change.
PopupMenu::Entry* PopupMenu::Find(int id) {
    for (Entry& item : m_items) {
        if (item.info.kind == ItemKind::kString && item.info.id == id)
            return &item;
        if (item.info.kind == ItemKind::kSubMenu) {
            if (Entry* found = item.info.subMenu->Find(id))
                return found;
        }
    }
    return nullptr;
}

// Compares submenus by address and descends into each one that is not the one sought.
PopupMenu::Entry* PopupMenu::FindSub(const PopupMenu* subMenu) {
    for (Entry& item : m_items) {
        if (item.info.kind != ItemKind::kSubMenu)
            continue;
        if (item.info.subMenu == subMenu)
            return &item;
        if (Entry* found = item.info.subMenu->FindSub(subMenu))
            return found;
    }
    return nullptr;
}

bool PopupMenu::EnableItem(int id, bool enabled) {
    Entry* item = Find(id);
    if (!item)
        return false;
    // The stored flag is what IsEnabledChoice reads, and the action's is what the user sees, so
    // both are set.
    item->info.enabled = enabled;
    item->action->setEnabled(enabled);
    return true;
}

bool PopupMenu::CheckItem(int id, bool checked) {
    Entry* item = Find(id);
    if (!item)
        return false;
    item->info.checked = checked;
    // Only a checkable action can show a check mark, so this comes before setChecked; unchecking
    // makes the item a plain one again.
    item->action->setCheckable(checked);
    item->action->setChecked(checked);
    return true;
}

bool PopupMenu::SetItemText(int id, std::u16string_view text) {
    Entry* item = Find(id);
    if (!item)
        return false;
    item->info.text = std::u16string(text);
    item->action->setText(ToQString(text));
    return true;
}

// Stops at the first match, going down into submenus as they are met. Erasing invalidates the
// iterator, so the loop must return right after it.
bool PopupMenu::RemoveItem(int id) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->info.kind == ItemKind::kString && it->info.id == id) {
            m_menu->removeAction(it->action);
            delete it->action;
            m_items.erase(it);
            return true;
        }
        if (it->info.kind == ItemKind::kSubMenu && it->info.subMenu->RemoveItem(id))
            return true;
    }
    return false;
}

// Works on the entry that shows the submenu; the items inside keep their own state.
bool PopupMenu::EnableSubMenu(const PopupMenu* subMenu, bool enabled) {
    Entry* item = FindSub(subMenu);
    if (!item)
        return false;
    item->info.enabled = enabled;
    item->action->setEnabled(enabled);
    return true;
}

bool PopupMenu::SetSubMenuText(const PopupMenu* subMenu, std::u16string_view text) {
    Entry* item = FindSub(subMenu);
    if (!item)
        return false;
    item->info.text = std::u16string(text);
    item->action->setText(ToQString(text));
    return true;
}

// Only unlinks the submenu from the first menu found to show it; the submenu and its items stay
// intact.
bool PopupMenu::RemoveSubMenu(const PopupMenu* subMenu) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->info.kind != ItemKind::kSubMenu)
            continue;
        if (it->info.subMenu == subMenu) {
            m_menu->removeAction(it->action);  // the action stays with the submenu
            m_items.erase(it);
            return true;
        }
        if (it->info.subMenu->RemoveSubMenu(subMenu))
            return true;
    }
    return false;
}

// A position out of range gives a default ItemInfo, which looks like an enabled string item with
// id 0, so compare with ItemCount first.
PopupMenu::ItemInfo PopupMenu::Item(int position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size()))
        return ItemInfo{};
    return m_items[static_cast<std::size_t>(position)].info;
}

const PopupMenu::ItemInfo* PopupMenu::FindItem(int id) const {
    // The cast lets this const lookup share Find, which itself changes nothing.
    const Entry* entry = const_cast<PopupMenu*>(this)->Find(id);
    return entry ? &entry->info : nullptr;
}

bool PopupMenu::IsEnabledChoice(int id) const {
    const ItemInfo* item = FindItem(id);
    return item && item->enabled;
}

int PopupMenu::Track(QPoint screenPosition, HWND owner) {
    // Recorded before either path, so prepared choices and displayed menus both leave a record.
    automation::RecordPopupMenu(automation::PopupMenuRecord{this, screenPosition, owner});
    // A prepared id that is absent or greyed counts as a dismissed menu, and it is used up all the
    // same.
    if (std::optional<int> prepared = modal::TakePopupMenuChoice())
        return IsEnabledChoice(*prepared) ? *prepared : 0;
    modal::ScheduleActionFor(m_menu.get());
    QAction* chosen = m_menu->exec(screenPosition);
    // exec gives null on dismissal, and a submenu's action carries no command. As 0 means "nothing
    // chosen", an item with id 0 could not be told from a dismissal.
    return chosen && !chosen->menu() ? chosen->data().toInt() : 0;
}

}  // namespace lumexo
