#pragma once
// The two stages of editing the typed URLs. Every browser window keeps its own copy of the list
// and writes it back when it closes, so an edit made while a browser runs would be lost: the
// command leaves a flag under the product key and restarts the browser, and the restarted
// browser's toolbar opens the editor on its first completed download after its first
// navigation, while no other window holds the list. User-interface thread only.

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"

namespace lumexo {

// Below the product key, in the product's registry root.
inline constexpr std::u16string_view kTypedUrlsEditSubKey = u"\\TypedURLs";
inline constexpr std::u16string_view kTypedUrlsEditValue = u"Edit";

// Asks over `window` whether the browser may restart; on OK writes the flag (directly: the
// product root is always writable) and restarts the browser. Answers whether it restarted.
bool RequestTypedUrlsEdit(HWND window, HKEY root, std::u16string_view productKey);

// When the flag is set: deletes the flag's key first, then runs the editor modally over
// `window`. Answers whether the editor was shown.
bool CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view productKey);

// Posts WM_CLOSE to every top-level window whose class name, cut to seven characters, is
// "IEFrame" (in every browser process of the session, this one included).
void CloseBrowserFrames();

// Closes the browser's frame windows, then starts the browser program again. Answers true, as
// it waits for neither.
[[nodiscard]] bool RestartBrowser();

}  // namespace lumexo
