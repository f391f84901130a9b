/*
 * Exercises the UI automation helpers on live Qt widgets: finding controls by number, reading and
 * setting their text, driving a modal dialog, clicking buttons and saving a picture of a window.
 * Each test builds its own widgets on the stack, with child controls parented to the dialog that
 * frees them. Where a dialog blocks its caller, the steps to perform are registered beforehand and
 * run from inside the dialog's loop.
 */
#include "platform/ui/automation.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo {
namespace {

TEST(AutomationTest, ControlsAreFoundByIdAndTheirTextReadAndSet) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Typed URLs"));
    auto* edit = new QLineEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    auto* fixed = new QComboBox(&dialog);
    auto* label = new QLabel(QStringLiteral("Label"), &dialog);
    SetWindowId(edit, 1001);
    SetWindowId(combo, 1002);
    SetWindowId(fixed, 1003);
    SetWindowId(label, 1004);
    // An editable combo box takes free text such as "typed", while the fixed one accepts only text
    // that matches one of its items.
    combo->setEditable(true);
    fixed->addItems({QStringLiteral("a"), QStringLiteral("b")});

    struct {
        int id;
        std::u16string text;
        bool settable;
    } kCases[] = {
        {1001, u"http://example.test/", true}, {1002, u"typed", true},     {1003, u"b", true},
        {1003, u"not an item", false},         {1004, u"New label", true},
    };
    // The cases share the same controls and run in order, so 1003 has already accepted "b" when
    // "not an item" is refused.
    for (const auto& c : kCases) {
        QWidget* control = automation::FindControlById(&dialog, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(automation::SetControlText(control, c.text), c.settable) << c.id;
        if (c.settable) {
            EXPECT_EQ(automation::GetControlText(control), c.text) << c.id;
        }
    }
    EXPECT_EQ(automation::GetControlText(&dialog), u"Typed URLs");
}

TEST(AutomationTest, ModalDialogIsDrivenFromInsideItsLoop) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Edit Cookie"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool found = false;
    // This must come before RunModalDialog, which does not return until the dialog closes. The
    // callback's click reaches QDialog::accept, which ends the loop with Accepted.
    automation::RunWhenModalShown([&](QWidget*) {
        QWidget* window = automation::FindWindowByCaption(u"Edit Cookie");
        found = window == &dialog;
        // The button's label is "&OK", so the match has to disregard the ampersand that marks its
        // shortcut key.
        EXPECT_TRUE(automation::ClickButtonByText(window, u"OK"));
    });
    EXPECT_EQ(RunModalDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(found);
    // Accepting hides the dialog but does not destroy it, so only the search that includes hidden
    // windows still returns it.
    EXPECT_EQ(automation::FindWindowByCaption(u"Edit Cookie"), nullptr) << "hidden now";
    EXPECT_EQ(automation::FindAnyWindowByCaption(u"Edit Cookie"), &dialog);
}

TEST(AutomationTest, DisabledButtonsAreNotClicked) {
    QPushButton button(QStringLiteral("Go"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.setEnabled(false);
    EXPECT_FALSE(automation::ClickButton(&button));
    button.setEnabled(true);
    EXPECT_TRUE(automation::ClickButton(&button));
    EXPECT_FALSE(automation::ClickButton(nullptr));
    // Of the three calls, only the one on the enabled button reaches the handler.
    EXPECT_EQ(clicks, 1);
}

TEST(AutomationTest, ScreenshotIsAPngOfTheWindow) {
    QWidget window;
    window.resize(40, 30);
    window.setStyleSheet(QStringLiteral("background: rgb(10, 200, 30)"));
    window.setAutoFillBackground(true);
    const std::string path =
        (std::filesystem::temp_directory_path() / "lumexo-ui-screenshot-test.png").string();
    ASSERT_TRUE(automation::SaveScreenshot(&window, path));
    QImage image(QString::fromStdString(path));
    // The pixels are already in memory, so the file is removed before the assertion that could
    // leave the test early.
    std::filesystem::remove(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    // PNG is lossless, so the centre pixel can be compared exactly.
    EXPECT_EQ(image.pixelColor(20, 15), QColor(10, 200, 30));
    EXPECT_FALSE(automation::SaveScreenshot(nullptr, path));
}

}  // namespace
}  // namespace lumexo
