#pragma once
// The test band module (TestBand.dll): its CLSID and the log it writes. The module is a
// toolbar band like any other: registered under the browser's Toolbar key, created through
// DllGetClassObject and sited by the browser. It writes one line per thing that happens to
// it to the file named by LUMEXO_TEST_BAND_LOG:
//   sited browser=<yes|no>        SetSite with a site (whether the site gave the browser)
//   unsited                       SetSite(null)
//   show <0|1>                    ShowDW
//   <Event> <top|frame> <URL>     BeforeNavigate2, NavigateComplete2, DocumentComplete
//   DownloadComplete | OnQuit     the events without parameters
//   WindowStateChanged <flags>    the window-state flags
//   focus <0|1>                   what the band told its site about the focus
// A BeforeNavigate2 whose URL contains "cancel-me" is cancelled (logged as "cancelled").
// It embeds the HTML resource "bandpage.htm" for res: URLs.

inline constexpr const char kTestBandClsid[] = "{8E1D6B52-3A4C-4F7E-9B21-5C6D7E8F9A01}";
inline constexpr const char kTestBandLogVariable[] = "LUMEXO_TEST_BAND_LOG";
inline constexpr const char kTestBandEditName[] = "test-band-edit";
