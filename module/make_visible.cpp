#include "module/make_visible.h"

namespace lumexo {

bool MakeToolbarVisible(const CLSID& /*band*/) {
    // Creating the browser out of process needs a local server for CLSID_InternetExplorer.
    // The browser of this platform has no out-of-process automation server, so the step ends
    // here, as it does where no browser is installed. Bands registered under the Toolbar key
    // are loaded and shown by every new browser window.
    return false;
}

}  // namespace lumexo
