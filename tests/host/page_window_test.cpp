// The page area of a browser window is the window of class "Internet Explorer_Server" that
// the product context finds below the frame window and gives the focus to.
#include <gtest/gtest.h>

#include <QApplication>

#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/page_view.h"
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

}  // namespace
}  // namespace lumexo::host::test
