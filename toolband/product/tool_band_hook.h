#pragma once
// The band object as the browser sees it, generic part: a desk band that the browser sites in
// its rebar (IObjectWithSite), asks for its window and size (IOleWindow, IDockingWindow,
// IDeskBand), routes focus and keys to (IInputObject) and tells its events (IIEHook's
// IDispatch::Invoke, advised on the browser's DWebBrowserEvents2 point). Sited, it finds the
// browser and its frame window, creates the hidden reflection window and has its context build
// the toolbar in it. The product class supplies the context and its share of the events.
//
// Interfaces answered, in this order: IObjectWithSite, IInputObject, IDeskBand, IOleWindow,
// IDockingWindow, IIEHook, IDispatch; then, for test drivers and headless scripts only,
// IToolbarAutomation. User-interface thread only (apartment model).

#include <QPointer>

#include "platform/browser/band_site.h"
#include "platform/browser/web_browser.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/toolbar_automation.h"
#include "toolband/engine/tool_band.h"
#include "toolband/product/ie_hook.h"

class QWidget;

namespace lumexo {

class ToolBandC;
class ToolBandContextC;

inline constexpr int kBandHeight = 22;
inline constexpr int kBandMinWidth = 80;
inline constexpr std::u16string_view kFrameWindowClass = u"IEFrame";
inline constexpr std::u16string_view kExplorerWindowClass = u"CabinetWClass";

class ToolBandHookC
    : public ComObject<IObjectWithSite, IInputObject, IDeskBand, IIEHook, IToolbarAutomation> {
  public:
    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;

    // IObjectWithSite.
    [[nodiscard]] HRESULT SetSite(IUnknown* site) override;
    [[nodiscard]] HRESULT GetSite(REFIID iid, void** site) override;
    // IOleWindow, IDockingWindow, IDeskBand.
    [[nodiscard]] HRESULT GetWindow(HWND* window) override;
    [[nodiscard]] HRESULT ContextSensitiveHelp(bool enterMode) override;
    [[nodiscard]] HRESULT ShowDW(bool show) override;
    [[nodiscard]] HRESULT CloseDW(DWORD reserved) override;
    [[nodiscard]] HRESULT ResizeBorderDW(const void* border,
                                         IUnknown* site,
                                         bool reserved) override;
    [[nodiscard]] HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;
    // IInputObject.
    [[nodiscard]] HRESULT UIActivateIO(bool activate, const MSG* message) override;
    HRESULT HasFocusIO() override;
    [[nodiscard]] HRESULT TranslateAcceleratorIO(const MSG* message) override;
    // IDispatch (IIEHook).
    [[nodiscard]] HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    [[nodiscard]] HRESULT GetIDsOfNames(std::u16string_view name, DISPID* dispId) override;
    [[nodiscard]] HRESULT Invoke(DISPID dispId,
                                 WORD flags,
                                 DISPPARAMS* params,
                                 VARIANT* result) override;
    // IToolbarAutomation.
    [[nodiscard]] HRESULT DumpControls(std::u16string* text) override;
    [[nodiscard]] HRESULT Click(std::string_view command, std::u16string_view itemPath) override;
    [[nodiscard]] HRESULT Choose(std::string_view command, std::u16string_view item) override;
    [[nodiscard]] HRESULT Type(std::string_view command, std::u16string_view text) override;
    [[nodiscard]] HRESULT DropDownLines(std::string_view command, std::u16string* lines) override;

    ToolBandC* toolBand() const;
    HWND frameWindow() const { return m_frameWindow; }
    HWND parentWindow() const { return m_parentWindow; }
    QWidget* reflectionWindow() const { return m_reflection.data(); }
    bool isAdvised() const { return m_cookie != 0; }

  protected:
    ToolBandHookC();
    ~ToolBandHookC() override;

    virtual ToolBandContextC& Context() = 0;
    // The product's share of an event, run before the generic one. `params` is not null.
    virtual void OnProductEvent(DISPID dispId, DISPPARAMS& params) = 0;

    // Takes the band off its site: the toolbar and reflection windows are destroyed, the sink
    // unadvised, the browser let go. The product class calls it before its context goes.
    void Unsite();

  private:
    ComPtr<IInputObjectSite> m_site;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<IConnectionPointContainer> m_events;
    DWORD m_cookie = 0;
    HWND m_frameWindow = nullptr;
    HWND m_parentWindow = nullptr;
    QPointer<QWidget> m_reflection;
    QPointer<ToolBandC> m_toolBand;
    bool m_firstNavigationSeen = false;
};

}  // namespace lumexo
