#include "toolband/engine/command.h"

#include <algorithm>

#include "toolband/engine/command_observer.h"
#include "toolband/engine/module_state.h"

namespace lumexo {

CommandC::CommandC() = default;

CommandC::~CommandC() = default;

void CommandC::AddObserver(CommandObserverI* observer) {
    m_observers.push_back(observer);
}

void CommandC::RemoveObserver(CommandObserverI* observer) {
    std::erase(m_observers, observer);
}

void CommandC::Notify(void (CommandObserverI::*notification)()) {
    // A copy, so that an observer may remove itself (or another) while being notified; an
    // observer removed on the way is skipped.
    const std::vector<CommandObserverI*> observers = m_observers;
    for (CommandObserverI* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            (observer->*notification)();
    }
}

void CommandC::Click() {
    // Commands run in their module's own state: resources load from ResourceModule().
    m_checked = !m_checked;
    OnExecute();
    Notify(&CommandObserverI::OnCheckedChanged);
}

void CommandC::EnterText(std::u16string_view text) {
    m_text = std::u16string(text);
    const auto& strings = m_items.strings;
    const auto found = std::find(strings.begin(), strings.end(), m_text);
    if (found != strings.end())
        m_items.selection = static_cast<int>(found - strings.begin());
    OnTextEntered(text);
    const std::vector<CommandObserverI*> observers = m_observers;
    for (CommandObserverI* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            continue;
        observer->OnSelectionChanged();
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnTextChanged();
    }
}

void CommandC::DropDown() {
    OnDropDown();
}

void CommandC::StoreText(std::u16string_view text) {
    m_text = std::u16string(text);
}

void CommandC::CloseUp() {
    OnCloseUp();
}

void CommandC::HotEnter(ControlI* control) {
    OnHotEnter(control);
}

void CommandC::HotLeave(ControlI* control) {
    OnHotLeave(control);
}

void CommandC::Attach(CommandContainerI* context, IWebBrowser2* browser, HWND window) {
    m_context = context;
    m_browser = browser;
    m_window = window;
    OnAttach();
}

void CommandC::SetName(std::string_view name) {
    m_name = std::string(name);
}

void CommandC::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Notify(&CommandObserverI::OnEnabledChanged);
}

void CommandC::SetImage(int id, COLORREF maskColor) {
    if (m_imageId == id && m_maskColor == maskColor)
        return;
    m_imageId = id;
    m_maskColor = maskColor;
    m_bitmap = id != 0 ? LoadBitmapResource(ResourceModule(), id) : nullptr;
    Notify(&CommandObserverI::OnImageChanged);
}

void CommandC::SetText(std::u16string_view text) {
    if (m_text == text)
        return;
    m_text = std::u16string(text);
    Notify(&CommandObserverI::OnTextChanged);
}

void CommandC::SetToolTip(std::u16string_view text) {
    const std::u16string_view kept = text.substr(0, kMaxToolTipLength);
    if (m_toolTip == kept)
        return;
    m_toolTip = std::u16string(kept);
    Notify(&CommandObserverI::OnToolTipChanged);
}

void CommandC::SetSelection(int index) {
    if (m_items.selection == index)
        return;
    m_items.selection = index;
    if (index >= 0 && index < static_cast<int>(m_items.strings.size()))
        m_text = m_items.strings[static_cast<std::size_t>(index)];
    Notify(&CommandObserverI::OnSelectionChanged);
}

void CommandC::InsertItem(std::u16string_view text, int position) {
    auto& strings = m_items.strings;
    if (position < 0 || position >= static_cast<int>(strings.size()))
        strings.emplace_back(text);
    else
        strings.emplace(strings.begin() + position, text);
}

void CommandC::ClearItems() {
    SetSelection(-1);
    m_items.strings.clear();
}

}  // namespace lumexo
