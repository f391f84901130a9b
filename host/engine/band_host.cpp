#include "host/engine/band_host.h"

#include <algorithm>

#include "host/engine/toolbar_registry.h"
#include "platform/base/trace_log.h"
#include "platform/com/class_factory.h"
#include "platform/system/last_error.h"

namespace lumexo::host {

HRESULT BandSiteC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IOleWindow>(iid, this, object) || Offer<IServiceProvider>(iid, this, object) ||
        Offer<IInputObjectSite>(iid, this, object) ||
        (iid == IID_IUnknown && Offer<IOleWindow>(IID_IOleWindow, this, object)))
        return S_OK;
    return E_NOINTERFACE;
}

HRESULT BandSiteC::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = m_rebar;
    return m_rebar ? S_OK : E_FAIL;
}

HRESULT BandSiteC::QueryService(REFIID service, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!m_browser || (service != SID_SWebBrowserApp && service != IID_IWebBrowser2))
        return E_NOINTERFACE;
    return m_browser->QueryInterface(iid, object);
}

HRESULT BandSiteC::OnFocusChangeIS(IUnknown*, bool focused) {
    if (m_host)
        m_host->OnFocusChange(*this, focused);
    return S_OK;
}

BandHost::BandHost(RebarI& rebar, IWebBrowser2* browser) : m_rebar(rebar), m_browser(browser) {}

BandHost::~BandHost() {
    UnloadAll();
}

int BandHost::LoadRegisteredBands() {
    int loaded = 0;
    for (const CLSID& clsid : RegisteredToolbars()) {
        if (LoadBand(clsid) == S_OK)
            ++loaded;
    }
    return loaded;
}

BandHost::Band* BandHost::Find(const CLSID& clsid) {
    auto it = std::find_if(m_bands.begin(), m_bands.end(),
                           [&](const Band& band) { return band.clsid == clsid; });
    return it == m_bands.end() ? nullptr : &*it;
}

HRESULT BandHost::LoadBand(const CLSID& clsid) {
    if (Find(clsid))
        return S_FALSE;
    auto path = InprocServerOf(clsid);
    if (!path)
        return REGDB_E_CLASSNOTREG;
    HMODULE module = LoadLibrary(*path);
    if (!module)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto fail = [&](HRESULT result) {
        if (!FreeLibrary(module))
            Trace(u"band host: unloading %s failed (error %d)", *path, GetLastError());
        return result;
    };
    auto getClassObject = GetProcAddressAs<DllGetClassObjectFunction>(module, "DllGetClassObject");
    if (!getClassObject)
        return fail(CLASS_E_CLASSNOTAVAILABLE);
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr) || !factory)
        return fail(FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE);
    ComPtr<IUnknown> object;
    hr = factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid());
    factory.Reset();
    if (FAILED(hr) || !object)
        return fail(FAILED(hr) ? hr : E_FAIL);
    auto withSite = object.As<IObjectWithSite>();
    auto deskBand = object.As<IDeskBand>();
    if (!withSite || !deskBand)
        return fail(E_NOINTERFACE);

    Band band;
    band.clsid = clsid;
    band.object = object;
    band.module = module;
    band.site = ComPtr<BandSiteC>(new BandSiteC(*this, m_rebar.Window(), m_browser));
    hr = withSite->SetSite(static_cast<IOleWindow*>(band.site.Get()));
    if (FAILED(hr)) {
        band.site->Detach();
        withSite.Reset();
        deskBand.Reset();
        band.object.Reset();
        object.Reset();
        return fail(hr);
    }
    if (FAILED(deskBand->GetWindow(&band.window)))
        band.window = nullptr;  // a band without a window of its own takes no place in the rebar
    DESKBANDINFO info;
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE |
                  DBIM_MODEFLAGS | DBIM_BKCOLOR;
    const DWORD bandId = static_cast<DWORD>(m_bands.size());
    if (FAILED(deskBand->GetBandInfo(bandId, DBIF_VIEWMODE_NORMAL, &info)))
        info = DESKBANDINFO();
    if (band.window)
        m_rebar.AddBand(band.window, info);
    if (const HRESULT shown = deskBand->ShowDW(true); FAILED(shown))
        Trace(u"band host: a band refused to be shown (0x%08x)", static_cast<unsigned>(shown));
    m_bands.push_back(std::move(band));
    return S_OK;
}

HRESULT BandHost::ShowBand(const CLSID& clsid, bool show) {
    Band* band = Find(clsid);
    if (!band && show) {
        if (FAILED(LoadBand(clsid)))
            return E_INVALIDARG;
        band = Find(clsid);
    }
    if (!band)
        return E_INVALIDARG;
    if (auto docking = band->object.As<IDockingWindow>()) {
        if (const HRESULT hr = docking->ShowDW(show); FAILED(hr))
            Trace(u"band host: a band refused to be %s (0x%08x)", show ? u"shown" : u"hidden",
                  static_cast<unsigned>(hr));
    }
    if (band->window)
        m_rebar.ShowBand(band->window, show, show);
    return S_OK;
}

void BandHost::UnloadAll() {
    std::vector<Band> bands = std::move(m_bands);
    m_bands.clear();
    for (Band& band : bands) {
        // Unloading goes on whatever a band answers: its window and module go in any case.
        if (auto docking = band.object.As<IDockingWindow>()) {
            if (const HRESULT hr = docking->CloseDW(0); FAILED(hr))
                Trace(u"band host: a band failed to close (0x%08x)", static_cast<unsigned>(hr));
        }
        if (band.window)
            m_rebar.RemoveBand(band.window);
        if (auto withSite = band.object.As<IObjectWithSite>()) {
            if (const HRESULT hr = withSite->SetSite(nullptr); FAILED(hr))
                Trace(u"band host: a band failed to leave its site (0x%08x)",
                      static_cast<unsigned>(hr));
        }
        band.site->Detach();
        band.site.Reset();
        band.object.Reset();
        // A module whose components still live elsewhere stays loaded.
        auto canUnload = GetProcAddressAs<DllCanUnloadNowFunction>(band.module, "DllCanUnloadNow");
        if (!canUnload || canUnload() == S_OK)
            if (!FreeLibrary(band.module))
                Trace(u"band host: unloading a band's module failed (error %d)", GetLastError());
    }
}

bool BandHost::BandHasFocus() const {
    return std::any_of(m_bands.begin(), m_bands.end(), [](const Band& b) { return b.focused; });
}

bool BandHost::FocusBand(std::size_t index) {
    if (index >= m_bands.size())
        return false;
    auto input = m_bands[index].object.As<IInputObject>();
    if (!input)
        return false;
    MSG message;
    message.message = WM_KEYDOWN;
    message.wParam = VK_TAB;
    return SUCCEEDED(input->UIActivateIO(true, &message));
}

HRESULT BandHost::TranslateAccelerator(const MSG& message) {
    for (Band& band : m_bands) {
        if (!band.focused)
            continue;
        auto input = band.object.As<IInputObject>();
        return input ? input->TranslateAcceleratorIO(&message) : S_FALSE;
    }
    return S_FALSE;
}

void BandHost::OnFocusChange(BandSiteC& site, bool focused) {
    for (Band& band : m_bands)
        band.focused = band.site.Get() == &site ? focused : (focused ? false : band.focused);
    if (m_focusObserver)
        m_focusObserver(focused);
}

}  // namespace lumexo::host
