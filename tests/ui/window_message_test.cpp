/*
 * Checks how messages reach the procedure attached to a window, and how handles, ids and class
 * names relate to widgets. SendMessage calls the procedure directly and returns its answer, while
 * PostMessage leaves the message for the loop to deliver. Replacing a procedure hands back the
 * former one, which the caller keeps to pass messages on.
 */
#include "platform/ui/window_message.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

using namespace std::chrono_literals;

TEST(WindowMessageTest, SubclassingKeepsThePreviousProcedureToPassMessagesOn) {
    QWidget widget;
    const HWND window = HandleFromWidget(&widget);
    std::vector<std::string> calls;
    EXPECT_FALSE(SetWindowProc(window, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        calls.push_back("original " + std::to_string(message));
        return 1;
    }));
    // Declared ahead of the lambda, which captures it by reference: it is still empty when the
    // lambda is created and is filled by the assignment before a message arrives.
    WindowProc previous;
    previous = SetWindowProc(window, [&](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_COMMAND) {
            calls.push_back("subclass");
            return 2;
        }
        // Calls the former procedure directly. Sending the message to the window again would come
        // back here without end.
        return CallWindowProc(previous, hwnd, message, w, l);
    });
    ASSERT_TRUE(previous);
    EXPECT_EQ(SendMessage(window, WM_COMMAND, 5, 0), 2);
    EXPECT_EQ(SendMessage(window, WM_NOTIFY, 5, 0), 1);
    // 78 is WM_NOTIFY in decimal. The command is missing from the original's entries because the
    // subclass answered it without passing it on.
    EXPECT_EQ(calls, (std::vector<std::string>{"subclass", "original 78"}));

    // Giving the previous procedure back ends the subclassing.
    SetWindowProc(window, previous);
    EXPECT_EQ(SendMessage(window, WM_COMMAND, 5, 0), 1);
}

TEST(WindowMessageTest, WindowsWithoutProcedureAnswerZero) {
    QWidget widget;
    EXPECT_EQ(SendMessage(HandleFromWidget(&widget), WM_COMMAND, 1, 0), 0);
    EXPECT_EQ(SendMessage(nullptr, WM_COMMAND, 1, 0), 0);
    EXPECT_FALSE(PostMessage(nullptr, WM_COMMAND, 1, 0));
}

TEST(WindowMessageTest, PostedMessagesArriveLaterAndAreDroppedForDestroyedWindows) {
    auto widget = std::make_unique<QWidget>();
    auto other = std::make_unique<QWidget>();
    int delivered = 0;
    for (QWidget* target : {widget.get(), other.get()}) {
        // Adds up wParam, so the sum tells which messages arrived: 1 for the first widget, 10 for
        // the second, 11 for both.
        SetWindowProc(HandleFromWidget(target), [&](HWND, UINT message, WPARAM w, LPARAM) {
            if (message == WM_SIZE)
                delivered += static_cast<int>(w);
            return LRESULT{0};
        });
    }
    ASSERT_TRUE(PostMessage(HandleFromWidget(widget.get()), WM_SIZE, 1, 0));
    ASSERT_TRUE(PostMessage(HandleFromWidget(other.get()), WM_SIZE, 10, 0));
    EXPECT_EQ(delivered, 0);
    // Destroys the first widget while its message is still queued.
    widget.reset();
    ASSERT_TRUE(PumpMessagesUntil([&] { return delivered != 0; }, 5s));
    // Empties the queue, so that a message for the destroyed widget would also be counted if it
    // came after the other one.
    PumpPendingMessages();
    EXPECT_EQ(delivered, 10);
}

TEST(WindowTest, IdsClassNamesAndParents) {
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* child = new QWidget(middle);
    SetWindowId(child, 1042);
    SetWindowClassName(&top, u"IEFrame");
    EXPECT_EQ(GetWindowId(child), 1042);
    EXPECT_EQ(child->objectName(), QStringLiteral("1042"));
    // The search goes below direct children: `child` is a grandchild of `top`.
    EXPECT_EQ(FindChildById(&top, 1042), child);
    EXPECT_EQ(FindChildById(&top, 7), nullptr);
    EXPECT_EQ(GetWindowClassName(&top), u"IEFrame");
    EXPECT_EQ(GetParent(HandleFromWidget(child)), HandleFromWidget(middle));
    EXPECT_EQ(WidgetFromHandle(HandleFromWidget(child)), child);
    // The handle has to be taken while the widget lives. Afterwards it is only looked up, and a
    // stale handle answers null.
    const HWND gone = HandleFromWidget(child);
    delete child;
    EXPECT_EQ(WidgetFromHandle(gone), nullptr);
}

}  // namespace
}  // namespace lumexo
