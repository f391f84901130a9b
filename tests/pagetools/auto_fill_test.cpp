// AutoFill values and their two editors, driven offscreen as a person would use them, over the
// registry of a fresh profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "pagetools/autofill/auto_fill_field_editor.h"
#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/autofill/dlg_edit_all_auto_fill.h"
#include "pagetools/autofill/dlg_edit_auto_fill.h"
#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kKey = u"Software\\Orvane\\Test Toolbar";

std::u16string Read(std::u16string_view name) {
    return ReadAutoFill(HKEY_CURRENT_USER, kKey, name);
}

void Store(std::u16string_view name, std::u16string_view text) {
    ASSERT_TRUE(WriteAutoFill(HKEY_CURRENT_USER, kKey, name, text));
}

std::vector<std::string> Rows(QTreeWidget& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list.topLevelItem(i);
        rows.push_back(U8(FromQString(row->text(0))) + "=" + U8(FromQString(row->text(1))) +
                       (row->isSelected() ? " *" : ""));
    }
    return rows;
}

QPushButton* Button(QWidget* dialog, int id) {
    return qobject_cast<QPushButton*>(automation::FindControlById(dialog, id));
}

class AutoFillTest : public ::testing::Test {
  protected:
    test::TempProfile profile;
};

TEST_F(AutoFillTest, StoreReadsTextValuesOnlyAndIgnoresLetterCase) {
    Store(u"Email", u"me@x.test");
    EXPECT_EQ(Read(u"email"), u"me@x.test");
    EXPECT_EQ(Read(u"EMAIL"), u"me@x.test");
    EXPECT_EQ(Read(u"missing"), u"");
    HKEY key = kNullHKey;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, AutoFillKey(kKey), KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const std::vector<std::uint8_t> expand = RegStringBytes(u"%HOME%");
    ASSERT_EQ(RegSetValueEx(key, u"expand", REG_EXPAND_SZ, expand.data(),
                            static_cast<DWORD>(expand.size())),
              ERROR_SUCCESS);
    const std::vector<std::uint8_t> number = RegDwordBytes(5);
    ASSERT_EQ(RegSetValueEx(key, u"number", REG_DWORD, number.data(), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Read(u"expand"), u"%HOME%") << "not expanded";
    EXPECT_EQ(Read(u"number"), u"");
    ASSERT_TRUE(DeleteAutoFill(HKEY_CURRENT_USER, kKey, u"EMAIL"));
    EXPECT_EQ(Read(u"Email"), u"");
}

TEST_F(AutoFillTest, ListingEndsAtAnEntryThatDoesNotFitTheBuffers) {
    Store(u"a", u"first");
    Store(u"b", std::u16string(2048, u'x'));  // 4098 bytes with its terminator
    Store(u"c", u"after");
    const std::vector<AutoFillEntry> entries = ListAutoFill(HKEY_CURRENT_USER, kKey);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"a");
    EXPECT_TRUE(ListAutoFill(HKEY_CURRENT_USER, u"Software\\Nothing").empty());
}

TEST_F(AutoFillTest, FieldEditorStoresTheTextOrRemovesTheEntryWhenEmptied) {
    const struct {
        const char* name;
        std::u16string_view typed;
        std::u16string_view stored;
    } kCases[] = {
        {"text stored", u"Ann", u"Ann"},
        {"lines stored with CR LF", u"one\ntwo", u"one\r\ntwo"},
        {"empty text removes the entry", u"", u""},
    };
    for (const auto& c : kCases) {
        Store(u"user", u"before");
        DlgEditAutoFillC editor(HKEY_CURRENT_USER, kKey, nullptr, u"user", u"before");
        automation::RunWhenModalShown([&](QWidget* dialog) {
            EXPECT_EQ(automation::GetControlText(
                          automation::FindControlById(dialog, DlgEditAutoFillC::kFormNameId)),
                      u"Form name: user");
            EXPECT_TRUE(automation::SetControlText(
                automation::FindControlById(dialog, DlgEditAutoFillC::kValueId), c.typed));
            EXPECT_TRUE(automation::ClickButtonByText(dialog, u"OK"));
        });
        EXPECT_EQ(editor.DoModal(), QDialog::Accepted) << c.name;
        EXPECT_EQ(Read(u"user"), c.stored) << c.name;
        EXPECT_EQ(ListAutoFill(HKEY_CURRENT_USER, kKey).size(), c.stored.empty() ? 0u : 1u)
            << c.name;
    }
}

TEST_F(AutoFillTest, AnEmptiedEntryThatCannotBeRemovedKeepsTheEditorOpen) {
    // A process of low integrity may not write below HKEY_CURRENT_USER\Software.
    ASSERT_EQ(setenv("LUMEXO_INTEGRITY", "low", 1), 0);
    DlgEditAutoFillC editor(HKEY_CURRENT_USER, kKey, nullptr, u"user");
    bool stayedOpen = false;
    automation::RunWhenModalShown([&](QWidget* dialog) {
        EXPECT_TRUE(automation::ClickButtonByText(dialog, u"OK"));
        stayedOpen = dialog->isVisible();
        EXPECT_TRUE(automation::ClickButtonByText(dialog, u"Cancel"));
    });
    EXPECT_EQ(editor.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(stayedOpen);
}

TEST_F(AutoFillTest, ListEditorEditsAndDeletesAsTheButtonsAllow) {
    Store(u"city", u"Rome");
    Store(u"email", u"me@x.test");
    Store(u"name", u"Ann");
    DlgEditAllAutoFillC list(HKEY_CURRENT_USER, kKey, nullptr);
    std::vector<std::vector<std::string>> seen;
    automation::RunWhenModalShown([&](QWidget* dialog) {
        auto& view = *qobject_cast<QTreeWidget*>(
            automation::FindControlById(dialog, DlgEditAllAutoFillC::kListId));
        EXPECT_EQ(view.headerItem()->text(0), QStringLiteral("Form Name"));
        EXPECT_EQ(view.headerItem()->text(1), QStringLiteral("Value"));
        EXPECT_FALSE(Button(dialog, DlgEditAllAutoFillC::kEditId)->isEnabled());
        EXPECT_FALSE(Button(dialog, DlgEditAllAutoFillC::kDeleteId)->isEnabled());
        seen.push_back(Rows(view));
        // Edit the second entry, emptying it: the row stays with an empty value.
        view.topLevelItem(1)->setSelected(true);
        EXPECT_TRUE(Button(dialog, DlgEditAllAutoFillC::kEditId)->isEnabled());
        automation::RunWhenModalShown([](QWidget* editor) {
            EXPECT_EQ(automation::GetControlText(
                          automation::FindControlById(editor, DlgEditAutoFillC::kValueId)),
                      u"me@x.test");
            EXPECT_TRUE(automation::SetControlText(
                automation::FindControlById(editor, DlgEditAutoFillC::kValueId), u""));
            EXPECT_TRUE(automation::ClickButtonByText(editor, u"OK"));
        });
        EXPECT_TRUE(automation::ClickButtonByText(dialog, u"&Edit..."));
        seen.push_back(Rows(view));
        // Two rows selected: Edit is off, Delete removes both.
        view.topLevelItem(0)->setSelected(true);
        view.topLevelItem(1)->setSelected(true);
        EXPECT_FALSE(Button(dialog, DlgEditAllAutoFillC::kEditId)->isEnabled());
        EXPECT_TRUE(automation::ClickButtonByText(dialog, u"&Delete"));
        seen.push_back(Rows(view));
        EXPECT_TRUE(automation::ClickButtonByText(dialog, u"Close"));
    });
    (void)list.DoModal();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"city=Rome", "email=me@x.test", "name=Ann"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"city=Rome", "email= *", "name=Ann"}));
    // The row now at the first deleted row's place takes the selection.
    EXPECT_EQ(seen[2], (std::vector<std::string>{"name=Ann *"}));
    EXPECT_EQ(Read(u"city"), u"");
    EXPECT_EQ(Read(u"name"), u"Ann");
}

TEST_F(AutoFillTest, TheFieldEditorOfThePageStartsWithTheStoredTextOrElseThePageValue) {
    std::unique_ptr<HtmlDocument> page = HtmlDocument::CreateLive(u"http://site.test/");
    ASSERT_TRUE(page->Load(u"<input name='user' id='u'><input name='city' id='c'>"));
    QWidget toolbar;
    toolbar.resize(600, 30);
    toolbar.show();
    AutoFillFieldEditorC editors(HKEY_CURRENT_USER, kKey);
    Store(u"city", u"Rome");
    editors.OpenFieldEditor(HandleFromWidget(&toolbar), u"user", u"typed on page",
                            *page->GetElementById(u"u"));
    DlgEditAutoFillC* editor = editors.dialog();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isModal());
    EXPECT_EQ(page->FocusedElement(), page->GetElementById(u"u"));
    EXPECT_EQ(editor->Text(), u"typed on page");
    const QPoint placed = editor->pos();
    EXPECT_EQ(placed, toolbar.mapToGlobal(QPoint(600 - 350, 155)));
    // OK stores what is shown, then only hides the editor.
    EXPECT_TRUE(automation::ClickButtonByText(editor, u"OK"));
    EXPECT_EQ(Read(u"user"), u"typed on page");
    EXPECT_FALSE(editor->isVisible());
    // The same editor again, where it was, now for a field with a stored text.
    editors.OpenFieldEditor(HandleFromWidget(&toolbar), u"city", u"", *page->GetElementById(u"c"));
    EXPECT_EQ(editors.dialog(), editor);
    EXPECT_EQ(editor->pos(), placed);
    EXPECT_EQ(editor->FieldName(), u"city");
    EXPECT_EQ(editor->Text(), u"Rome");
}

}  // namespace
}  // namespace lumexo
