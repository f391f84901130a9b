// The toolbar built from the built-in layout in a test window, and the toolbar showing a layout
// error, saved as PNG files (into $LUMEXO_SCREENSHOT_DIR when set, for people to look at).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/automation.h"
#include "tests/layout/layout_fixture.h"
#include "toolband/layout/layout_loader.h"

namespace lumexo {
namespace {

class LayoutScreenshotTest : public test::LayoutFixture {
  protected:
    std::string ShotPath(const char* name) {
        const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
        return ((dir && *dir) ? std::filesystem::path(dir)
                              : std::filesystem::path(m_profile.path())) /
               name;
    }

    CommandC* Command(const char* name) {
        return static_cast<CommandC*>(m_context.FindCommand(name));
    }

    void Save(const char* name) {
        const std::string path = ShotPath(name);
        ASSERT_TRUE(automation::SaveScreenshot(&m_host.frame(), path));
        QImage shot(QString::fromStdString(path));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.width(), m_host.frame().width());
    }
};

TEST_F(LayoutScreenshotTest, BuiltInLayout) {
    RegisterCommands();
    // What the product's commands would show.
    for (const char16_t* item : {u"Links (12)", u"Forms (2)"})
        Command("Lumexo.ComboBrowser")->InsertItem(item, -1);
    Command("Lumexo.ComboBrowser")->SetSelection(0);
    Command("Lumexo.SelectProxy")->InsertItem(u"Direct connection", -1);
    Command("Lumexo.SelectProxy")->SetSelection(0);
    Command("Lumexo.CookiePreview")->SetText(u"session=4f2a; theme=dark");
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();

    // Every control side by side from the left; the read-only box takes the free width.
    const std::vector<ControlC*> controls = TopLevel();
    ASSERT_EQ(controls.size(), 15u);
    int x = 0;
    for (ControlC* control : controls) {
        QRect rect;
        ASSERT_TRUE(m_host.toolBand().GetRect(control->GetId(), &rect));
        EXPECT_EQ(rect.left(), x) << "control " << control->GetId();
        x += rect.width();
    }
    EXPECT_EQ(x, m_host.toolBand().width());
    Save("layout-toolbar.png");
}

TEST_F(LayoutScreenshotTest, LayoutErrorAsTheOnlyControl) {
    RegisterCommands();
    UseLayoutText("<toolband xmlns='urn:schemas-orvane-com:toolband'>");
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();
    ASSERT_EQ(TopLevel().size(), 1u);
    Save("layout-error.png");
}

}  // namespace
}  // namespace lumexo
