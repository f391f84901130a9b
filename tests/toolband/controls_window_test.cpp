// The edit and read-only boxes through their real windows.
#include <gtest/gtest.h>

#include <optional>

#include <QLineEdit>
#include <QTest>

#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/toolband/tool_band_fixture.h"
#include "toolband/engine/edit_control.h"
#include "toolband/engine/read_only_control.h"

namespace lumexo {
namespace {

using test::ControlSetup;
using test::EventLog;
using test::TestCommand;

class EditBoxTest : public test::ToolBandFixture {
  protected:
    void SetUp() override {
        m_command = Command("Edit");
        m_edit = Add(std::make_unique<EditControlC>(m_command), {0, 0, 160, 0, u""});
        host().Pump();
        m_window = qobject_cast<QLineEdit*>(m_edit->GetWindow());
        ASSERT_NE(m_window, nullptr);
    }

    TestCommand* m_command = nullptr;
    EditControlC* m_edit = nullptr;
    QLineEdit* m_window = nullptr;
};

TEST_F(EditBoxTest, TypingStoresEveryChangeAndEnterHandsTheTextOn) {
    EXPECT_EQ(automation::FindControlById(&band(), m_edit->GetId()), m_window)
        << "the window carries the control's id";
    m_window->setFocus();
    QTest::keyClicks(m_window, QStringLiteral("abc"));
    EXPECT_EQ(m_command->GetText(), u"abc");
    EXPECT_TRUE(m_log.empty()) << "StoreText runs no hook and notifies nobody";
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(m_log, (EventLog{"Edit entered abc"}));
    EXPECT_EQ(m_window->text(), QStringLiteral("abc")) << "Enter adds nothing";
    QTest::keyClick(m_window, Qt::Key_Backspace);
    EXPECT_EQ(m_command->GetText(), u"ab");
}

TEST_F(EditBoxTest, CommandTextAndStateReachTheWindow) {
    m_command->SetText(u"from the command");
    EXPECT_EQ(m_window->text(), QStringLiteral("from the command"));
    m_command->SetEnabled(false);
    EXPECT_FALSE(m_window->isEnabled());
    m_command->SetEnabled(true);
    EXPECT_TRUE(m_window->isEnabled());
}

TEST_F(EditBoxTest, WindowCoversItsPlaceholderBelowItsOffset) {
    QRect placeholder;
    EXPECT_TRUE(band().GetRect(m_edit->GetId(), &placeholder));
    EXPECT_EQ(m_window->geometry(), QRect(placeholder.left() + 2, 0, 160 - 4, 22));
    m_edit->SetHeight(30);
    host().Pump();
    EXPECT_EQ(m_window->geometry(), QRect(placeholder.left() + 2, 4, 156, 30));
}

TEST_F(EditBoxTest, FocusArrivingIsReported) {
    m_window->setFocus();
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(true));
    EXPECT_TRUE(m_edit->HasFocus());
}

TEST_F(EditBoxTest, HiddenFlagHidesTheWindow) {
    m_edit->AddFlags(kHidden);
    EXPECT_FALSE(m_window->isVisible());
    m_edit->AddFlags(kClearFlags);
    EXPECT_TRUE(m_window->isVisible());
}

class ReadOnlyBoxTest : public test::ToolBandFixture {};

TEST_F(ReadOnlyBoxTest, ShowsTheCommandsTextAndCannotBeTyped) {
    TestCommand* command = Command("Cookie");
    command->SetText(u"a=1; b=2");
    auto* box = Add(std::make_unique<ReadOnlyControlC>(command), {0, kAutoSize, 100, 0, u""});
    host().Pump();
    auto* window = qobject_cast<QLineEdit*>(box->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isReadOnly());
    EXPECT_EQ(window->text(), QStringLiteral("a=1; b=2"));
    window->setFocus();
    QTest::keyClicks(window, QStringLiteral("xyz"));
    EXPECT_EQ(command->GetText(), u"a=1; b=2");
    command->SetText(u"");
    EXPECT_EQ(window->text(), QString());
    EXPECT_FALSE(box->SetFocus()) << "read-only boxes do not take the focus first";
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(true));
}

}  // namespace
}  // namespace lumexo
