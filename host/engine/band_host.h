#pragma once
// Hosting toolbar bands in a browser window's rebar. The bands to load are read from the
// registry (toolbar_registry.h); each is made the way the original browser makes it: its module
// is loaded, DllGetClassObject gives the class factory, the factory creates the band, and the
// band is sited with a site of its own (window: the rebar; service: the window's browser;
// focus notifications), asked for its window and size (IDeskBand), put into the rebar and
// shown (IDockingWindow). Focus and keys are routed to the band that has the focus.
//
// The rebar itself is the window's (RebarI). User-interface thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/browser/band_site.h"
#include "platform/browser/web_browser.h"
#include "platform/com/com_ptr.h"
#include "platform/system/module.h"

namespace lumexo::host {

// The rebar area of a window, as the band host uses it.
class RebarI {
  public:
    virtual ~RebarI() = default;
    // The rebar's window: the window the band sites answer.
    virtual HWND Window() = 0;
    // Takes `child` (the band's window) as a band sized by `info` (minimum, maximum, ideal
    // sizes and mode flags; DBIMF_BREAK starts a row of its own).
    virtual void AddBand(HWND child, const DESKBANDINFO& info) = 0;
    virtual void RemoveBand(HWND child) = 0;
    // Shows or hides a band; `ownRow` gives it a row of its own.
    virtual void ShowBand(HWND child, bool show, bool ownRow) = 0;
};

class BandSiteC;

class BandHost {
  public:
    struct Band {
        CLSID clsid;
        ComPtr<IUnknown> object;
        ComPtr<BandSiteC> site;
        HWND window = nullptr;
        HMODULE module = nullptr;
        bool focused = false;
    };

    BandHost(RebarI& rebar, IWebBrowser2* browser);
    // Unloads every band.
    ~BandHost();
    BandHost(const BandHost&) = delete;
    BandHost& operator=(const BandHost&) = delete;

    // Loads every registered toolbar; answers how many bands were loaded.
    int LoadRegisteredBands();
    // Loads the band of `clsid` from its registered module. REGDB_E_CLASSNOTREG when the
    // class has no module, CLASS_E_CLASSNOTAVAILABLE when the module does not make it, the
    // band's own failure otherwise. A band that is loaded already answers S_FALSE.
    [[nodiscard]] HRESULT LoadBand(const CLSID& clsid);
    // ShowBrowserBar: shows (on a row of its own) or hides the band of `clsid`, loading it
    // first when it is registered but not loaded. E_INVALIDARG when no such band can be had.
    [[nodiscard]] HRESULT ShowBand(const CLSID& clsid, bool show);
    // Takes every band off its site and out of the rebar, and unloads the modules that can go.
    void UnloadAll();

    const std::vector<Band>& Bands() const { return m_bands; }
    // Whether a band reported that one of its controls has the focus.
    bool BandHasFocus() const;
    // Gives the focus to the band at `index` (IInputObject::UIActivateIO).
    [[nodiscard]] bool FocusBand(std::size_t index);
    // Offers a key to the focused band: S_OK when it took it, S_FALSE to leave it to the
    // browser (also when no band has the focus).
    [[nodiscard]] HRESULT TranslateAccelerator(const MSG& message);

    // A band site reports a focus change (IInputObjectSite::OnFocusChangeIS).
    void OnFocusChange(BandSiteC& site, bool focused);
    // Called after every focus change a band reports.
    void SetFocusObserver(std::function<void(bool focused)> observer) {
        m_focusObserver = std::move(observer);
    }

  private:
    Band* Find(const CLSID& clsid);

    RebarI& m_rebar;
    IWebBrowser2* m_browser;
    std::vector<Band> m_bands;
    std::function<void(bool)> m_focusObserver;
};

// The site of one band.
class BandSiteC final : public ComObject<IOleWindow, IServiceProvider, IInputObjectSite> {
  public:
    BandSiteC(BandHost& host, HWND rebar, IWebBrowser2* browser)
        : m_host(&host), m_rebar(rebar), m_browser(browser) {}

    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;
    [[nodiscard]] HRESULT GetWindow(HWND* window) override;
    [[nodiscard]] HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
    // The window's browser under SID_SWebBrowserApp (and IID_IWebBrowser2).
    [[nodiscard]] HRESULT QueryService(REFIID service, REFIID iid, void** object) override;
    [[nodiscard]] HRESULT OnFocusChangeIS(IUnknown* band, bool focused) override;

    // The host goes: the site answers nothing more.
    void Detach() {
        m_host = nullptr;
        m_browser = nullptr;
    }

  private:
    BandHost* m_host;
    HWND m_rebar;
    IWebBrowser2* m_browser;
};

}  // namespace lumexo::host
