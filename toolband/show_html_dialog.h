#pragma once
// The modal HTML dialog of the browser's document library, reached by name as the product
// reaches it: LoadLibrary(kHtmlDialogModuleName), then GetProcAddress(kShowHtmlDialogExport).
// Where the library or the function is missing, the caller shows nothing.
//
//   HRESULT ShowHTMLDialog(HWND parent, const char16_t* url, VARIANT* argumentIn,
//                          const char16_t* options, VARIANT* argumentOut)
//
// shows the page at `url` in a modal dialog owned by `parent` and returns when the page or the
// user closes it. `options` holds the dialog's features ("dialogHeight:155px;dialogWidth:338px;
// status=no;help=off"); the arguments may be null.

#include <string_view>

#include "platform/base/win_types.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

struct VARIANT;

inline constexpr std::u16string_view kHtmlDialogModuleName = u"MSHTML.DLL";
inline constexpr const char* kShowHtmlDialogExport = "ShowHTMLDialog";

using ShowHTMLDialogFunction = HRESULT (*)(HWND parent,
                                           const char16_t* url,
                                           VARIANT* argumentIn,
                                           const char16_t* options,
                                           VARIANT* argumentOut);

}  // namespace lumexo
