// The combo box's drop-down state machine through the real widget.
#include <gtest/gtest.h>

#include <optional>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "platform/base/text.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/toolband/tool_band_fixture.h"
#include "toolband/engine/combo_box_base.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/combo_box_edit.h"

namespace lumexo {
namespace {

using test::EventLog;
using test::TestCommand;

class ComboBoxTest : public test::ToolBandFixture {
  protected:
    ComboBoxBaseC* AddCombo(ControlFlags flags,
                            std::initializer_list<const char16_t*> items,
                            int selection) {
        m_command = Command("Combo");
        for (const char16_t* item : items)
            m_command->InsertItem(item);
        m_command->SetSelection(selection);
        m_control = Add(std::make_unique<ComboBoxControlC>(m_command), {0, flags, 220, 0, u""});
        host().Pump();
        m_log.clear();
        return m_control->comboBox();
    }

    QAbstractItemView* List(ComboBoxBaseC* combo) { return combo->view(); }

    // Clicks the row of the open list.
    void ClickRow(ComboBoxBaseC* combo, int row) {
        QAbstractItemView* list = List(combo);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TestCommand* m_command = nullptr;
    ComboBoxControlC* m_control = nullptr;
};

TEST_F(ComboBoxTest, FixedListShowsTheSelectedItemNeverTheCommandsText) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"Links", u"Forms"}, 1);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Forms"));
    m_command->SetText(u"Something else");
    EXPECT_EQ(combo->currentText(), QStringLiteral("Forms"));
    m_command->SetSelection(0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Links"));
    m_command->SetSelection(-1);
    EXPECT_EQ(combo->currentText(), QString());
}

TEST_F(ComboBoxTest, DroppingDownLetsTheCommandRefillTheList) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"old"}, 0);
    m_command->onDropDown = [](TestCommand& command) {
        command.ClearItems();
        for (const char16_t* item : {u"direct", u"127.0.0.1:8080", u"127.0.0.1:3128"})
            command.InsertItem(item);
        command.SetSelection(2);
    };
    combo->showPopup();
    EXPECT_TRUE(combo->IsListOpen());
    EXPECT_TRUE(combo->IsDropped());
    EXPECT_EQ(m_log.front(), "Combo dropdown");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(combo->currentIndex(), 2);
    // Item height 13; the list as high as its items plus 4.
    EXPECT_EQ(List(combo)->visualRect(List(combo)->model()->index(0, 0)).height(),
              ComboBoxBaseC::kListItemHeight);
    EXPECT_EQ(combo->DroppedListHeight(), 3 * 13 + 4);
    EXPECT_EQ(combo->ExtentHeight(), 3 * 13 + 4 + combo->height());
    const int widest = combo->fontMetrics().horizontalAdvance(QStringLiteral("127.0.0.1:8080"));
    EXPECT_GT(combo->DroppedWidth(), widest);
    combo->hidePopup();
}

TEST_F(ComboBoxTest, LongListsStopAt256Pixels) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {}, -1);
    EXPECT_EQ(combo->ExtentHeight(), combo->height() + ComboBoxBaseC::kDropDownExtension)
        << "before the first drop-down the window reaches 259 pixels below";
    m_command->onDropDown = [](TestCommand& command) {
        for (int i = 0; i < 40; ++i)
            command.InsertItem(U16("proxy " + std::to_string(i)));
    };
    combo->showPopup();
    EXPECT_EQ(combo->DroppedListHeight(), 256);
    combo->hidePopup();
}

TEST_F(ComboBoxTest, ChoosingAnItemEntersItsTextHandsTheFocusBackAndDoesNotCloseUp) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"Links", u"Forms", u"Images"}, 0);
    combo->showPopup();
    ClickRow(combo, 2);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(m_log, (EventLog{"Combo dropdown", "Combo entered Images"}));
    EXPECT_EQ(m_command->GetItems().selection, 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Images"));
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(false));
}

TEST_F(ComboBoxTest, EscapeRestoresTheSelectionAndClosesUpOnce) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"Links", u"Forms", u"Images"}, 0);
    combo->showPopup();
    QAbstractItemView* list = List(combo);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 2) << "moving through the list selects";
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->currentIndex(), 0) << "restored";
    EXPECT_EQ(m_log, (EventLog{"Combo dropdown", "Combo closeup"}));
    EXPECT_EQ(m_command->GetItems().selection, 0);
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(false));
}

TEST_F(ComboBoxTest, EditableComboRestoresItsTextWhenTheListCloses) {
    ComboBoxBaseC* combo = AddCombo(0, {u"alpha", u"beta"}, -1);
    ASSERT_TRUE(combo->isEditable());
    ASSERT_NE(combo->editChild(), nullptr);
    m_command->SetText(u"typed");
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed"));
    combo->showPopup();
    QTest::keyClick(List(combo), Qt::Key_Down);
    QTest::keyClick(List(combo), Qt::Key_Escape);
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed"));
    EXPECT_EQ(m_log, (EventLog{"Combo dropdown", "Combo closeup"}));
}

TEST_F(ComboBoxTest, EnterAndDownKeys) {
    ComboBoxBaseC* fixed = AddCombo(kFixedList, {u"one", u"two"}, 1);
    fixed->setFocus();
    QTest::keyClick(fixed, Qt::Key_Return);
    EXPECT_EQ(m_log, (EventLog{"Combo entered two"})) << "Enter confirms the shown item";
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(false));
    QTest::keyClick(fixed, Qt::Key_Down);
    EXPECT_TRUE(fixed->IsListOpen()) << "Down opens the list";
    EXPECT_EQ(fixed->currentIndex(), 1) << "and does not move the selection";
    QTest::keyClick(List(fixed), Qt::Key_Return);
    EXPECT_FALSE(fixed->IsListOpen());
    EXPECT_EQ(m_log.back(), "Combo entered two");
}

TEST_F(ComboBoxTest, EditChildStoresTypingAndEntersTheText) {
    ComboBoxBaseC* combo = AddCombo(0, {u"http://a.test/"}, -1);
    QLineEdit* edit = combo->editChild();
    edit->setFocus();
    EXPECT_EQ(host().lastFocusChange(), std::optional<bool>(true))
        << "the edit child reports the focus";
    EXPECT_TRUE(m_control->HasFocus());
    QTest::keyClicks(edit, QStringLiteral("www"));
    EXPECT_EQ(m_command->GetText(), u"www");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_log, (EventLog{"Combo entered www"}));
    EXPECT_EQ(edit->text(), QStringLiteral("www"));
    EXPECT_EQ(combo->count(), 1) << "Enter inserts nothing into the list";
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(combo->IsListOpen());
    combo->hidePopup();
}

TEST_F(ComboBoxTest, ListIsRebuiltOnlyWhenItsItemsDiffer) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"a", u"b"}, 0);
    int resets = 0;
    QObject::connect(combo->model(), &QAbstractItemModel::rowsRemoved, [&] { ++resets; });
    m_command->SetSelection(1);
    EXPECT_EQ(resets, 0);
    m_command->InsertItem(u"c");
    m_command->SetSelection(2);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("c"));
}

TEST_F(ComboBoxTest, WindowSitsAtItsOffsetWithA16PixelSelectionField) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"x"}, 0);
    QRect placeholder;
    EXPECT_TRUE(band().GetRect(m_control->GetId(), &placeholder));
    EXPECT_EQ(combo->geometry(), QRect(placeholder.left() + 2, 0, 216, 22));
    m_command->SetEnabled(false);
    EXPECT_FALSE(combo->isEnabled());
}

TEST(ComboBoxItemText, MarkersAreDroppedAndDoubledAmpersandsDrawnOnce) {
    const struct {
        const char* label;
        const char16_t* stored;
        const char16_t* shown;
    } kCases[] = {
        {"plain text", u"Links", u"Links"},
        {"doubled ampersand", u"R&&D   [http://x/?a=1&&b=2]", u"R&D   [http://x/?a=1&b=2]"},
        {"mnemonic marker", u"&Proxies", u"Proxies"},
        {"marker before a doubled one", u"&&&x", u"&x"},
        {"four in a row", u"a&&&&b", u"a&&b"},
        {"trailing marker", u"Tom &", u"Tom "},
        {"trailing doubled", u"Tom &&", u"Tom &"},
        {"empty", u"", u""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ComboBoxBaseC::ShownItemText(QString::fromStdU16String(c.stored)),
                  QString::fromStdU16String(c.shown))
            << c.label;
    }
}

TEST_F(ComboBoxTest, ListItemsAreMeasuredByTheirShownText) {
    ComboBoxBaseC* combo = AddCombo(kFixedList, {u"Research && Development"}, 0);
    QAbstractItemView* list = List(combo);
    const QSize hint =
        list->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(0, 0));
    EXPECT_EQ(hint.width(),
              combo->fontMetrics().horizontalAdvance(QStringLiteral("Research & Development")) + 2);
}

}  // namespace
}  // namespace lumexo
