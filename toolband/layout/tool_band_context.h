#pragma once
// The generic per-window context of the toolbar engine: it owns the built-in command set and
// the plug-ins, answers command lookups (plug-ins first, the one loaded last first of all) and
// holds what commands and plug-ins are given: the browser, its frame window, the band and the
// toolbar. The product's context derives from it and supplies the layout's URL and storage and
// the band's class id. User-interface thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"
#include "toolband/engine/command_container.h"
#include "toolband/engine/command_set.h"
#include "toolband/engine/plug_in.h"

namespace lumexo {

class ToolBandC;
class ToolBandI;

class ToolBandContextC : public CommandContainerI {
  public:
    ToolBandContextC();
    ~ToolBandContextC() override;
    ToolBandContextC(const ToolBandContextC&) = delete;
    ToolBandContextC& operator=(const ToolBandContextC&) = delete;

    // Asks each plug-in's set in list order, then the built-in set.
    CommandI* FindCommand(std::string_view name) const override;
    // The generic context has no layout, storage or class id of its own.
    std::u16string GetLayoutUrl() const override { return {}; }
    LayoutStorage GetLayoutStorage() const override { return {}; }
    std::string GetBandClsid() const override { return {}; }

    // Builds the toolbar for the band: creates the toolbar window as a child of `parent` (the
    // band's reflection window), lets the product register its commands (OnBeforeLoad), loads
    // the plug-ins of the module's folder, registers the built-in commands and loads the
    // layout, then OnAfterLoad. Null, with nothing kept, when the module's folder has not been
    // recorded, the window cannot be created or the layout cannot be loaded. The toolbar is
    // owned by its parent window. The browser must be set first.
    ToolBandC* CreateToolBand(HWND parent, IInputObject* band, IInputObjectSite* site);

    // The browser window closes: every plug-in set hears OnQuit, the toolbar's controls are
    // removed (so they stop observing their commands) and forgotten, then the plug-ins are
    // handed their sets back and unloaded. The built-in set lives on with the context.
    virtual void OnQuit();
    // Hooks around the building of the toolbar; they do nothing here.
    virtual void OnBeforeLoad() {}
    virtual void OnAfterLoad() {}

    // Loads every "*.dll" of `directory` that is a plug-in; each one loaded goes to the front of
    // the list, so the one enumerated last is asked first. Modules that are no plug-in are
    // unloaded again. Always succeeds.
    void LoadPlugIns(std::u16string_view directory);
    // Adds the framework's own commands to the built-in set, ToolBand.Nop among them.
    void RegisterBuiltInCommands();

    // Holds a reference to the browser.
    void SetBrowser(IWebBrowser2* browser);
    IWebBrowser2* browser() const { return m_browser.Get(); }
    // The browser's top-level frame window: the window commands and plug-ins receive.
    void SetFrameWindow(HWND window) { m_frameWindow = window; }
    HWND frameWindow() const { return m_frameWindow; }
    void SetBand(IInputObject* band) { m_band = band; }
    IInputObject* band() const { return m_band; }
    // The toolbar (not owned).
    void SetToolBand(ToolBandI* toolBand) { m_toolBand = toolBand; }
    ToolBandI* toolBand() const { return m_toolBand; }

    CommandSetC& builtInCommands() { return m_builtInCommands; }
    const std::vector<std::unique_ptr<PlugInC>>& plugIns() const { return m_plugIns; }

  private:
    ComPtr<IWebBrowser2> m_browser;
    HWND m_frameWindow = nullptr;
    IInputObject* m_band = nullptr;
    ToolBandI* m_toolBand = nullptr;
    CommandSetC m_builtInCommands;
    std::vector<std::unique_ptr<PlugInC>> m_plugIns;
};

}  // namespace lumexo
