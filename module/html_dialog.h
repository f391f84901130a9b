#pragma once
// The browser's modal HTML dialog (ShowHTMLDialog, show_html_dialog.h) for the pages of this
// module. The browser of this platform runs each module's copy of the platform libraries on
// its own, so the module offers the function itself, as the built-in module "MSHTML.DLL" of
// its own copy of the module table, for as long as it is loaded.
//
// The dialog shows a "res:" page of this module (the path compared without case): its text
// and images, its buttons as push buttons whose "onclick" scripts run against the page
// (window.close() closes the dialog). The features "dialogWidth" and "dialogHeight" (in px)
// size the dialog; its caption is the page's title.

#include "platform/base/win_types.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

struct VARIANT;

HRESULT ShowHTMLDialog(HWND parent,
                       const char16_t* url,
                       VARIANT* argumentIn,
                       const char16_t* options,
                       VARIANT* argumentOut);

// Adds the function to this module's table of built-in modules as "MSHTML.DLL".
void RegisterHtmlDialogModule();

}  // namespace lumexo
