// A browser window's toolbar at start-up: from SetSite of a band made by Lumexo.dll's class
// factory (the module found through its registration, as the browser finds it) to a filled
// toolbar, beside the same toolbar built by the product context alone (CreateToolBand without
// a band object: no site, no frame search, no event advice). Run under
// QT_QPA_PLATFORM=offscreen; the profile is a fresh folder removed at the end.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/common/bench_profile.h"
#include "host/engine/band_host.h"
#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "platform/base/text.h"
#include "platform/com/class_factory.h"
#include "platform/com/toolbar_automation.h"
#include "platform/system/module.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "tests/support/temp_profile.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/module_path.h"
#include "toolband/engine/reflection_window.h"
#include "toolband/engine/tool_band.h"
#include "toolband/product/context.h"
#include "toolband/product/product_ids.h"
#include "toolband/product/toolbar_driver.h"

namespace lumexo {
namespace {

namespace fs = std::filesystem;

class NullHost final : public host::BrowserHostI {
  public:
    void OnDocumentChanged(host::BrowserC&) override {}
    void OnStatusText(std::u16string_view) override {}
    void OnTitleChanged(std::u16string_view) override {}
    void OnAlert(std::u16string_view) override {}
    HRESULT OnShowBrowserBar(const CLSID&, bool) override { return S_OK; }
    void OnQuit(host::BrowserC&) override {}
};

class NullRebar final : public host::RebarI {
  public:
    explicit NullRebar(QWidget& widget) : m_widget(widget) {}
    HWND Window() override { return HandleFromWidget(&m_widget); }
    void AddBand(HWND, const DESKBANDINFO&) override {}
    void RemoveBand(HWND) override {}
    void ShowBand(HWND, bool, bool) override {}

  private:
    QWidget& m_widget;
};

// One browser window: a frame "IEFrame" with its rebar and the engine's browser.
struct Window {
    Window() : rebarImpl(*(rebar = MakeRebar())) {
        browser = host::BrowserC::CreateTopLevel(services, &browserHost);
        bands = std::make_unique<host::BandHost>(rebarImpl, browser.Get());
    }
    ~Window() {
        bands.reset();
        browser->Close();
    }
    QWidget* MakeRebar() {
        frame = std::make_unique<QWidget>();
        SetWindowClassName(frame.get(), u"IEFrame");
        frame->resize(1200, 100);
        auto* widget = new QWidget(frame.get());
        SetWindowClassName(widget, u"ReBarWindow32");
        widget->setGeometry(0, 0, 1200, 30);
        return widget;
    }

    std::unique_ptr<QWidget> frame;
    QWidget* rebar;
    NullRebar rebarImpl;
    host::BrowserServices services;
    NullHost browserHost;
    ComPtr<host::BrowserC> browser;
    std::unique_ptr<host::BandHost> bands;
};

// The run's profile, with the browser's windows in Protected Mode.
struct Profile {
    Profile() : path(bench::ProfilePath()) {
        setenv("LUMEXO_INTEGRITY", "low", 1);
        // Nothing here runs without widgets.
        if (!EnsureUiApplication()) {
            std::fputs("module bench: no widget application\n", stderr);
            std::exit(1);
        }
    }
    std::string path;
};

Profile& TheProfile() {
    static Profile profile;
    return profile;
}

// Top-level controls and menu items, as the automation surface lists them.
std::size_t ControlCount(ToolBandC& toolBand) {
    const std::u16string dump = DumpToolBand(toolBand);
    return static_cast<std::size_t>(std::count(dump.begin(), dump.end(), u'\n'));
}

void BM_SetSiteToFilledToolbar(benchmark::State& state) {
    const Profile& profile = TheProfile();
    // Installed in a folder of its own, as the browser would load it.
    const fs::path folder = fs::path(profile.path) / "Program Files" / "Lumexo";
    fs::create_directories(folder);
    const fs::path dll = folder / "Lumexo.dll";
    // Copied once: the benchmark runs this function more than once, and the module may still
    // be mapped from the last run.
    if (!fs::exists(dll))
        fs::copy_file(fs::path(test::BinDirectory()) / "Lumexo.dll", dll);
    HMODULE module = LoadLibrary(U16(dll.string()));
    auto getClassObject =
        module ? GetProcAddressAs<DllGetClassObjectFunction>(module, "DllGetClassObject") : nullptr;
    ComPtr<IClassFactory> factory;
    if (!getClassObject ||
        FAILED(getClassObject(CLSID_IEHook, IID_IClassFactory, factory.PutVoid()))) {
        state.SkipWithError("Lumexo.dll cannot be loaded");
        return;
    }
    Window window;
    std::size_t controls = 0;
    for (auto _ : state) {
        ComPtr<IObjectWithSite> band;
        if (FAILED(factory->CreateInstance(nullptr, IID_IObjectWithSite, band.PutVoid())) ||
            !band) {
            state.SkipWithError("the band cannot be created");
            break;
        }
        ComPtr<host::BandSiteC> site(new host::BandSiteC(
            *window.bands, HandleFromWidget(window.rebar), window.browser.Get()));
        if (FAILED(band->SetSite(static_cast<IOleWindow*>(site.Get())))) {
            state.SkipWithError("the band refused its site");
            break;
        }
        HWND toolbar = nullptr;
        auto oleWindow = band.As<IOleWindow>();
        if (!oleWindow || FAILED(oleWindow->GetWindow(&toolbar)))
            toolbar = nullptr;
        benchmark::DoNotOptimize(toolbar);
        state.PauseTiming();
        if (!toolbar) {
            state.SkipWithError("no toolbar");
            break;
        }
        // Filled: the automation surface lists every control of the layout, one per line.
        std::u16string dump;
        auto automation = band.As<IToolbarAutomation>();
        if (!automation || FAILED(automation->DumpControls(&dump))) {
            state.SkipWithError("the toolbar's controls cannot be listed");
            break;
        }
        controls = static_cast<std::size_t>(std::count(dump.begin(), dump.end(), u'\n'));
        if (FAILED(band->SetSite(nullptr))) {
            state.SkipWithError("the band did not leave its site");
            break;
        }
        band.Reset();
        PumpPendingMessages();
        state.ResumeTiming();
    }
    state.counters["controls"] = static_cast<double>(controls);
    factory.Reset();
    if (!FreeLibrary(module))
        state.SkipWithError("Lumexo.dll cannot be unloaded");
}
BENCHMARK(BM_SetSiteToFilledToolbar)->Unit(benchmark::kMillisecond);

void BM_ContextCreateToolBandAlone(benchmark::State& state) {
    const Profile& profile = TheProfile();
    // This program carries the module's resources; it stands for the module in a folder of
    // its own.
    const fs::path folder = fs::path(profile.path) / "bench-module";
    fs::create_directories(folder);
    const fs::path program = folder / "bench_module";
    if (!fs::exists(program))
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), program);
    RecordModulePath(U16(program.string()));
    Window window;
    std::size_t controls = 0;
    for (auto _ : state) {
        auto context = std::make_unique<ContextC>();
        context->SetBrowser(window.browser.Get());
        context->SetFrameWindow(HandleFromWidget(window.frame.get()));
        QWidget* reflection = CreateReflectionWindow(window.rebar);
        ToolBandC* toolBand =
            context->CreateToolBand(HandleFromWidget(reflection), nullptr, nullptr);
        benchmark::DoNotOptimize(toolBand);
        state.PauseTiming();
        if (!toolBand) {
            state.SkipWithError("no toolbar");
            break;
        }
        controls = ControlCount(*toolBand);
        context->OnQuit();
        delete reflection;
        context.reset();
        PumpPendingMessages();
        state.ResumeTiming();
    }
    state.counters["controls"] = static_cast<double>(controls);
}
BENCHMARK(BM_ContextCreateToolBandAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumexo
