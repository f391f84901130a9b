#include "toolband/layout/tool_band_context.h"

#include "platform/browser/web_browser.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/module_path.h"
#include "toolband/engine/nop_cmd.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/layout_loader.h"
#include "toolband/layout/toolbar_layout_cmd.h"

namespace lumexo {

ToolBandContextC::ToolBandContextC() = default;

ToolBandContextC::~ToolBandContextC() {
    // Plug-in sets go before the built-in set; controls must already be gone (OnQuit).
    m_plugIns.clear();
}

void ToolBandContextC::SetBrowser(IWebBrowser2* browser) {
    m_browser = browser;
}

CommandI* ToolBandContextC::FindCommand(std::string_view name) const {
    for (const auto& plugIn : m_plugIns) {
        if (CommandI* command = plugIn->commandSet()->FindCommand(name))
            return command;
    }
    return m_builtInCommands.FindCommand(name);
}

ToolBandC* ToolBandContextC::CreateToolBand(HWND parent,
                                            IInputObject* band,
                                            IInputObjectSite* site) {
    if (ModuleDirectory().empty())
        return nullptr;
    ToolBandC* toolBand = ToolBandC::Create(m_browser.Get(), parent, band, site);
    if (!toolBand)
        return nullptr;
    m_toolBand = toolBand;
    m_band = band;
    OnBeforeLoad();
    LoadPlugIns(ModuleDirectory());
    RegisterBuiltInCommands();
    if (LoadLayout(*toolBand, *this)) {
        OnAfterLoad();
        return toolBand;
    }
    toolBand->GetControls()->RemoveAll();
    m_toolBand = nullptr;
    return nullptr;
}

void ToolBandContextC::OnQuit() {
    for (const auto& plugIn : m_plugIns)
        plugIn->commandSet()->OnQuit();
    if (m_toolBand) {
        m_toolBand->GetControls()->RemoveAll();
        m_toolBand = nullptr;
    }
    m_plugIns.clear();
}

void ToolBandContextC::LoadPlugIns(std::u16string_view directory) {
    for (const std::u16string& path : EnumeratePlugInFiles(directory)) {
        auto plugIn = PlugInC::Load(path, m_frameWindow, m_browser.Get(), m_toolBand);
        if (plugIn)
            m_plugIns.insert(m_plugIns.begin(), std::move(plugIn));
    }
}

void ToolBandContextC::RegisterBuiltInCommands() {
    // ToolBand.ToolbarLayout opens the Customize dialog over the frame window. A second
    // registration keeps the first command of each name.
    m_builtInCommands.AddCommand(
        std::make_unique<ToolbarLayoutCmdC>(m_toolBand, *this, m_frameWindow));
    m_builtInCommands.AddCommand(std::make_unique<NopCmdC>());
}

}  // namespace lumexo
