#include "toolband/engine/combo_box_control.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "toolband/engine/combo_box_base.h"
#include "toolband/engine/combo_box_edit.h"
#include "toolband/engine/command.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

ComboBoxControlC::ComboBoxControlC(CommandI* command)
    : ControlC(ControlKind::kComboBox, command, u"") {}

ComboBoxControlC::~ComboBoxControlC() {
    delete m_window.data();
}

ComboBoxBaseC* ComboBoxControlC::comboBox() const {
    return m_window.data();
}

QWidget* ComboBoxControlC::GetWindow() const {
    return m_window.data();
}

bool ComboBoxControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    if (!ControlC::AttachToToolBar(toolBand, id))
        return false;
    delete m_window.data();
    const auto kind = (GetFlags() & kFixedList) ? ComboBoxBaseC::ListKind::kFixed
                                                : ComboBoxBaseC::ListKind::kEditable;
    m_window = new ComboBoxBaseC(toolBand, kind, *this);
    SetWindowId(m_window, id);
    m_window->setFont(toolBand->bandFont());
    m_window->setGeometry(2, verticalOffset(), std::max(GetWidth() - 6, 0),
                          ComboBoxBaseC::kSelectionFieldHeight + 2 * ComboBoxBaseC::kEdgeHeight);
    if (ComboBoxEditC* edit = m_window->editChild()) {
        edit->onTextChanged = [this](const QString& text) {
            const std::u16string typed = FromQString(text);
            if (GetCommand() && GetCommand()->GetText() != typed)
                GetCommand()->StoreText(typed);
        };
        edit->onFocusIn = [this] {
            if (m_toolBand)
                m_toolBand->NotifyFocus(true);
        };
        if (GetCommand())
            m_window->setEditText(ToQString(GetCommand()->GetText()));
    }
    OnSelectionChanged();
    OnEnabledChanged();
    m_window->setVisible(!(GetFlags() & kHidden));
    return true;
}

void ComboBoxControlC::Move(int x, int width) {
    if (m_window) {
        m_window->move(x + 2, verticalOffset());
        m_window->resize(std::max(width - 4, 0), m_window->height());
    }
}

bool ComboBoxControlC::SetFocus() {
    if (!m_window)
        return false;
    m_window->setFocus(Qt::OtherFocusReason);
    return true;
}

bool ComboBoxControlC::HasFocus() const {
    if (!m_window)
        return false;
    return m_window->hasFocus() || (m_window->editChild() && m_window->editChild()->hasFocus());
}

void ComboBoxControlC::OnEnabledChanged() {
    if (m_window && GetCommand())
        m_window->setEnabled(GetCommand()->IsEnabled());
}

void ComboBoxControlC::OnTextChanged() {
    if (!m_window || !GetCommand() || m_window->IsFixedList())
        return;
    const QString text = ToQString(GetCommand()->GetText());
    if (m_window->currentText() != text)
        m_window->setEditText(text);
}

void ComboBoxControlC::OnSelectionChanged() {
    if (!m_window || !GetCommand())
        return;
    const CommandItems& items = GetCommand()->GetItems();
    m_window->SetItems(items);
    const int selection =
        items.selection < static_cast<int>(items.strings.size()) ? items.selection : -1;
    // As the original list, selecting sets an editable combo box's text to the item.
    if (m_window->currentIndex() != selection)
        m_window->setCurrentIndex(selection);
}

void ComboBoxControlC::OnFlagsChanged() {
    if (m_window)
        m_window->setVisible(!(GetFlags() & kHidden));
}

}  // namespace lumexo
