// The modal HTML dialog through the built-in "MSHTML.DLL" the browser program registers, as
// the toolbar reaches it.
#include <gtest/gtest.h>

#include <QWidget>

#include "host/window/browser_app.h"
#include "host/window/page_view.h"
#include "platform/system/module.h"
#include "platform/ui/automation.h"
#include "platform/ui/html_dialog.h"
#include "tests/host/browser_fixture.h"
#include "tests/support/temp_profile.h"

namespace lumexo::host::test {
namespace {

TEST(DialogFeaturesTest, ReadsTheSizeFeatures) {
    // Names compare without case, and spaces around names and values are ignored. A value in
    // another unit than px, or a negative one, leaves the size unset, the same as a missing
    // feature; a bare number such as 200 counts as pixels.
    struct {
        std::u16string_view features;
        std::optional<int> width;
        std::optional<int> height;
    } kCases[] = {
        {u"dialogHeight:155px;dialogWidth:338px;status=no;help=off", 338, 155},
        {u" DIALOGWIDTH = 200 ; dialogheight:90", 200, 90},
        {u"dialogWidth:20em;dialogHeight:-5px", std::nullopt, std::nullopt},
        {u"status=no", std::nullopt, std::nullopt},
        {u"", std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        DialogFeatures parsed = ParseDialogFeatures(c.features);
        // The narrow copy is only for the failure message and works because the cases are plain
        // ASCII.
        EXPECT_EQ(parsed.widthPx, c.width) << std::string(c.features.begin(), c.features.end());
        EXPECT_EQ(parsed.heightPx, c.height) << std::string(c.features.begin(), c.features.end());
    }
}

TEST(HtmlDialogTest, ShowsThePageModallyUntilItsScriptClosesIt) {
    lumexo::test::TempProfile profile;
    // Without the browser program there is no such module.
    EXPECT_EQ(LoadLibrary(kMshtmlModuleName), nullptr);

    // Creating the application is what makes the module loadable, so the failed load above has to
    // come first.
    BrowserApp app(BrowserApp::Mode::kHeadless);
    HMODULE mshtml = LoadLibrary(u"mshtml.dll");  // names compare without case
    ASSERT_NE(mshtml, nullptr);
    auto show = GetProcAddressAs<ShowHTMLDialogFunction>(mshtml, kShowHtmlDialogExport);
    ASSERT_NE(show, nullptr);

    QSize shownSize;
    QString shownTitle;
    bool clicked = false;
    // Must be set up before the call to show, which returns only once the dialog is closed. The
    // callback runs inside that call, so it can write to the locals by reference. An assertion
    // that fails in it leaves only the callback, not the test.
    automation::RunWhenModalShown([&](QWidget* dialog) {
        shownSize = dialog->size();
        shownTitle = dialog->windowTitle();
        auto* view = dialog->findChild<PageView*>();
        ASSERT_NE(view, nullptr);
        view->Rebuild();
        clicked = view->ClickElement(u"ok");
    });
    EXPECT_EQ(show(nullptr, DataUrl("dialog.htm").c_str(),
                   u"dialogHeight:155px;dialogWidth:338px;status=no;help=off"),
              S_OK);
    // Tells a dialog closed through its ok element from a call that returned without the callback
    // ever finding that element.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shownSize, QSize(338, 155));
    EXPECT_EQ(shownTitle, QStringLiteral("About the test"));
    EXPECT_TRUE(FreeLibrary(mshtml));
}

}  // namespace
}  // namespace lumexo::host::test
