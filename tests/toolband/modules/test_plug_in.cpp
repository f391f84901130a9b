// TestPlugIn.dll: a plug-in for the plug-in tests. Its set holds ToolBand.Uninstall (which the
// program does not register), "Test.Shared" (whose text is this module's path, so a test sees
// which copy answered) and its own "ToolBand.Nop". A copy whose file name holds "Refuse" answers
// null and so is no plug-in. With LUMEXO_TEST_PLUGIN_LOG set, it appends what happens to it to
// that file; with LUMEXO_TEST_PLUGIN_ADD_CONTROL set, it adds a button to the toolbar.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/text.h"
#include "platform/system/module.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/command.h"
#include "toolband/engine/command_set.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/plug_in.h"
#include "toolband/engine/tool_band.h"

namespace {

std::string ModulePath() {
    static int marker;
    return lumexo::Utf16ToUtf8(
        lumexo::GetModuleFileName(lumexo::GetModuleHandleFromAddress(&marker)));
}

void Log(const std::string& event) {
    const char* path = std::getenv("LUMEXO_TEST_PLUGIN_LOG");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s\n", event.c_str(), ModulePath().c_str());
        std::fclose(file);
    }
}

class PlugInCommand final : public lumexo::CommandC {
  public:
    PlugInCommand(const char* name, const std::u16string& text) {
        SetName(name);
        SetText(text);
        SetEnabled(true);
    }
    void OnExecute() override { Log(std::string("execute ") + GetName()); }
};

class PlugInSet final : public lumexo::CommandSetC {
  public:
    void OnQuit() override { Log("quit"); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) lumexo::CommandSetI* CreateCommandSet(
    lumexo::HWND /*window*/,
    lumexo::IWebBrowser2* /*browser*/,
    lumexo::ToolBandI* toolBand) {
    const std::string path = ModulePath();
    if (path.find("Refuse") != std::string::npos) {
        Log("refuse");
        return nullptr;
    }
    auto set = std::make_unique<PlugInSet>();
    (void)set->AddCommand(std::make_unique<PlugInCommand>("ToolBand.Uninstall", u"Uninstall..."));
    (void)set->AddCommand(
        std::make_unique<PlugInCommand>("Test.Shared", lumexo::Utf8ToUtf16(path)));
    (void)set->AddCommand(std::make_unique<PlugInCommand>("ToolBand.Nop", u"plug-in"));
    const char* addControl = std::getenv("LUMEXO_TEST_PLUGIN_ADD_CONTROL");
    if (toolBand && addControl && *addControl) {
        if (!toolBand->GetControls()->AddControl(std::make_unique<lumexo::ButtonControlC>(
                set->FindCommand("Test.Shared"), u"From plug-in")))
            Log("add control refused");
    }
    Log("create");
    return set.release();
}

extern "C" __attribute__((visibility("default"))) void DeleteCommandSet(
    lumexo::CommandSetI* commandSet) {
    Log("delete");
    delete commandSet;
}
