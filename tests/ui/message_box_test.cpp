/*
 * Checks MessageBox in two ways: with answers queued in advance, where the calls are recorded for
 * inspection, and with the real box, which a callback inspects and answers while it is open. Since
 * MessageBox blocks until it has an answer, the queue or the callback must be set up before the
 * call.
 */
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>

#include "platform/ui/automation.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

TEST(MessageBoxTest, PreparedAnswersAreTakenInOrderAndRecorded) {
    QWidget owner;
    // Both answers are queued before the first call. Each call takes the oldest one left, so IDYES
    // goes to the first box and IDCANCEL to the second.
    automation::QueueMessageBoxAnswer(IDYES);
    automation::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(
        MessageBox(HandleFromWidget(&owner), u"Delete it?", u"Lumexo", MB_YESNO | MB_ICONQUESTION),
        IDYES);
    EXPECT_EQ(MessageBox(nullptr, u"Go on?", u"Lumexo", MB_OKCANCEL), IDCANCEL);

    const auto& shown = automation::ShownMessageBoxes();
    // The record must hold only this test's two boxes, since the entries are then read by
    // position.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, HandleFromWidget(&owner));
    EXPECT_EQ(shown[0].text, u"Delete it?");
    EXPECT_EQ(shown[0].title, u"Lumexo");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].answer, IDCANCEL);
}

// The real box: what it shows, and each button's answer.
TEST(MessageBoxTest, RealBoxShowsItsTextTitleIconAndButtons) {
    struct {
        const char* name;
        UINT type;
        int click;
        int expected;
        QMessageBox::Icon icon;
        int buttonCount;
    } kCases[] = {
        {"ok", MB_OK | MB_ICONINFORMATION, IDOK, IDOK, QMessageBox::Information, 1},
        {"ok-cancel ok", MB_OKCANCEL | MB_ICONWARNING, IDOK, IDOK, QMessageBox::Warning, 2},
        {"ok-cancel cancel", MB_OKCANCEL, IDCANCEL, IDCANCEL, QMessageBox::NoIcon, 2},
        {"yes-no yes", MB_YESNO | MB_ICONQUESTION, IDYES, IDYES, QMessageBox::Question, 2},
        {"yes-no no", MB_YESNO | MB_ICONERROR, IDNO, IDNO, QMessageBox::Critical, 2},
    };
    for (const auto& c : kCases) {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("Owner"));
        QString seenText;
        QString seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        int seenButtons = 0;
        QWidget* seenParent = nullptr;
        // The box can only be examined while it is open, so the callback copies what it shows into
        // locals that outlive it. Those are compared after MessageBox has returned.
        automation::RunWhenModalShown([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A failed ASSERT here leaves only the callback, not the test around it.
            ASSERT_NE(box, nullptr);
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            seenButtons = static_cast<int>(box->buttons().size());
            seenParent = box->parentWidget();
            // Answering comes last, because it ends the box whose details were just read.
            EXPECT_TRUE(automation::AnswerOpenMessageBox(c.click)) << c.name;
        });
        const int answer =
            MessageBox(HandleFromWidget(&owner), u"Text of the box", u"Title", c.type);
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(seenText, QStringLiteral("Text of the box")) << c.name;
        EXPECT_EQ(seenTitle, QStringLiteral("Title")) << c.name;
        EXPECT_EQ(seenIcon, c.icon) << c.name;
        EXPECT_EQ(seenButtons, c.buttonCount) << c.name;
        // The owner handle passed to MessageBox has to arrive as the Qt parent of the box.
        EXPECT_EQ(seenParent, &owner) << c.name;
    }
}

TEST(MessageBoxTest, ClosingTheBoxAnswersItsEscapeButton) {
    struct {
        const char* name;
        UINT type;
        int expected;
    } kCases[] = {
        {"ok", MB_OK, IDOK},
        {"ok-cancel", MB_OKCANCEL, IDCANCEL},
    };
    for (const auto& c : kCases) {
        // Closing the window presses no button, so the answer comes from the escape button: Cancel
        // where there is one, otherwise the single OK.
        automation::RunWhenModalShown([](QWidget* window) { window->close(); });
        EXPECT_EQ(MessageBox(nullptr, u"x", u"y", c.type), c.expected) << c.name;
    }
}

TEST(MessageBoxTest, OpenBoxIsFoundByItsCaption) {
    bool found = false;
    automation::RunWhenModalShown([&](QWidget* window) {
        // The caption search must return the very window handed to the callback, not just some
        // window with that title.
        found = automation::FindWindowByCaption(u"Proxy Servers") == window;
        EXPECT_TRUE(automation::ClickButtonByText(window, u"OK"));
    });
    EXPECT_EQ(MessageBox(nullptr, u"Nothing to test.", u"Proxy Servers", MB_OK), IDOK);
    EXPECT_TRUE(found);
    // MessageBox has returned by now, so there is nothing left to answer and the helper reports
    // false.
    EXPECT_FALSE(automation::AnswerOpenMessageBox(IDOK)) << "no box is open any more";
}

}  // namespace
}  // namespace lumexo
