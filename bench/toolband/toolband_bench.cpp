// The toolbar's two performance rules, each beside its baseline:
// - 200 controls are inserted and laid out once, through the single posted layout, against
//   laying out after every insertion;
// - repeated image updates reuse identical images, so the image list does not grow, against
//   adding the image afresh on every update.
// Run under QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/command.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/reflection_window.h"
#include "toolband/engine/separator_control.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {
namespace {

constexpr int kControls = 200;

class BenchCommand final : public CommandC {
  public:
    explicit BenchCommand(int image) {
        SetName("Bench.Command");
        SetEnabled(true);
        SetImage(image);
    }
};

// A rebar with the reflection window and a toolbar in it.
struct Band {
    Band() {
        frame.resize(1600, 40);
        QWidget* rebar = new QWidget(&frame);
        rebar->setGeometry(0, 0, 1600, 26);
        toolBand = ToolBandC::Create(nullptr, HandleFromWidget(CreateReflectionWindow(rebar)),
                                     nullptr, nullptr);
        toolBand->setParent(rebar);
        toolBand->setGeometry(0, 2, 1600, ToolBandC::kButtonHeight);
    }
    ~Band() {
        toolBand->GetControls()->RemoveAll();
        delete toolBand;
    }
    QWidget frame;
    ToolBandC* toolBand = nullptr;
};

std::vector<std::unique_ptr<BenchCommand>> MakeCommands() {
    std::vector<std::unique_ptr<BenchCommand>> commands;
    for (int i = 0; i < kControls; ++i)
        commands.push_back(std::make_unique<BenchCommand>(210 + i % 12));
    return commands;
}

// One control of the mix: mostly image buttons, with separators, edit and combo boxes.
std::unique_ptr<ControlC> MakeControl(int i, BenchCommand* command) {
    std::unique_ptr<ControlC> control;
    switch (i % 10) {
        case 3:
            control = std::make_unique<SeparatorControlC>();
            break;
        case 6:
            control = std::make_unique<EditControlC>(command);
            control->SetWidth(80);
            break;
        case 8:
            control = std::make_unique<ComboBoxControlC>(command);
            control->AddFlags(kFixedList);
            control->SetWidth(120);
            break;
        default:
            control = std::make_unique<ButtonControlC>(command, u"Button");
            control->SetDisplayStyle(kShowCaption | kHasImage);
            break;
    }
    if (i % 17 == 0)
        control->AddFlags(kAutoSize);
    return control;
}

enum class LayoutRule { kOncePerBatch, kAfterEveryInsertion };

void InsertControls(benchmark::State& state, LayoutRule rule) {
    if (!EnsureUiApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    auto commands = MakeCommands();
    for (auto _ : state) {
        state.PauseTiming();
        auto band = std::make_unique<Band>();
        PumpPendingMessages();
        state.ResumeTiming();
        for (int i = 0; i < kControls; ++i) {
            if (!band->toolBand->AddControl(
                    MakeControl(i, commands[static_cast<std::size_t>(i)].get()))) {
                state.SkipWithError("the toolbar refused a control");
                return;
            }
            if (rule == LayoutRule::kAfterEveryInsertion)
                band->toolBand->Layout(-1);
        }
        PumpPendingMessages();  // the posted layout
        benchmark::DoNotOptimize(band->toolBand->ButtonCount());
        state.PauseTiming();
        band.reset();
        state.ResumeTiming();
    }
    state.counters["controls"] = kControls;
}

void BM_Insert200ControlsLayoutOnce(benchmark::State& state) {
    InsertControls(state, LayoutRule::kOncePerBatch);
}
BENCHMARK(BM_Insert200ControlsLayoutOnce)->Unit(benchmark::kMillisecond);

void BM_Insert200ControlsLayoutEachTime_Baseline(benchmark::State& state) {
    InsertControls(state, LayoutRule::kAfterEveryInsertion);
}
BENCHMARK(BM_Insert200ControlsLayoutEachTime_Baseline)->Unit(benchmark::kMillisecond);

// A button whose command cycles through the four security images.
void UpdateImages(benchmark::State& state, bool reuse) {
    if (!EnsureUiApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    Band band;
    BenchCommand command(219);
    auto* button = new ButtonControlC(&command, u"Security");
    button->SetDisplayStyle(kHasImage);
    if (!band.toolBand->AddControl(std::unique_ptr<ControlC>(button))) {
        state.SkipWithError("the toolbar refused the button");
        return;
    }
    PumpPendingMessages();
    int updates = 0;
    for (auto _ : state) {
        for (int id : {216, 217, 218, 219}) {
            if (reuse) {
                command.SetImage(id);  // the button updates itself, reusing identical images
            } else {
                command.SetImage(id);
                benchmark::DoNotOptimize(
                    band.toolBand->ImageIndex(*button, ToolBandC::ImageReuse::kAppend));
            }
            ++updates;
        }
    }
    state.counters["updates"] = updates;
    state.counters["images"] = band.toolBand->GetImageList()->ImageCount();
}

void BM_ImageUpdatesReuseIdenticalImages(benchmark::State& state) {
    UpdateImages(state, true);
}
BENCHMARK(BM_ImageUpdatesReuseIdenticalImages);

void BM_ImageUpdatesAddAfresh_Baseline(benchmark::State& state) {
    UpdateImages(state, false);
}
BENCHMARK(BM_ImageUpdatesAddAfresh_Baseline);

}  // namespace
}  // namespace lumexo
