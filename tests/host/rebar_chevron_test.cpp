// The rebar's chevron on real widgets (offscreen): a toolbar band wider than its row shows a
// chevron whose menu lists the cut-off buttons, greyed when disabled, and choosing one clicks
// it as the toolbar would.
#include <gtest/gtest.h>

#include <QApplication>

#include "host/window/rebar_widget.h"
#include "platform/browser/band_site.h"
#include "platform/ui/automation.h"
#include "platform/ui/tool_bar_ctrl.h"
#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo::host::test {
namespace {

constexpr int kButtons = 12;

class RebarChevronTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rebar = std::make_unique<RebarWidget>(nullptr);
        rebar->resize(800, 30);
        // The toolbar's clicks reach its parent, the rebar, as WM_COMMAND.
        previous = SetWindowProc(rebar->Window(),
                                 [this](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
                                     if (message == WM_COMMAND)
                                         commands.push_back(LowWord(w));
                                     return CallWindowProc(previous, window, message, w, l);
                                 });
        toolBar = new ToolBarCtrl(rebar.get(), TBSTYLE_FLAT | TBSTYLE_LIST);
        for (int i = 0; i < kButtons; ++i) {
            TBBUTTON button;
            button.idCommand = 100 + i;
            button.fsState = i == 10 ? 0 : TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
            button.iString = toolBar->AddString(u"Button number " + std::u16string(1, u'A' + i));
            EXPECT_TRUE(toolBar->InsertButton(-1, button));
        }
        rebar->show();
    }
    void AddBand(int idealWidth, DWORD flags) {
        DESKBANDINFO info;
        info.ptMinSize = {80, 22};
        info.ptActual = {idealWidth, 22};
        info.dwModeFlags = flags;
        rebar->AddBand(HandleFromWidget(toolBar), info);
        QApplication::processEvents();
    }
    int IdealWidth() const {
        QRect last;
        EXPECT_TRUE(toolBar->GetItemRect(kButtons - 1, &last));
        return last.right() + 1;
    }

    std::unique_ptr<RebarWidget> rebar;
    ToolBarCtrl* toolBar = nullptr;  // owned by the rebar
    WindowProc previous;
    std::vector<int> commands;
};

TEST_F(RebarChevronTest, TheMenuListsTheCutOffButtonsAndAChoiceClicksIt) {
    ASSERT_GT(IdealWidth(), 800) << "the buttons must not fit in the row for this test";
    AddBand(IdealWidth(), DBIMF_USECHEVRON);
    const std::vector<RebarWidget::ChevronItem> items = rebar->ChevronItems(0);
    ASSERT_FALSE(items.empty());
    // Exactly the buttons whose right edge lies past the band's shown width, in order.
    const int shown = rebar->Bands()[0].shownWidth;
    EXPECT_EQ(shown, 800 - RebarWidget::kChevronWidth);
    std::vector<int> expected;
    for (int i = 0; i < kButtons; ++i) {
        QRect rect;
        ASSERT_TRUE(toolBar->GetItemRect(i, &rect));
        if (rect.right() >= shown)
            expected.push_back(100 + i);
    }
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i]);
        EXPECT_EQ(items[i].text, toolBar->ButtonText(items[i].id));
        EXPECT_EQ(items[i].enabled, items[i].id != 110) << "button " << items[i].id;
    }
    EXPECT_EQ(items.back().id, 100 + kButtons - 1);

    automation::QueuePopupMenuChoice(items.back().id);
    ASSERT_TRUE(rebar->PushChevron(0));
    EXPECT_EQ(commands, std::vector<int>{items.back().id});

    // Dismissing the menu clicks nothing.
    automation::QueuePopupMenuChoice(0);
    ASSERT_TRUE(rebar->PushChevron(0));
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(RebarChevronTest, NoChevronWhenTheBandFitsOrDoesNotAskForOne) {
    struct {
        const char* name;
        int rebarWidth;
        DWORD flags;
    } const kCases[] = {
        {"wide enough", 2000, DBIMF_USECHEVRON},
        {"no chevron style", 800, 0},
    };
    for (const auto& c : kCases) {
        SetUp();
        rebar->resize(c.rebarWidth, 30);
        AddBand(IdealWidth(), c.flags);
        EXPECT_TRUE(rebar->ChevronItems(0).empty()) << c.name;
        EXPECT_FALSE(rebar->PushChevron(0)) << c.name;
        EXPECT_TRUE(commands.empty()) << c.name;
    }
}

}  // namespace
}  // namespace lumexo::host::test
