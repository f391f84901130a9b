// The test band module: a band that logs what the browser does to it (test_band.h).
#include "tests/host/test_band/test_band.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/base/text.h"
#include "platform/browser/band_site.h"
#include "platform/browser/web_browser.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/toolbar_automation.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

// The constructor and destructor of TestBand move this count, and the class factory is handed the
// same counter. DllCanUnloadNow answers from it, so a live band keeps the module loaded.
std::atomic<long> g_moduleLocks{0};

// Opens the file in append mode and closes it again within the one statement, so a line can be
// read by a test as soon as the call returns. With the variable unset or empty the band works as
// usual and logs nothing.
void Log(const std::string& line) {
    const char* path = std::getenv(kTestBandLogVariable);
    if (!path || !*path)
        return;
    std::ofstream(path, std::ios::app) << line << "\n";
}

// Doubles as the filter for Invoke: an id that gives null here is not logged.
const char* EventName(DISPID id) {
    switch (id) {
        case DISPID_BEFORENAVIGATE2:
            return "BeforeNavigate2";
        case DISPID_NAVIGATECOMPLETE2:
            return "NavigateComplete2";
        case DISPID_DOCUMENTCOMPLETE:
            return "DocumentComplete";
        case DISPID_DOWNLOADCOMPLETE:
            return "DownloadComplete";
        case DISPID_ONQUIT:
            return "OnQuit";
        case DISPID_WINDOWSTATECHANGED:
            return "WindowStateChanged";
        default:
            return nullptr;
    }
}

// One object is the band, the sink for the browser's events and the automation target of a test.
// SetSite makes the window and the connections that the other methods work with, and SetSite(null)
// lets go of them.
class TestBand final
    : public ComObject<IObjectWithSite, IDeskBand, IInputObject, IDispatch, IToolbarAutomation> {
  public:
    TestBand() { ++g_moduleLocks; }
    // After SetSite(null) m_window is null and the delete does nothing; a band dropped while still
    // sited loses its window here. The count goes down last, so the module is not reported as free
    // while the window is being deleted.
    ~TestBand() override {
        delete m_window;
        --g_moduleLocks;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IDockingWindow and IOleWindow are reached through IDeskBand. The event interface is a
        // dispinterface, so a request for it is met with the plain IDispatch. IUnknown goes
        // through IObjectWithSite each time, because COM tells objects apart by comparing their
        // IUnknown pointers.
        if (Offer<IObjectWithSite>(iid, this, object) || Offer<IDeskBand>(iid, this, object) ||
            Offer<IDockingWindow>(iid, this, object) || Offer<IOleWindow>(iid, this, object) ||
            Offer<IInputObject>(iid, this, object) || Offer<IDispatch>(iid, this, object) ||
            Offer<IToolbarAutomation>(iid, this, object) ||
            (iid == DIID_DWebBrowserEvents2 && Offer<IDispatch>(IID_IDispatch, this, object)) ||
            (iid == IID_IUnknown && Offer<IObjectWithSite>(IID_IObjectWithSite, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }

    HRESULT SetSite(IUnknown* site) override {
        if (!site) {
            // Unadvise needs the connection point, so it comes before the Reset. A cookie of 0
            // stands for no connection and skips the call.
            if (m_events && m_cookie && FAILED(m_events->Unadvise(m_cookie)))
                Log("unadvise failed");
            m_events.Reset();
            m_cookie = 0;
            m_browser.Reset();
            m_site.Reset();
            delete m_window;
            // Keeps the destructor from deleting the window a second time and makes a later ShowDW
            // log without touching it.
            m_window = nullptr;
            Log("unsited");
            return S_OK;
        }
        // A site without IInputObjectSite is accepted: m_site is then null, UIActivateIO tells
        // nobody about the focus, and GetSite fails.
        m_site = ComPtr<IUnknown>(site).As<IInputObjectSite>();
        auto window = ComPtr<IUnknown>(site).As<IOleWindow>();
        HWND parent = nullptr;
        // The band's frame is built as a child of this widget, so a site whose handle leads to no
        // widget is refused, before any "sited" line is written.
        if (!window || FAILED(window->GetWindow(&parent)) || !WidgetFromHandle(parent))
            return E_FAIL;
        if (auto services = ComPtr<IUnknown>(site).As<IServiceProvider>())
            if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                              m_browser.PutVoid())))
                m_browser.Reset();
        // Written before the check, so a site that gives no browser still leaves "sited
        // browser=no" in the log although SetSite fails.
        Log(std::string("sited browser=") + (m_browser ? "yes" : "no"));
        if (!m_browser)
            return E_FAIL;
        // Events are optional: without a container the band is sited in silence, and a refused
        // Advise is logged while SetSite still succeeds. The cast selects one of the several
        // interface bases.
        if (auto container = m_browser.As<IConnectionPointContainer>()) {
            if (SUCCEEDED(
                    container->FindConnectionPoint(DIID_DWebBrowserEvents2, m_events.Put())) &&
                FAILED(m_events->Advise(static_cast<IDispatch*>(this), &m_cookie)))
                Log("advise failed");
        }
        m_window = new QFrame(WidgetFromHandle(parent));
        m_window->setWindowTitle(QStringLiteral("Test band"));
        auto* layout = new QHBoxLayout(m_window);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->addWidget(new QLabel(QStringLiteral("Test band"), m_window));
        m_edit = new QLineEdit(m_window);
        m_edit->setObjectName(QString::fromLatin1(kTestBandEditName));
        layout->addWidget(m_edit);
        // The band stays out of sight until the browser calls ShowDW(true).
        m_window->hide();
        return S_OK;
    }
    HRESULT GetSite(REFIID iid, void** site) override {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        return m_site ? m_site->QueryInterface(iid, site) : E_FAIL;
    }

    HRESULT GetWindow(HWND* window) override {
        *window = HandleFromWidget(m_window);
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
    // CloseDW comes through here too, so closing the band is logged as "show 0". It hides the
    // window without deleting it.
    HRESULT ShowDW(bool show) override {
        Log(std::string("show ") + (show ? "1" : "0"));
        if (m_window)
            m_window->setVisible(show);
        return S_OK;
    }
    HRESULT CloseDW(DWORD) override { return ShowDW(false); }
    HRESULT ResizeBorderDW(const void*, IUnknown*, bool) override { return E_NOTIMPL; }
    // Fills the fields whatever the mask asks for. The smallest and largest height are both 24,
    // which fixes the height. Clearing DBIM_BKCOLOR tells the caller that no background colour was
    // supplied, and the title is left empty because the window carries its own label.
    HRESULT GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) override {
        if (!info)
            return E_INVALIDARG;
        info->ptMinSize = {120, 24};
        info->ptMaxSize = {-1, 24};
        info->ptIntegral = {1, 1};
        info->ptActual = {240, 24};
        info->wszTitle.clear();
        info->dwModeFlags = DBIMF_NORMAL;
        info->dwMask &= ~DBIM_BKCOLOR;
        return S_OK;
    }

    // Acts on activation alone; a deactivation returns S_OK with no log line. A site that refuses
    // the focus change is logged, and the edit box keeps the focus it was given.
    HRESULT UIActivateIO(bool activate, const MSG*) override {
        if (activate && m_edit) {
            m_edit->setFocus(Qt::OtherFocusReason);
            if (m_site)
                if (FAILED(m_site->OnFocusChangeIS(static_cast<IObjectWithSite*>(this), true)))
                    Log("focus change refused");
            Log("focus 1");
        }
        return S_OK;
    }
    HRESULT HasFocusIO() override { return m_edit && m_edit->hasFocus() ? S_OK : S_FALSE; }
    HRESULT TranslateAcceleratorIO(const MSG* message) override {
        // S_FALSE hands the key back to the caller. F5 is passed back even while the edit box has
        // the focus, so the box does not swallow it.
        if (!message || !m_edit || message->wParam == VK_F5)
            return S_FALSE;
        return DispatchKeyMessage(*message, HandleFromWidget(m_edit)) ? S_OK : S_FALSE;
    }

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT*) override {
        const char* name = EventName(id);
        // An unlisted event, or one without a parameter block, is accepted silently.
        if (!name || !params)
            return S_OK;
        std::string line = name;
        if (id == DISPID_WINDOWSTATECHANGED) {
            std::int32_t flags = -1;
            // A missing or non-integer state shows as -1 in the line.
            if (params->cArgs < 2 || !params->Arg(0)->AsInt(&flags))
                flags = -1;
            line += " " + std::to_string(flags);
        } else if (params->cArgs >= 2) {
            const VARIANT* who = params->Arg(0);
            const bool top =
                who && who->vt == VT_DISPATCH && IsSameObject(who->pdispVal, m_browser.Get());
            const std::u16string* url = params->Arg(1)->AsString();
            line += std::string(top ? " top " : " frame ") + (url ? U8(*url) : "?");
            if (id == DISPID_BEFORENAVIGATE2 && url &&
                url->find(u"cancel-me") != std::u16string::npos && params->cArgs == 7) {
                *params->Arg(6)->pboolVal = VARIANT_TRUE;
                line += " cancelled";
            }
        }
        Log(line);
        return S_OK;
    }

    // One control: the edit box, bound to the command "TestBand.Edit".
    HRESULT DumpControls(std::u16string* text) override {
        // Qt's isVisible is also false when a parent is hidden, so "hidden" may come from the
        // toolbar around the band.
        if (!text || !m_edit)
            return E_FAIL;
        *text = u"edit | TestBand.Edit |  | " +
                std::u16string(m_window->isVisible() ? u"shown" : u"hidden") +
                u" | enabled | unchecked | " + FromQString(m_edit->text()) + u" | \n";
        return S_OK;
    }
    // Click, Choose and DropDownLines have nothing to act on here, so they refuse whatever command
    // they are given.
    HRESULT Click(std::string_view, std::u16string_view) override { return E_INVALIDARG; }
    HRESULT Choose(std::string_view, std::u16string_view) override { return E_INVALIDARG; }
    HRESULT DropDownLines(std::string_view, std::u16string*) override { return E_INVALIDARG; }
    // Replaces the whole text of the box instead of adding to it; the command has to match
    // exactly, case included.
    HRESULT Type(std::string_view command, std::u16string_view text) override {
        if (command != "TestBand.Edit" || !m_edit)
            return E_INVALIDARG;
        m_edit->setText(ToQString(text));
        Log("typed " + U8(text));
        return S_OK;
    }

  private:
    ComPtr<IInputObjectSite> m_site;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<IConnectionPoint> m_events;
    // Handed out by Advise and given back to Unadvise; 0 while there is no connection.
    DWORD m_cookie = 0;
    // A child of the site's widget, yet deleted by the band itself when it is unsited.
    QFrame* m_window = nullptr;
    // Belongs to m_window through Qt's parent link, so the band does not delete it separately.
    QLineEdit* m_edit = nullptr;
};

}  // namespace
}  // namespace lumexo

extern "C" __attribute__((visibility("default"))) lumexo::HRESULT
DllGetClassObject(const lumexo::CLSID& clsid, const lumexo::IID& iid, void** object) {
    using namespace lumexo;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != *Guid::Parse(std::string_view(kTestBandClsid)))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The factory gets a function that makes a new band for it and the counter that
    // DllCanUnloadNow reads. The cast picks the same base that QueryInterface uses to answer
    // IUnknown.
    ComPtr<IClassFactory> factory(new ClassFactoryC(
        [] { return ComPtr<IUnknown>(static_cast<IObjectWithSite*>(new TestBand)); },
        g_moduleLocks));
    return factory->QueryInterface(iid, object);
}

// S_FALSE asks the host to keep the module loaded, because unloading it would take away the code
// that live bands still run.
extern "C" __attribute__((visibility("default"))) lumexo::HRESULT DllCanUnloadNow() {
    return lumexo::g_moduleLocks.load() == 0 ? lumexo::S_OK : lumexo::S_FALSE;
}
