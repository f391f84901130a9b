#pragma once
// The web browser control of the browser's library: a browser embedded as a child window of a
// dialog, the function "CreateWebBrowserControl" of the built-in module "SHDOCVW.DLL", which
// the browser program registers. Callers reach it through LoadLibrary and GetProcAddress, so a
// process without a browser simply has none.
//
//   HRESULT CreateWebBrowserControl(HWND parent, int id, HWND* control, IWebBrowser2** browser)
//
// makes the control as a child of `parent` with the control id `id`, showing nothing yet, and
// answers its window and its browser (with a reference the caller releases). The control goes
// with its parent window; its browser is closed then and raises no more events.

#include <string_view>

#include "platform/base/win_types.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

struct IWebBrowser2;

// The control's class, {8856F961-340A-11D0-A96B-00C04FD705A2}.
inline constexpr std::u16string_view kWebBrowserControlClsid =
    u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
inline constexpr std::u16string_view kShdocvwModuleName = u"SHDOCVW.DLL";
inline constexpr const char* kCreateWebBrowserControlExport = "CreateWebBrowserControl";

using CreateWebBrowserControlFunction = HRESULT (*)(HWND parent,
                                                    int id,
                                                    HWND* control,
                                                    IWebBrowser2** browser);

}  // namespace lumexo
