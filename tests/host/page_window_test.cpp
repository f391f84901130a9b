// The page area of a browser window is the window of class "Internet Explorer_Server" that
// the product context finds below the frame window and gives the focus to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/page_view.h"
#include "platform/base/text.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "toolband/product/context.h"

namespace lumexo::host::test {
namespace {

TEST(PageWindowTest, EnableProxySelectorFocusesThePageWindowOfTheFrame) {
    BrowserApp app(BrowserApp::Mode::kHeadless);
    BrowserWindow* window = app.NewWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    PumpPendingMessages();
    EXPECT_EQ(GetWindowClassName(&window->View()), u"Internet Explorer_Server");
    EXPECT_FALSE(window->View().hasFocus());

    ContextC context;
    context.SetFrameWindow(HandleFromWidget(window));
    context.EnableProxySelector(true);
    PumpPendingMessages();
    EXPECT_TRUE(window->View().hasFocus());
    window->CloseWindow();
    PumpPendingMessages();
}

// Widgets that paint their whole area spare the window the fill of its backing store under
// them. What the window puts on the screen must then still be exactly what it draws: a widget
// that is taken for opaque but leaves part of its area unpainted shows whatever the backing
// store held there before (a fresh store holds no pixels of the window at all).
TEST(PageWindowTest, TheBackingStoreHoldsWhatTheWindowDraws) {
    struct Case {
        const char* name;
        std::u16string url;
    };
    const Case cases[] = {
        {"blank page", u"about:blank"},
        {"page with form controls",
         U16(std::string("file://") + LUMEXO_HOST_TEST_DATA + "/form.htm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserApp app(BrowserApp::Mode::kHeadless);
        BrowserWindow* window = app.NewWindow(c.url);
        ASSERT_NE(window, nullptr);
        BrowserC& browser = window->Browser();
        ASSERT_TRUE(PumpMessagesUntil(
            [&] { return !browser.IsBusy() && browser.ReadyState() == READYSTATE_COMPLETE; },
            std::chrono::seconds(10)));
        window->View().RebuildIfChanged();
        PumpPendingMessages();
        // The whole window painted into its backing store, as on its first expose.
        window->repaint();
        const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage stored = window->screen()
                                  ->grabWindow(window->winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(stored.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != stored.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
        window->CloseWindow();
        PumpPendingMessages();
    }
}

}  // namespace
}  // namespace lumexo::host::test
