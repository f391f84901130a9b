#pragma once
// Tells the user, once at start-up, that the browser runs without its toolbars because the
// registry cannot be read, with the registry's own sentence about why (a damaged or unreadable
// database file): in a message box for an interactive browser, and on standard error, the only
// place a headless run can tell it (no one answers a box there).

#include <ostream>

#include "host/window/browser_app.h"

namespace lumexo::host {

// True when there was a problem to tell. `errors` is standard error in the program.
bool ReportRegistryProblem(BrowserApp::Mode mode, std::ostream& errors);

}  // namespace lumexo::host
