#include "toolband/engine/menu_control.h"

#include <algorithm>

#include "platform/base/trace_log.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/window.h"
#include "platform/ui/window_message.h"
#include "toolband/engine/command.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

MenuControlC::MenuControlC(CommandI* command, std::u16string_view caption)
    : ControlC(ControlKind::kMenu, command, caption) {}

MenuControlC::~MenuControlC() {
    m_items.clear();
    // A submenu leaves its parent's popup before its own popup goes.
    if (m_menu && m_popup && !m_menu->RemoveSubMenu(m_popup.get()))
        Trace(u"menu: submenu %d was no longer in its parent menu", m_id);
    m_popup.reset();
}

bool MenuControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    if (!ControlC::AttachToToolBar(toolBand, id))
        return false;
    if (!m_popup)
        m_popup = std::make_unique<PopupMenu>();
    return true;
}

bool MenuControlC::AttachToMenu(ToolBandC* toolBand, PopupMenu* menu, int position, int id) {
    if (!ControlC::AttachToMenu(toolBand, menu, position, id))
        return false;
    if (!m_popup)
        m_popup = std::make_unique<PopupMenu>();
    const std::u16string text = !ownCaption().empty()
                                    ? ownCaption()
                                    : (GetCommand() ? GetCommand()->GetText() : std::u16string());
    const bool enabled = !GetCommand() || GetCommand()->IsEnabled();
    menu->InsertSubMenu(position, m_popup.get(), text,
                        enabled ? PopupMenu::ItemState::kEnabled : PopupMenu::ItemState::kGreyed);
    return true;
}

ControlC* MenuControlC::FindById(int id) {
    if (id == m_id)
        return this;
    for (const auto& item : m_items) {
        if (ControlC* found = item->FindById(id))
            return found;
    }
    return nullptr;
}

void MenuControlC::ShowDropDown(const QRect& screenRect) {
    if (!m_popup || !m_toolBand)
        return;
    const HWND toolBar = HandleFromWidget(m_toolBand);
    const int chosen = m_popup->Track(screenRect.bottomLeft() + QPoint(0, 1), toolBar);
    if (chosen != 0 && !PostMessage(toolBar, WM_COMMAND, MakeWParam(chosen, 0), 0))
        Trace(u"menu: the command %d cannot be posted to the toolbar", chosen);
}

void MenuControlC::Update(ButtonUpdate what) {
    if (IsTopLevel())
        m_toolBand->UpdateButton(*this, what);
}

void MenuControlC::OnEnabledChanged() {
    Update(ButtonUpdate::kStateOnly);
}

void MenuControlC::OnImageChanged() {
    Update(ButtonUpdate::kWhole);
}

void MenuControlC::OnTextChanged() {
    Update(ButtonUpdate::kWhole);
}

bool MenuControlC::Insert(std::unique_ptr<ControlC> control, std::size_t position) {
    if (!control || !m_toolBand || !m_popup)
        return false;
    const ControlKind kind = control->GetKind();
    if (kind != ControlKind::kSeparator && kind != ControlKind::kButton &&
        kind != ControlKind::kMenu)
        return false;
    position = std::min(position, m_items.size());
    const int menuPosition = position == m_items.size() ? -1 : static_cast<int>(position);
    if (!control->AttachToMenu(m_toolBand, m_popup.get(), menuPosition, m_toolBand->TakeNextId()))
        return false;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(control));
    return true;
}

bool MenuControlC::AddControl(std::unique_ptr<ControlC> control) {
    return Insert(std::move(control), m_items.size());
}

bool MenuControlC::InsertBefore(std::unique_ptr<ControlC> control, ControlC* existing) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [existing](const auto& item) { return item.get() == existing; });
    if (it == m_items.end())
        return false;
    return Insert(std::move(control), static_cast<std::size_t>(it - m_items.begin()));
}

bool MenuControlC::InsertAfter(std::unique_ptr<ControlC> control, ControlC* existing) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [existing](const auto& item) { return item.get() == existing; });
    if (it == m_items.end())
        return false;
    return Insert(std::move(control), static_cast<std::size_t>(it - m_items.begin()) + 1);
}

void MenuControlC::RemoveEntry(ControlC& item) {
    switch (item.GetKind()) {
        case ControlKind::kSeparator:
            if (!m_popup->RemoveSeparator(&item))
                Trace(u"menu: a separator of menu %d was already gone", m_id);
            break;
        case ControlKind::kMenu:
            // The submenu leaves the popup in its own destructor.
            break;
        default:
            if (!m_popup->RemoveItem(item.GetId()))
                Trace(u"menu: item %d of menu %d was already gone", item.GetId(), m_id);
            break;
    }
}

void MenuControlC::RemoveAll() {
    for (auto& item : m_items)
        RemoveEntry(*item);
    m_items.clear();
}

bool MenuControlC::Remove(ControlC* control) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [control](const auto& item) { return item.get() == control; });
    if (it == m_items.end())
        return false;
    RemoveEntry(**it);
    m_items.erase(it);
    return true;
}

void MenuControlC::FindByCommandName(std::string_view name, std::vector<ControlC*>& found) {
    found.clear();
    if (name.empty())
        return;
    for (const auto& item : m_items) {
        if (item->GetCommand() && item->GetCommand()->GetName() == name)
            found.push_back(item.get());
    }
}

void MenuControlC::FindByCaption(std::u16string_view caption, std::vector<ControlC*>& found) {
    found.clear();
    if (caption.empty())
        return;
    for (const auto& item : m_items) {
        if (item->GetCaption() == caption)
            found.push_back(item.get());
    }
}

void MenuControlC::FindByImageId(int id, std::vector<ControlC*>& found) {
    found.clear();
    for (const auto& item : m_items) {
        if (item->GetImageId() == id)
            found.push_back(item.get());
    }
}

void MenuControlC::GetAll(std::vector<ControlC*>& found) {
    found.clear();
    for (const auto& item : m_items)
        found.push_back(item.get());
}

}  // namespace lumexo
