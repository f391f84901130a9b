#pragma once
// The browser's automation interface and its event interface, as the toolbar uses them: a
// browser window (or the browser of a frame) navigates, goes back, tells its ready state,
// location and document, shows a band by CLSID and quits; its events reach sinks advised on
// its DWebBrowserEvents2 connection point through IDispatch::Invoke.
//
// A browser is also the DocumentHostI of its document, so that page readers reach the live
// page and the pages of its frames in one way.

#include <string>

#include "platform/com/dispatch.h"
#include "platform/html/document_host.h"

namespace lumexo {

class HtmlDocument;

// Ready states (get_ReadyState).
enum READYSTATE : std::int32_t {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};

// Navigate2 flags.
inline constexpr std::int32_t navOpenInNewWindow = 0x1;
inline constexpr std::int32_t navNoHistory = 0x2;

// The events of DWebBrowserEvents2 that the browser raises, with their parameters in
// declaration order (DISPPARAMS holds them reversed):
//   DownloadComplete()                                                       104
//   BeforeNavigate2(browser, URL, Flags, TargetFrameName, PostData, Headers,
//                   Cancel: VT_BYREF | VT_BOOL, set to VARIANT_TRUE to cancel)  250
//   NavigateComplete2(browser, URL)                                          252
//   OnQuit()                                                                 253
//   DocumentComplete(browser, URL)                                           259
//   WindowClosing(IsChildWindow: VT_BOOL, Cancel: VT_BYREF | VT_BOOL)        263
//   FileDownload(ActiveDocument: VT_BOOL, Cancel: VT_BYREF | VT_BOOL)        270
//   WindowStateChanged(dwWindowStateFlags, dwValidFlagsMask)                 283
// `browser` is the IDispatch of the browser the event is about: the window's, or a frame's.
inline constexpr DISPID DISPID_DOWNLOADCOMPLETE = 104;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr DISPID DISPID_ONQUIT = 253;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
inline constexpr DISPID DISPID_WINDOWCLOSING = 263;
inline constexpr DISPID DISPID_FILEDOWNLOAD = 270;
inline constexpr DISPID DISPID_WINDOWSTATECHANGED = 283;

// WindowStateChanged flags: the window is the one the user sees, and it takes input.
inline constexpr std::int32_t OLECMDIDF_WINDOWSTATE_USERVISIBLE = 0x1;
inline constexpr std::int32_t OLECMDIDF_WINDOWSTATE_ENABLED = 0x2;

inline constexpr IID DIID_DWebBrowserEvents2{0x34A715A0,
                                             0x6587,
                                             0x11D0,
                                             {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

struct IWebBrowser2 : IDispatch, DocumentHostI {
    static constexpr IID kIid{0xD30C1661,
                              0xCDAF,
                              0x11D0,
                              {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

    // Starts a navigation to `url` (a VT_BSTR). BeforeNavigate2 is raised before this call
    // returns; the rest of the navigation's events follow later on this thread. A URL without
    // a scheme resolves against the page shown. `flags` (VT_I4, may be null) takes
    // navNoHistory; the other arguments may be null and are not used.
    [[nodiscard]] virtual HRESULT Navigate2(const VARIANT* url,
                                            const VARIANT* flags,
                                            const VARIANT* targetFrameName,
                                            const VARIANT* postData,
                                            const VARIANT* headers) = 0;
    // Navigates to the previous page of the window's history; E_FAIL when there is none.
    [[nodiscard]] virtual HRESULT GoBack() = 0;
    // Stops a navigation in progress.
    [[nodiscard]] virtual HRESULT Stop() = 0;
    [[nodiscard]] virtual HRESULT get_ReadyState(READYSTATE* state) = 0;
    [[nodiscard]] virtual HRESULT get_LocationURL(std::u16string* url) = 0;
    // The page shown, or null before the first page. Borrowed: valid until the next page.
    [[nodiscard]] virtual HRESULT get_Document(HtmlDocument** document) = 0;
    // Shows or hides the band whose CLSID is the VT_BSTR `clsid` ("{...}"); `show` is a
    // VT_BOOL. E_INVALIDARG for a CLSID the window does not host.
    [[nodiscard]] virtual HRESULT ShowBrowserBar(const VARIANT* clsid,
                                                 const VARIANT* show,
                                                 const VARIANT* size) = 0;
    // Closes the window: OnQuit is raised, then the window goes.
    [[nodiscard]] virtual HRESULT Quit() = 0;

  protected:
    ~IWebBrowser2() = default;
};

inline constexpr const IID& IID_IWebBrowser2 = IWebBrowser2::kIid;
// The service under which a band site answers the window's browser.
inline constexpr IID IID_IWebBrowserApp{0x0002DF05,
                                        0x0000,
                                        0x0000,
                                        {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr const IID& SID_SWebBrowserApp = IID_IWebBrowserApp;

}  // namespace lumexo
