// The typed-URL editor: the list as the registry holds it, the enabling rules, Return in the
// edit box, the write-back, the restart flag and which frame windows a restart closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <map>

#include "broker/client/broker_client.h"
#include "pagetools/typed_urls/dlg_edit_typed_urls.h"
#include "pagetools/typed_urls/typed_url_list.h"
#include "pagetools/typed_urls/typed_urls_edit.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kProductKey =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";

std::u16string Url(int n) {
    return u"http://site" + std::u16string(TypedUrlValueName(n)).substr(3) + u".example/";
}

void Seed(const std::vector<int>& numbers) {
    for (int n : numbers)
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(n),
                                        Url(n), std::nullopt));
}

// The values url1..url30 as they are stored now (absent ones left out).
std::map<int, std::u16string> Stored() {
    std::map<int, std::u16string> values;
    for (int n = 1; n <= 30; ++n) {
        if (!ReadRegistryData(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(n)).empty())
            values[n] = ReadRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(n));
    }
    return values;
}

QPushButton* Button(QWidget* dialog, int id) {
    return static_cast<QPushButton*>(automation::FindControlById(dialog, id));
}

void PressReturn(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
}

class TypedUrlsTest : public ::testing::Test {
  protected:
    test::TempProfile profile;
};

TEST_F(TypedUrlsTest, TheListIsReadUpToTheFirstGapAndWrittenBackWhole) {
    struct {
        const char* name;
        std::vector<int> stored;
        std::size_t listed;
        bool addEnabled;
        std::vector<int> afterOk;
    } const kCases[] = {
        // url4 lies after the gap: it is not listed, and writing back deletes it.
        {"values 1, 2 and 4", {1, 2, 4}, 2, true, {1, 2}},
        {"25 entries",
         [] {
             std::vector<int> v;
             for (int i = 1; i <= 25; ++i)
                 v.push_back(i);
             return v;
         }(),
         25, false,
         [] {
             std::vector<int> v;
             for (int i = 1; i <= 25; ++i)
                 v.push_back(i);
             return v;
         }()},
        // Nothing readable: OK deletes what lies in 1 to 20.
        {"empty list", {5, 20}, 0, true, {}},
    };
    for (const auto& c : kCases) {
        const LSTATUS cleared = RegDeleteTree(HKEY_CURRENT_USER, kTypedUrlsKey);
        EXPECT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND);
        Seed(c.stored);
        DlgEditTypedUrlsC dialog(nullptr);
        std::size_t listed = 0;
        bool addEnabled = false;
        automation::RunWhenModalShown([&](QWidget* modal) {
            listed = static_cast<std::size_t>(
                static_cast<QListWidget*>(automation::FindControlById(modal, 1067))->count());
            addEnabled = Button(modal, 1073)->isEnabled();
            EXPECT_TRUE(automation::ClickButtonByText(modal, u"OK"));
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted) << c.name;
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(addEnabled, c.addEnabled) << c.name;
        std::map<int, std::u16string> expected;
        for (int n : c.afterOk)
            expected[n] = Url(n);
        EXPECT_EQ(Stored(), expected) << c.name;
    }
}

TEST_F(TypedUrlsTest, ButtonsFollowTheSelectionAndEditsChangeOnlyTheSelectedEntry) {
    Seed({1, 2, 3});
    DlgEditTypedUrlsC dialog(nullptr);
    automation::RunWhenModalShown([&](QWidget* modal) {
        auto* list = static_cast<QListWidget*>(automation::FindControlById(modal, 1067));
        auto* edit = static_cast<QLineEdit*>(automation::FindControlById(modal, 1072));
        struct {
            const char* name;
            int row;  // -1: none selected
            bool edit, del, up, down;
        } const kRules[] = {
            {"nothing selected", -1, false, false, false, false},
            {"first", 0, true, true, false, true},
            {"middle", 1, true, true, true, true},
            {"last", 2, true, true, true, false},
        };
        for (const auto& r : kRules) {
            list->setCurrentRow(r.row);
            EXPECT_EQ(edit->isEnabled(), r.edit) << r.name;
            EXPECT_EQ(Button(modal, 1074)->isEnabled(), r.del) << r.name;
            EXPECT_EQ(Button(modal, 1070)->isEnabled(), r.up) << r.name;
            EXPECT_EQ(Button(modal, 1071)->isEnabled(), r.down) << r.name;
            EXPECT_TRUE(Button(modal, 1068)->isEnabled()) << r.name;
        }
        // Move the first entry down, then delete the last: the one before it is selected.
        list->setCurrentRow(0);
        EXPECT_TRUE(automation::ClickButton(Button(modal, 1071)));
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(FromQString(list->item(1)->text()), Url(1));
        list->setCurrentRow(2);
        EXPECT_TRUE(automation::ClickButton(Button(modal, 1074)));
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 1);
        // Add appends an empty entry and selects it; an empty edit text leaves it empty.
        EXPECT_TRUE(automation::ClickButton(Button(modal, 1073)));
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_TRUE(automation::ClickButton(Button(modal, 1068)));
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(Button(modal, 1068)->isEnabled());
        EXPECT_TRUE(automation::ClickButtonByText(modal, u"Cancel"));
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    // Cancel wrote nothing.
    EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(TypedUrlsTest, ReturnInTheEditBoxCommitsAndStaysAndASecondReturnWrites) {
    Seed({1, 2});
    DlgEditTypedUrlsC dialog(nullptr);
    bool openAfterFirstReturn = false;
    std::u16string entryAfterFirstReturn;
    automation::RunWhenModalShown([&](QWidget* modal) {
        auto* list = static_cast<QListWidget*>(automation::FindControlById(modal, 1067));
        auto* edit = static_cast<QLineEdit*>(automation::FindControlById(modal, 1072));
        list->setCurrentRow(1);
        edit->setFocus();
        edit->setText(QStringLiteral("http://typed.example/"));
        PressReturn(edit);
        PumpPendingMessages();
        openAfterFirstReturn = modal->isVisible();
        entryAfterFirstReturn = FromQString(list->item(1)->text());
        PressReturn(list);
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(openAfterFirstReturn);
    EXPECT_EQ(entryAfterFirstReturn, u"http://typed.example/");
    EXPECT_EQ(Stored(),
              (std::map<int, std::u16string>{{1, Url(1)}, {2, u"http://typed.example/"}}));
}

TEST_F(TypedUrlsTest, TheFlagOpensTheEditorOnceAndOnlyAsADword) {
    const std::u16string flagKey = std::u16string(kProductKey) + u"\\TypedURLs";
    struct {
        const char* name;
        bool asDword;
        DWORD value;
        bool opens;
    } const kCases[] = {
        {"Edit = 1", true, 1, true},
        {"Edit = 0", true, 0, false},
        {"Edit as text", false, 1, false},
        {"no flag", false, 0, false},
    };
    for (const auto& c : kCases) {
        const LSTATUS cleared = RegDeleteTree(HKEY_CURRENT_USER, flagKey);
        EXPECT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND);
        if (c.asDword) {
            ASSERT_TRUE(
                WriteRegistryDword(HKEY_CURRENT_USER, flagKey, u"Edit", c.value, std::nullopt));
        } else if (c.value) {
            ASSERT_TRUE(
                WriteRegistryString(HKEY_CURRENT_USER, flagKey, u"Edit", u"1", std::nullopt));
        }
        bool shown = false;
        automation::RunWhenModalShown([&](QWidget* modal) {
            shown = FromQString(modal->windowTitle()) == u"Edit Typed URLs";
            EXPECT_TRUE(automation::ClickButtonByText(modal, u"Cancel"));
        });
        EXPECT_EQ(CheckTypedUrlsEdit(nullptr, HKEY_CURRENT_USER, kProductKey), c.opens) << c.name;
        EXPECT_EQ(shown, c.opens) << c.name;
        automation::Reset();
        if (c.opens) {
            EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, flagKey, u"Edit"), 0u) << c.name;
            EXPECT_FALSE(CheckTypedUrlsEdit(nullptr, HKEY_CURRENT_USER, kProductKey))
                << c.name << ": a second check opens nothing";
        }
    }
}

TEST_F(TypedUrlsTest, DecliningTheRestartChangesNothing) {
    automation::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(RequestTypedUrlsEdit(nullptr, HKEY_CURRENT_USER, kProductKey));
    ASSERT_FALSE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(automation::ShownMessageBoxes().back().text,
              u"This will restart the Internet Explorer. Do you want to continue?");
    EXPECT_EQ(automation::ShownMessageBoxes().back().title, u"Edit Typed URL's");
    EXPECT_EQ(
        ReadRegistryDword(HKEY_CURRENT_USER, std::u16string(kProductKey) + u"\\TypedURLs", u"Edit"),
        0u);
}

TEST_F(TypedUrlsTest, FramesAreRecognisedByTheirFirstSevenCharacters) {
    struct {
        const char16_t* className;
        bool closed;
    } const kCases[] = {
        {u"IEFrame", true}, {u"IEFrameAndMore", true},  // only seven characters are compared
        {u"IEFram", false}, {u"ieframe", false},       {u"CabinetWClass", false},
    };
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const auto& c : kCases) {
        auto window = std::make_unique<QWidget>();
        SetWindowClassName(window.get(), c.className);
        window->show();
        windows.push_back(std::move(window));
    }
    CloseBrowserFrames();
    PumpPendingMessages();
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(!windows[i]->isVisible(), kCases[i].closed) << U8(kCases[i].className);
}

}  // namespace
}  // namespace lumexo
