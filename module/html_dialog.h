#pragma once
// The browser's modal HTML dialog (ShowHTMLDialog, platform/ui/html_dialog.h) for the pages of
// this module. A module carries its own copy of the platform libraries, so the table of
// built-in modules that the browser program fills is not the one this module's LoadLibrary
// reads: the module offers the function itself, as "MSHTML.DLL" of its own table.
//
// The dialog shows a "res:" page of this module (the path compared without case): its text
// and images, its buttons as push buttons whose "onclick" scripts run against the page
// (window.close() closes the dialog). The features "dialogWidth" and "dialogHeight" (in px)
// size the dialog; its caption is the page's title.

#include "platform/base/win_types.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

HRESULT ShowHTMLDialog(HWND parent, const char16_t* url, const char16_t* options);

// Adds the function to this module's table of built-in modules as "MSHTML.DLL".
void RegisterHtmlDialogModule();

}  // namespace lumexo
