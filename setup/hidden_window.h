#pragma once
// Setup's hidden window: it owns nothing and shows nothing; it gives setup a window of its own
// (class "OrvaneTFClass", caption "Orvane Software", a tool window far off screen) while the
// package's user interface runs in another process.

#include <memory>

class QWidget;

namespace lumexo {

// Creates the window, shows it and hides it again at once. Null when there is no
// user-interface application.
std::unique_ptr<QWidget> CreateHiddenWindow();

}  // namespace lumexo
