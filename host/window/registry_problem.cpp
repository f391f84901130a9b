#include "host/window/registry_problem.h"

#include "host/engine/toolbar_registry.h"
#include "platform/base/text.h"
#include "platform/ui/message_box.h"

namespace lumexo::host {
namespace {

constexpr const char* kLead = "The toolbars were not loaded because the registry cannot be read.";
constexpr const char16_t* kTitle = u"Lumexo Browser";

}  // namespace

bool ReportRegistryProblem(BrowserApp::Mode mode, std::ostream& errors) {
    const std::string diagnostic = ToolbarRegistryProblem();
    if (diagnostic.empty())
        return false;
    errors << "lumexo-browser: " << kLead << " " << diagnostic << "\n";
    if (mode == BrowserApp::Mode::kInteractive)
        (void)MessageBox(nullptr, U16(std::string(kLead) + "\n\n" + diagnostic), kTitle,
                         MB_OK | MB_ICONERROR);
    return true;
}

}  // namespace lumexo::host
