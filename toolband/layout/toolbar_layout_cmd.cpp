#include "toolband/layout/toolbar_layout_cmd.h"

#include "toolband/engine/tool_band.h"
#include "toolband/layout/dlg_band_layout.h"
#include "toolband/layout/layout_loader.h"

namespace lumexo {

ToolbarLayoutCmdC::ToolbarLayoutCmdC(ToolBandI* toolBand,
                                     const CommandContainerI& context,
                                     HWND frameWindow)
    : m_toolBand(toolBand), m_context(context), m_frameWindow(frameWindow) {
    SetName(kToolbarLayoutCommandName);
    SetText(u"Layout...");
    SetToolTip(u"Layout");
    SetEnabled(true);
}

void ToolbarLayoutCmdC::OnExecute() {
    DlgBandLayoutC dialog(m_context, m_frameWindow);
    dialog.DoModal();
    if (!dialog.layoutSaved())
        return;
    if (auto* toolBand = dynamic_cast<ToolBandC*>(m_toolBand))
        (void)ApplyDisabledFlags(*toolBand, m_context);
}

}  // namespace lumexo
