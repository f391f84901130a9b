// The layout at start-up: loading the built-in document from the program's resources, merging
// it with the user's stored copy in the registry and building the toolbar's controls, beside
// parsing the same bytes with libxml2 alone: both documents, the built-in one and the stored
// copy, as the load parses both. Between them, the load and merge without the controls, so the
// share of each step shows.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/registry/registry_read.h"
#include "platform/system/resource.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/reflection_window.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/layout_document.h"
#include "toolband/layout/layout_loader.h"
#include "toolband/layout/layout_storage.h"
#include "toolband/layout/tool_band_context.h"

namespace lumexo {
namespace {

constexpr char16_t kProductKey[] =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";

constexpr const char* kProductCommands[] = {
    "Lumexo.ComboBrowser",  "Lumexo.ViewMode",        "Lumexo.SelectProxy", "Lumexo.SecurityLevel",
    "Lumexo.EditTypedUrls", "Lumexo.EditVisitedUrls", "Lumexo.EditCache",   "Lumexo.EditAutoFill",
    "Lumexo.CookiePreview", "Lumexo.EditCookie",      "Lumexo.Home",        "Lumexo.Help",
    "Lumexo.ProxyMgr",      "Lumexo.Harvest",         "Lumexo.About",
};

class PlainCommand final : public CommandC {
  public:
    explicit PlainCommand(const char* name) {
        SetName(name);
        SetEnabled(true);
    }
};

class BenchContext final : public ToolBandContextC {
  public:
    BenchContext() {
        RegisterBuiltInCommands();
        for (const char* name : kProductCommands)
            (void)builtInCommands().AddCommand(std::make_unique<PlainCommand>(name));
    }
    // The module's path is known once, as the product's context knows it.
    std::u16string GetLayoutUrl() const override {
        static const std::u16string url =
            u"res://" + U16(std::filesystem::read_symlink("/proc/self/exe").string()) +
            u"/ToolBandLayout.xml";
        return url;
    }
    LayoutStorage GetLayoutStorage() const override {
        return {HKEY_CURRENT_USER, kProductKey, u"DisabledCommands"};
    }
};

struct Band {
    Band() {
        frame.resize(1100, 26);
        QWidget* rebar = new QWidget(&frame);
        rebar->setGeometry(0, 0, 1100, 26);
        toolBand = ToolBandC::Create(nullptr, HandleFromWidget(CreateReflectionWindow(rebar)),
                                     nullptr, nullptr);
        toolBand->setParent(rebar);
        toolBand->setGeometry(0, 2, 1100, ToolBandC::kButtonHeight);
        context.SetToolBand(toolBand);
    }
    ~Band() {
        toolBand->GetControls()->RemoveAll();
        delete toolBand;
    }
    bool uiReady = EnsureUiApplication();  // before any widget
    BenchContext context;                  // the commands outlive the controls
    QWidget frame;
    ToolBandC* toolBand = nullptr;
};

std::span<const std::uint8_t> BuiltInBytes() {
    auto bytes = FindResourceData(nullptr, RT_HTML, u"ToolBandLayout.xml");
    return bytes ? *bytes : std::span<const std::uint8_t>();
}

void BM_LoadMergeAndBuildLayout(benchmark::State& state) {
    Band band;
    // The stored copy exists, as on every start but the first.
    if (!LoadLayout(*band.toolBand, band.context))
        state.SkipWithError("the layout did not load");
    PumpPendingMessages();
    for (auto _ : state) {
        band.toolBand->GetControls()->RemoveAll();
        if (!LoadLayout(*band.toolBand, band.context))
            state.SkipWithError("the layout did not load");
        PumpPendingMessages();  // the one posted layout of the toolbar
    }
    std::vector<ControlC*> controls;
    band.toolBand->GetControls()->GetAll(controls);
    state.counters["controls"] = static_cast<double>(controls.size());
}
BENCHMARK(BM_LoadMergeAndBuildLayout)->Unit(benchmark::kMicrosecond);

// Stores the built-in layout as the user's copy, as every start but the first finds it; its
// bytes, empty when it could not be made.
std::string MakeStoredCopy(const BenchContext& context) {
    const LayoutStorage storage = context.GetLayoutStorage();
    auto document = CreateXmlDocument(AsyncLoad::kYes, kToolbandNamespaces);
    if (!LoadXmlDocument(*document, context.GetLayoutUrl()) ||
        !SaveLayoutToRegistry(*document, storage.root, storage.subKey, storage.valueName))
        return {};
    RegRead<RegValue> stored = ReadValue(storage.root, storage.subKey, storage.valueName);
    if (!stored)
        return {};
    return std::string(stored->data.begin(), stored->data.end());
}

void BM_LoadAndMergeLayoutOnly(benchmark::State& state) {
    BenchContext context;
    const LayoutStorage storage = context.GetLayoutStorage();
    if (MakeStoredCopy(context).empty())
        state.SkipWithError("the stored copy could not be made");
    for (auto _ : state) {
        auto document = CreateXmlDocument(AsyncLoad::kYes, kToolbandNamespaces);
        bool loaded = LoadXmlDocument(*document, context.GetLayoutUrl());
        auto stored = LoadLayoutFromRegistry(storage.root, storage.subKey, storage.valueName);
        bool equal = loaded && stored && LayoutsEqual(*document, *stored);
        benchmark::DoNotOptimize(equal);
        if (!equal)
            state.SkipWithError("the stored copy did not match");
    }
}
BENCHMARK(BM_LoadAndMergeLayoutOnly)->Unit(benchmark::kMicrosecond);

// The two documents the load parses, each parsed once by libxml2 alone.
void BM_ParseLayoutWithLibxml2_Baseline(benchmark::State& state) {
    const std::span<const std::uint8_t> builtIn = BuiltInBytes();
    const std::string stored = MakeStoredCopy(BenchContext());
    if (builtIn.empty() || stored.empty())
        state.SkipWithError("no built-in layout in the program, or no stored copy");
    const std::string_view documents[] = {
        {reinterpret_cast<const char*>(builtIn.data()), builtIn.size()}, stored};
    for (auto _ : state) {
        for (std::string_view bytes : documents) {
            xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                        "ToolBandLayout.xml", nullptr, XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            if (!doc)
                state.SkipWithError("libxml2 did not parse the layout");
            xmlFreeDoc(doc);
        }
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (builtIn.size() + stored.size())));
}
BENCHMARK(BM_ParseLayoutWithLibxml2_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumexo
