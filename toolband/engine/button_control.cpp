#include "toolband/engine/button_control.h"

#include "platform/base/trace_log.h"
#include "platform/ui/popup_menu.h"
#include "toolband/engine/command.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

ButtonControlC::ButtonControlC(CommandI* command, std::u16string_view caption)
    : ButtonControlC(ControlKind::kButton, command, caption) {}

ButtonControlC::ButtonControlC(ControlKind kind, CommandI* command, std::u16string_view caption)
    : ControlC(kind, command, caption) {}

bool ButtonControlC::AttachToMenu(ToolBandC* toolBand, PopupMenu* menu, int position, int id) {
    if (!ControlC::AttachToMenu(toolBand, menu, position, id))
        return false;
    // The layout caption wins when the item is created; later text notifications show
    // GetCaption(), where the command's text wins.
    const std::u16string text = !ownCaption().empty()
                                    ? ownCaption()
                                    : (GetCommand() ? GetCommand()->GetText() : std::u16string());
    const bool enabled = !GetCommand() || GetCommand()->IsEnabled();
    menu->InsertItem(position, id, text,
                     enabled ? PopupMenu::ItemState::kEnabled : PopupMenu::ItemState::kGreyed);
    return true;
}

void ButtonControlC::Update(ButtonUpdate what) {
    if (!m_toolBand || InMenu() || m_id == 0)
        return;
    m_toolBand->UpdateButton(*this, what);
}

void ButtonControlC::OnEnabledChanged() {
    if (InMenu()) {
        if (!m_menu->EnableItem(m_id, GetCommand()->IsEnabled()))
            Trace(u"menu: item %d is gone, its enabled state not shown", m_id);
        return;
    }
    Update(ButtonUpdate::kStateOnly);
}

void ButtonControlC::OnImageChanged() {
    if (!InMenu())
        Update(ButtonUpdate::kWhole);
}

void ButtonControlC::OnToolTipChanged() {
    if (m_toolBand && m_id != 0)
        m_toolBand->SetToolTipText(m_id, GetToolTip());
}

void ButtonControlC::OnTextChanged() {
    if (InMenu()) {
        if (!m_menu->SetItemText(m_id, GetCaption()))
            Trace(u"menu: item %d is gone, its text not shown", m_id);
        return;
    }
    Update(ButtonUpdate::kWhole);
}

void ButtonControlC::OnCheckedChanged() {
    if (!(GetFlags() & kToggleButton) || !m_toolBand || m_id == 0)
        return;
    if (InMenu()) {
        if (!m_menu->CheckItem(m_id, GetCommand()->IsChecked()))
            Trace(u"menu: item %d is gone, its check mark not shown", m_id);
        return;
    }
    if (!m_toolBand->CheckButton(m_id, GetCommand()->IsChecked() && GetCommand()->IsEnabled()))
        Trace(u"toolbar: button %d is gone, its check mark not shown", m_id);
}

}  // namespace lumexo
