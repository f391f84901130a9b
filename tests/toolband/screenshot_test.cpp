// A test window holding a toolbar with one control of each kind, the way the product's layout
// fills it, saved as a PNG (into $LUMEXO_SCREENSHOT_DIR when set, for people to look at).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/automation.h"
#include "tests/support/temp_profile.h"
#include "tests/toolband/tool_band_fixture.h"
#include "toolband/engine/button_control.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/label_control.h"
#include "toolband/engine/menu_control.h"
#include "toolband/engine/read_only_control.h"
#include "toolband/engine/separator_control.h"

namespace lumexo {
namespace {

using test::TestCommand;

class ScreenshotTest : public test::ToolBandFixture {
  protected:
    ScreenshotTest() : ToolBandFixture(1280) {}

    std::string ShotPath(const char* name) {
        const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
        return ((dir && *dir) ? std::filesystem::path(dir)
                              : std::filesystem::path(m_profile.path())) /
               name;
    }

    test::TempProfile m_profile;
};

TEST_F(ScreenshotTest, ToolBarWithOneControlOfEachKind) {
    auto* logo = Add(std::make_unique<MenuControlC>(nullptr, u""),
                     {kHasImage, kNoCommand | kLogoMenu, 0, 209, u""});
    EXPECT_TRUE(logo->AddControl(std::make_unique<ButtonControlC>(Command("Home"), u"Home Page")));

    TestCommand* details = Command("Details");
    for (const char16_t* item : {u"Links (12)", u"Forms (2)"})
        details->InsertItem(item);
    details->SetSelection(0);
    Add(std::make_unique<ComboBoxControlC>(details), {0, kFixedList, 200, 0, u""});

    TestCommand* viewMode = Command("ViewMode");
    viewMode->SetToolTip(u"Change Detail");
    Add(std::make_unique<ButtonControlC>(viewMode, u"Change Detail"), {kHasImage, 0, 0, 220, u""});
    Add(std::make_unique<SeparatorControlC>());
    Add(std::make_unique<LabelControlC>(Command("Label"), u"Proxy:"));
    TestCommand* proxy = Command("Proxy");
    proxy->InsertItem(u"direct");
    proxy->SetText(u"127.0.0.1:8080");
    Add(std::make_unique<ComboBoxControlC>(proxy), {0, 0, 150, 0, u""});
    Add(std::make_unique<SeparatorControlC>());
    TestCommand* security = Command("Security");
    security->SetImage(217);
    Add(std::make_unique<ButtonControlC>(security, u"Change Security Level"), {kHasImage});
    Add(std::make_unique<SeparatorControlC>());
    auto* typed = Add(std::make_unique<ButtonControlC>(Command("Typed"), u"Typed URLs"),
                      {kShowCaption | kHasImage, 0, 0, 210, u""});
    TestCommand* cache = Command("Cache");
    auto* cacheButton = Add(std::make_unique<ButtonControlC>(cache, u"Cache"),
                            {kShowCaption | kHasImage, 0, 0, 212, u""});
    cache->SetEnabled(false);  // shows the greyed image
    Add(std::make_unique<EditControlC>(Command("Search")), {0, 0, 90, 0, u""});
    Add(std::make_unique<SeparatorControlC>());
    TestCommand* cookie = Command("CookiePreview");
    cookie->SetText(u"session=4f2a; theme=dark");
    auto* preview = Add(std::make_unique<ReadOnlyControlC>(cookie), {0, kAutoSize, 60, 0, u""});
    Add(std::make_unique<ButtonControlC>(Command("EditCookie"), u"Edit Cookie"),
        {kHasImage, 0, 0, 215, u""});
    Add(std::make_unique<MenuControlC>(Command("Tools"), u"Tools"), {kShowCaption});
    host().Pump();

    // Every shown control sits where the layout put it: side by side from the left.
    std::vector<ControlC*> controls;
    band().GetControls()->GetAll(controls);
    int x = 0;
    for (ControlC* control : controls) {
        const QRect rect = ButtonRect(control);
        EXPECT_EQ(rect.left(), x) << "control " << control->GetId();
        x += rect.width();
        QWidget* window = control->GetWindow();
        if (window && control->GetKind() != ControlKind::kLabel) {
            EXPECT_EQ(window->x(), rect.left() + 2) << "control " << control->GetId();
        }
    }
    EXPECT_LE(x, band().width());
    EXPECT_GT(ButtonRect(preview).width(), 60) << "the auto-size box took the free width";
    EXPECT_FALSE(band().IsButtonEnabled(cacheButton->GetId()));
    EXPECT_EQ(band().ButtonText(typed->GetId()), u"Typed URLs");

    const std::string path = ShotPath("toolband.png");
    ASSERT_TRUE(automation::SaveScreenshot(&host().frame(), path));
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), host().frame().width());

    // The list of the editable combo box dropped down, as its own window.
    auto* proxyCombo = static_cast<ComboBoxControlC*>(controls[5]);
    proxyCombo->GetWindow()->setFocus();
    static_cast<QComboBox*>(proxyCombo->GetWindow())->showPopup();
    QWidget* list = static_cast<QComboBox*>(proxyCombo->GetWindow())->view()->window();
    EXPECT_TRUE(automation::SaveScreenshot(list, ShotPath("toolband-combo-list.png")));
    static_cast<QComboBox*>(proxyCombo->GetWindow())->hidePopup();
}

}  // namespace
}  // namespace lumexo
