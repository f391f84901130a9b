#include "toolband/engine/read_only_control.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "toolband/engine/command.h"
#include "toolband/engine/read_only_base.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

ReadOnlyControlC::ReadOnlyControlC(CommandI* command)
    : ControlC(ControlKind::kReadOnly, command, u"") {}

ReadOnlyControlC::~ReadOnlyControlC() {
    delete m_window.data();
}

QWidget* ReadOnlyControlC::GetWindow() const {
    return m_window.data();
}

bool ReadOnlyControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    if (!ControlC::AttachToToolBar(toolBand, id))
        return false;
    delete m_window.data();
    m_window = new ReadOnlyBaseC(toolBand);
    SetWindowId(m_window, id);
    m_window->setGeometry(2, verticalOffset(), std::max(GetWidth() - 6, 0),
                          GetHeight() - verticalOffset());
    m_window->setFont(toolBand->bandFont());
    m_window->setTextMargins(0, 1, 3, 0);
    m_window->onFocusIn = [this] {
        if (m_toolBand)
            m_toolBand->NotifyFocus(true);
    };
    OnTextChanged();
    m_window->setVisible(!(GetFlags() & kHidden));
    return true;
}

void ReadOnlyControlC::Move(int x, int width) {
    if (m_window)
        m_window->setGeometry(x + 2, verticalOffset(), std::max(width - 4, 0), GetHeight());
}

bool ReadOnlyControlC::HasFocus() const {
    return m_window && m_window->hasFocus();
}

void ReadOnlyControlC::OnTextChanged() {
    if (m_window && GetCommand())
        m_window->setText(ToQString(GetCommand()->GetText()));
}

void ReadOnlyControlC::OnFlagsChanged() {
    if (m_window)
        m_window->setVisible(!(GetFlags() & kHidden));
}

}  // namespace lumexo
