#pragma once
// Plug-ins: any "*.dll" in the program module's folder that exports
//
//   extern "C" CommandSetI* CreateCommandSet(HWND window, IWebBrowser2* browser,
//                                            ToolBandI* toolband);
//   extern "C" void DeleteCommandSet(CommandSetI* commandSet);   // optional
//
// CreateCommandSet is called once after loading with the browser's top-level frame window, the
// browser and the toolbar; null means the module is no plug-in and it is unloaded at once.
// DeleteCommandSet, when exported, gets the set back just before the module is unloaded.
// The set belongs to the plug-in: the program only borrows it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/module.h"
#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CommandSetI;
class ToolBandI;

using CreateCommandSetFunction = CommandSetI* (*)(HWND window,
                                                  IWebBrowser2* browser,
                                                  ToolBandI* toolband);
using DeleteCommandSetFunction = void (*)(CommandSetI* commandSet);

inline constexpr const char* kCreateCommandSetExport = "CreateCommandSet";
inline constexpr const char* kDeleteCommandSetExport = "DeleteCommandSet";

// One loaded plug-in: its path, its module and the set it returned. Destroying it hands the
// set back (DeleteCommandSet) and unloads the module.
class PlugInC {
  public:
    // Loads the module at `path` and asks it for its command set. Null, with the module
    // unloaded again, when it cannot be loaded, lacks CreateCommandSet or answers null.
    static std::unique_ptr<PlugInC> Load(std::u16string_view path,
                                         HWND window,
                                         IWebBrowser2* browser,
                                         ToolBandI* toolband);
    ~PlugInC();
    PlugInC(const PlugInC&) = delete;
    PlugInC& operator=(const PlugInC&) = delete;

    const std::u16string& path() const { return m_path; }
    HMODULE module() const { return m_module; }
    CommandSetI* commandSet() const { return m_commandSet; }

  private:
    PlugInC(std::u16string path, HMODULE module, CommandSetI* commandSet);

    std::u16string m_path;
    HMODULE m_module;
    CommandSetI* m_commandSet;  // the plug-in's; handed back on destruction
};

// The files of `directory` whose names end in ".dll" (without regard to case), as full paths
// in the order the file system lists them. Empty when the folder cannot be read.
std::vector<std::u16string> EnumeratePlugInFiles(std::u16string_view directory);

}  // namespace lumexo
