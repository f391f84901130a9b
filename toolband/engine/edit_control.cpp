#include "toolband/engine/edit_control.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "toolband/engine/command.h"
#include "toolband/engine/edit_base.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

EditControlC::EditControlC(CommandI* command) : ControlC(ControlKind::kEdit, command, u"") {}

EditControlC::~EditControlC() {
    delete m_window.data();
}

QWidget* EditControlC::GetWindow() const {
    return m_window.data();
}

bool EditControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    if (!ControlC::AttachToToolBar(toolBand, id))
        return false;
    delete m_window.data();
    m_window = new EditBaseC(toolBand);
    SetWindowId(m_window, id);
    m_window->setGeometry(2, verticalOffset(), std::max(GetWidth() - 6, 0),
                          GetHeight() - verticalOffset());
    m_window->setFont(toolBand->bandFont());
    m_window->setTextMargins(0, 1, 3, 0);
    m_window->onEnter = [this](const QString& text) {
        if (GetCommand())
            GetCommand()->EnterText(FromQString(text));
    };
    m_window->onTextChanged = [this](const QString& text) {
        const std::u16string typed = FromQString(text);
        if (GetCommand() && GetCommand()->GetText() != typed)
            GetCommand()->StoreText(typed);
    };
    m_window->onFocusIn = [this] {
        if (m_toolBand)
            m_toolBand->NotifyFocus(true);
    };
    OnTextChanged();
    OnEnabledChanged();
    m_window->setVisible(!(GetFlags() & kHidden));
    return true;
}

void EditControlC::Move(int x, int width) {
    if (m_window)
        m_window->setGeometry(x + 2, verticalOffset(), std::max(width - 4, 0), GetHeight());
}

bool EditControlC::SetFocus() {
    if (!m_window)
        return false;
    m_window->setFocus(Qt::OtherFocusReason);
    return true;
}

bool EditControlC::HasFocus() const {
    return m_window && m_window->hasFocus();
}

void EditControlC::OnEnabledChanged() {
    if (m_window && GetCommand())
        m_window->setEnabled(GetCommand()->IsEnabled());
}

void EditControlC::OnTextChanged() {
    if (!m_window || !GetCommand())
        return;
    const QString text = ToQString(GetCommand()->GetText());
    if (m_window->text() != text)
        m_window->setText(text);
}

void EditControlC::OnFlagsChanged() {
    if (m_window)
        m_window->setVisible(!(GetFlags() & kHidden));
}

}  // namespace lumexo
