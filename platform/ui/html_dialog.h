#pragma once
// The modal HTML dialog of the browser's document library: the function "ShowHTMLDialog" of
// the built-in module "MSHTML.DLL", which the browser program registers. Callers reach it only
// through LoadLibrary and GetProcAddress, so that a process without a browser simply has none.
//
//   HRESULT ShowHTMLDialog(HWND owner, const char16_t* url, const char16_t* features)
//
// shows the page at `url` in a modal dialog owned by `owner` until the page closes it
// (window.close()) or the user does; `features` is the usual "name:value;name=value" list, of
// which dialogWidth and dialogHeight (pixels of the page area) are honoured.

#include <optional>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

inline constexpr std::u16string_view kMshtmlModuleName = u"MSHTML.DLL";
inline constexpr const char* kShowHtmlDialogExport = "ShowHTMLDialog";

using ShowHTMLDialogFunction = HRESULT (*)(HWND owner,
                                           const char16_t* url,
                                           const char16_t* features);

struct DialogFeatures {
    std::optional<int> widthPx;
    std::optional<int> heightPx;
};

// Reads "dialogWidth:338px;dialogHeight:155px;status=no;help=off": names without case, ":" or
// "=" between name and value, a "px" unit or none. Unknown names and other units are ignored.
DialogFeatures ParseDialogFeatures(std::u16string_view features);

}  // namespace lumexo
