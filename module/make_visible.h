#pragma once
// The step of registration that makes a newly registered toolbar visible: the browser, started
// out of process as the local server registered for its automation class
// (HKEY_CLASSES_ROOT\CLSID\{0002DF01-...}\LocalServer32), shows the band by its CLSID and
// quits. Without that registration the browser counts as not installed. Every failure of this
// step is ignored by the caller; the answer only tells whether the band was shown.

#include "platform/com/com_types.h"

namespace lumexo {

// The browser's automation class: {0002DF01-0000-0000-C000-000000000046}.
inline constexpr CLSID CLSID_InternetExplorer{0x0002DF01,
                                              0x0000,
                                              0x0000,
                                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// How long the browser may take to start, show the band and quit.
inline constexpr DWORD kBrowserTimeoutMs = 30000;

// A browser that has not quit within `timeoutMs` is ended and the step fails.
[[nodiscard]] bool MakeToolbarVisible(const CLSID& band, DWORD timeoutMs = kBrowserTimeoutMs);

}  // namespace lumexo
