// The Add Proxy Server dialog on real widgets: when OK is enabled, what OK and Cancel answer;
// and the page's images as the browser's image reader sees them.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QWidget>
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "proxy/dlg_add_proxy.h"

namespace lumexo::test {
namespace {

QWidget* Control(QWidget* dialog, int id) {
    return automation::FindControlById(dialog, id);
}

TEST(DlgAddProxyTest, OkIsEnabledForAnAddressAndAPortAboveZero) {
    const struct {
        const char16_t* address;
        const char16_t* port;
        bool enabled;
    } kCases[] = {
        {u"", u"", false},
        {u"proxy.lan", u"", false},
        {u"proxy.lan", u"0", false},
        {u"proxy.lan", u"-8", false},
        {u"", u"8080", false},
        {u"proxy.lan", u"8080", true},
        {u"proxy.lan", u"80x", true},  // read as 80; the text is kept as typed
    };
    DlgAddProxyC dialog(nullptr);
    EXPECT_EQ(GetWindowId(&dialog), 158);
    EXPECT_EQ(FromQString(dialog.windowTitle()), u"Add Proxy Server");
    QWidget* ok = Control(&dialog, DlgAddProxyC::kOkId);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled()) << "an empty dialog cannot be confirmed";
    for (const auto& c : kCases) {
        ASSERT_TRUE(
            automation::SetControlText(Control(&dialog, DlgAddProxyC::kAddressId), c.address));
        ASSERT_TRUE(automation::SetControlText(Control(&dialog, DlgAddProxyC::kPortId), c.port));
        EXPECT_EQ(ok->isEnabled(), c.enabled) << U8(c.address) << " / " << U8(c.port);
    }
}

TEST(DlgAddProxyTest, OkAnswersTheTextsAsTypedAndCancelAnswersNothing) {
    automation::RunWhenModalShown([](QWidget* dialog) {
        EXPECT_TRUE(
            automation::SetControlText(Control(dialog, DlgAddProxyC::kAddressId), u"gate.lan"));
        EXPECT_TRUE(automation::SetControlText(Control(dialog, DlgAddProxyC::kPortId), u"3128"));
        if (const char* folder = std::getenv("LUMEXO_SCREENS")) {
            EXPECT_TRUE(
                automation::SaveScreenshot(dialog, std::string(folder) + "/add_proxy_dialog.png"));
        }
        EXPECT_TRUE(automation::ClickButton(Control(dialog, DlgAddProxyC::kOkId)));
    });
    AddProxyAnswer answer = RunAddProxyDialog(nullptr);
    EXPECT_EQ(answer.address, u"gate.lan");
    EXPECT_EQ(answer.port, u"3128");

    automation::RunWhenModalShown([](QWidget* dialog) {
        EXPECT_TRUE(
            automation::SetControlText(Control(dialog, DlgAddProxyC::kAddressId), u"gate.lan"));
        EXPECT_TRUE(automation::ClickButton(Control(dialog, DlgAddProxyC::kCancelId)));
    });
    answer = RunAddProxyDialog(nullptr);
    EXPECT_EQ(answer.address, u"");
    EXPECT_EQ(answer.port, u"");
}

TEST(PageImagesTest, TheImagesAre12By12AndTheRunningOneIsAnimated) {
    const struct {
        const char* name;
        bool animated;
    } kCases[] = {{"test.gif", false}, {"delete.gif", false}, {"running.gif", true}};
    for (const auto& c : kCases) {
        QImageReader reader(QString::fromUtf8(LUMEXO_RESOURCES_DIR_U8) + "/" + c.name);
        ASSERT_TRUE(reader.canRead()) << c.name;
        EXPECT_EQ(reader.size(), QSize(12, 12)) << c.name;
        EXPECT_EQ(reader.supportsAnimation() && reader.imageCount() > 1, c.animated) << c.name;
    }
}

}  // namespace
}  // namespace lumexo::test
