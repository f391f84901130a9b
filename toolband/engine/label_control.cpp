#include "toolband/engine/label_control.h"

#include <algorithm>

#include "platform/ui/window.h"
#include "toolband/engine/command.h"
#include "toolband/engine/label_base.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {

LabelControlC::LabelControlC(CommandI* command, std::u16string_view caption)
    : ControlC(ControlKind::kLabel, command, caption) {}

LabelControlC::~LabelControlC() {
    delete m_window.data();
}

QWidget* LabelControlC::GetWindow() const {
    return m_window.data();
}

int LabelControlC::TextTop() const {
    return GetHeight() > 14 ? GetHeight() / 2 - 7 : 0;
}

bool LabelControlC::AttachToToolBar(ToolBandC* toolBand, int id) {
    if (!ControlC::AttachToToolBar(toolBand, id))
        return false;
    delete m_window.data();
    m_window = new LabelBaseC(toolBand);
    SetWindowId(m_window, kWindowId);
    const int top = TextTop();
    m_window->setGeometry(4, top, std::max(GetWidth() - 6 - 4, 0), 12);
    m_window->setFont(toolBand->bandFont());
    OnTextChanged();
    m_window->setVisible(!(GetFlags() & kHidden));
    return true;
}

void LabelControlC::Move(int x, int width) {
    if (!m_window)
        return;
    const int top = TextTop();
    m_window->setGeometry(x + 4, top, std::max(width - 6, 0), top + 12);
}

void LabelControlC::OnTextChanged() {
    if (!m_window)
        return;
    const CommandI* command = GetCommand();
    const std::u16string& text =
        command && !command->GetText().empty() ? command->GetText() : ownCaption();
    m_window->setText(ToQString(text));
}

void LabelControlC::OnFlagsChanged() {
    if (m_window)
        m_window->setVisible(!(GetFlags() & kHidden));
}

}  // namespace lumexo
