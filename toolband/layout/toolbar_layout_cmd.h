#pragma once
// ToolBand.ToolbarLayout: opens the Customize dialog over the browser's frame window and, when
// OK stored the edited layout, shows and hides the toolbar's controls to match it at once.
// Registered by ToolBandContextC::RegisterBuiltInCommands; user-interface thread only.

#include "platform/ui/hwnd.h"
#include "toolband/engine/command.h"

namespace lumexo {

class CommandContainerI;
class ToolBandI;

inline constexpr const char* kToolbarLayoutCommandName = "ToolBand.ToolbarLayout";

class ToolbarLayoutCmdC final : public CommandC {
  public:
    // The toolbar and the context are not owned and outlive the command's use; the toolbar
    // may be null (nothing is applied then).
    ToolbarLayoutCmdC(ToolBandI* toolBand, const CommandContainerI& context, HWND frameWindow);

    void OnExecute() override;

  private:
    ToolBandI* m_toolBand;
    const CommandContainerI& m_context;
    HWND m_frameWindow;
};

}  // namespace lumexo
