#include "toolband/layout/dlg_band_layout.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstdlib>
#include <filesystem>

#include "platform/base/text.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/layout_test_util.h"
#include "toolband/layout/layout_loader.h"
#include "toolband/layout/layout_storage.h"
#include "toolband/layout/toolbar_layout_cmd.h"

namespace lumexo {
namespace {

// What the dialog showed, and what the test did in it.
struct DialogVisit {
    std::vector<std::u16string> texts;
    std::vector<bool> checked;
    std::u16string caption;
    bool ran = false;
};

QListWidget* CheckList(QWidget* dialog) {
    return qobject_cast<QListWidget*>(
        automation::FindControlById(dialog, DlgBandLayoutC::kCheckListId));
}

// Prepares the next modal dialog: records its list, unchecks the items with these texts, saves
// a screenshot when asked and presses the button with `buttonId`.
void DriveNextDialog(DialogVisit& visit,
                     std::vector<std::u16string> uncheck,
                     int buttonId,
                     std::string screenshot = {}) {
    automation::RunWhenModalShown([&visit, uncheck, buttonId, screenshot](QWidget* dialog) {
        visit.ran = true;
        visit.caption = FromQString(dialog->windowTitle());
        QListWidget* list = CheckList(dialog);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            visit.texts.push_back(FromQString(item->text()));
            visit.checked.push_back(item->checkState() == Qt::Checked);
            if (std::find(uncheck.begin(), uncheck.end(), visit.texts.back()) != uncheck.end())
                item->setCheckState(Qt::Unchecked);
        }
        if (!screenshot.empty()) {
            EXPECT_TRUE(automation::SaveScreenshot(dialog, screenshot));
        }
        EXPECT_TRUE(automation::ClickButton(automation::FindControlById(dialog, buttonId)));
    });
}

class CustomizeDialogTest : public test::LayoutFixture {
  protected:
    void SetUp() override {
        RegisterCommands();
        ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
        m_host.Pump();
    }

    // Chooses "Customize..." in the leading menu, the way the toolbar routes the click.
    void ChooseCustomize() {
        for (ControlC* item : Items(TopLevel().at(0))) {
            if (item->ownCaption() == u"Customize...") {
                m_host.toolBand().OnCommand(item->GetId());
                m_host.Pump();
                return;
            }
        }
        ADD_FAILURE() << "no Customize... item";
    }

    ControlC* CacheButton() { return TopLevel().at(10); }

    std::string ShotPath(const char* name) {
        const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
        return ((dir && *dir) ? std::filesystem::path(dir)
                              : std::filesystem::path(m_profile.path())) /
               name;
    }
};

TEST_F(CustomizeDialogTest, CommandIsRegisteredWithItsTexts) {
    CommandI* command = m_context.FindCommand(kToolbarLayoutCommandName);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetText(), u"Layout...");
    EXPECT_EQ(command->GetToolTip(), u"Layout");
    EXPECT_TRUE(command->IsEnabled());
}

TEST_F(CustomizeDialogTest, OkStoresTheChoiceAndHidesTheButtonAtOnce) {
    // The top-level positions of the four separators and of Cache.
    auto IsHidden = [](size_t i) { return i == 3 || i == 5 || i == 7 || i == 10 || i == 12; };
    DialogVisit visit;
    DriveNextDialog(visit, {u" Cache", u" (separator)"}, DlgBandLayoutC::kOkId,
                    ShotPath("layout-customize-dialog.png"));
    ChooseCustomize();
    ASSERT_TRUE(visit.ran);
    EXPECT_EQ(visit.caption, u"Customize");
    const std::vector<std::u16string> kListed = {
        u" Page Details",  u" Change Detail", u" (separator)",
        u" Select Proxy",  u" (separator)",   u" Change Security Level",
        u" (separator)",   u" Typed URLs",    u" Visited URLs",
        u" Cache",         u" AutoFill",      u" (separator)",
        u" Cookie Window", u" Edit Cookie",
    };
    EXPECT_EQ(visit.texts, kListed);  // the logo menu is never listed
    EXPECT_EQ(visit.checked, std::vector<bool>(kListed.size(), true));

    // Stored: "1" for the unchecked ones (the separators and Cache), "0" for the others.
    auto stored = LoadLayoutFromRegistry(HKEY_CURRENT_USER, test::kProductKey, test::kLayoutValue);
    ASSERT_NE(stored, nullptr);
    std::vector<XmlNode> elements =
        FindNodes(FindNode(*stored, kToolbandRootXPath), kElementChildrenXPath);
    ASSERT_EQ(elements.size(), 15u);
    EXPECT_EQ(ReadAttribute(elements[0], u"disabled"), u"");
    for (size_t i = 1; i < elements.size(); ++i) {
        EXPECT_EQ(ReadAttribute(elements[i], u"disabled"), IsHidden(i) ? u"1" : u"0")
            << "element " << i;
    }
    std::vector<ControlC*> controls = TopLevel();
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(HasButton(controls[i]), !IsHidden(i)) << "control " << i;

    // The next toolbar of this user keeps the choice, and the dialog shows it.
    m_host.toolBand().GetControls()->RemoveAll();
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();
    EXPECT_FALSE(HasButton(CacheButton()));
    DialogVisit again;
    DriveNextDialog(again, {}, DlgBandLayoutC::kCancelId);
    ChooseCustomize();
    ASSERT_EQ(again.checked.size(), kListed.size());
    EXPECT_FALSE(again.checked[2]);
    EXPECT_FALSE(again.checked[9]);
    EXPECT_TRUE(again.checked[8]);
}

TEST_F(CustomizeDialogTest, ShowingAgainPutsTheButtonBackInPlace) {
    DialogVisit hide;
    DriveNextDialog(hide, {u" Cache"}, DlgBandLayoutC::kOkId);
    ChooseCustomize();
    ASSERT_FALSE(HasButton(CacheButton()));

    automation::RunWhenModalShown([](QWidget* dialog) {
        QListWidget* list = CheckList(dialog);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
        EXPECT_TRUE(
            automation::ClickButton(automation::FindControlById(dialog, DlgBandLayoutC::kOkId)));
    });
    ChooseCustomize();
    ASSERT_TRUE(HasButton(CacheButton()));
    QRect visited, cache;
    ASSERT_TRUE(m_host.toolBand().GetRect(TopLevel().at(9)->GetId(), &visited));
    ASSERT_TRUE(m_host.toolBand().GetRect(CacheButton()->GetId(), &cache));
    EXPECT_EQ(cache.left(), visited.right() + 1);
}

TEST_F(CustomizeDialogTest, CancelChangesNothing) {
    const std::string before = test::StoredLayoutBytes();
    ASSERT_FALSE(before.empty());
    DialogVisit visit;
    DriveNextDialog(visit, {u" Cache", u" Edit Cookie"}, DlgBandLayoutC::kCancelId);
    ChooseCustomize();
    ASSERT_TRUE(visit.ran);
    EXPECT_EQ(test::StoredLayoutBytes(), before);
    EXPECT_TRUE(HasButton(CacheButton()));
    EXPECT_TRUE(HasButton(TopLevel().at(14)));
}

TEST_F(CustomizeDialogTest, ElementsOfNoControlKindAreNotListedAndKeepTheirFlag) {
    m_host.toolBand().GetControls()->RemoveAll();
    UseLayoutText(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<toolband xmlns=\"urn:schemas-orvane-com:toolband\">"
        "<menu image=\"209\"><button command=\"ToolBand.ToolbarLayout\" caption=\"Customize...\"/>"
        "</menu><gadget caption=\"Gadget\" disabled=\"5\"/>"
        "<button command=\"Lumexo.EditCache\" caption=\"Cache\" image=\"212\"/></toolband>\n");
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    DialogVisit visit;
    DriveNextDialog(visit, {}, DlgBandLayoutC::kOkId);
    ChooseCustomize();
    EXPECT_EQ(visit.texts, std::vector<std::u16string>{u" Cache"});
    const std::string stored = test::StoredLayoutBytes();
    EXPECT_NE(stored.find("<gadget caption=\"Gadget\" disabled=\"5\"/>"), std::string::npos)
        << stored;
    EXPECT_NE(stored.find("image=\"212\" disabled=\"0\"/>"), std::string::npos) << stored;
}

TEST_F(CustomizeDialogTest, WithoutAStoredLayoutTheListIsEmptyAndOkStoresNothing) {
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, test::kProductKey), ERROR_SUCCESS);
    DlgBandLayoutC dialog(m_context, HandleFromWidget(&m_host.frame()));
    DialogVisit visit;
    DriveNextDialog(visit, {}, DlgBandLayoutC::kOkId);
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(visit.ran);
    EXPECT_TRUE(visit.texts.empty());
    EXPECT_FALSE(dialog.layoutSaved());
    EXPECT_TRUE(test::StoredLayoutBytes().empty());
}

TEST_F(CustomizeDialogTest, DialogHasTheTemplateLayout) {
    DlgBandLayoutC dialog(m_context, HandleFromWidget(&m_host.frame()));
    QWidget* list = automation::FindControlById(&dialog, DlgBandLayoutC::kCheckListId);
    QWidget* ok = automation::FindControlById(&dialog, DlgBandLayoutC::kOkId);
    QWidget* cancel = automation::FindControlById(&dialog, DlgBandLayoutC::kCancelId);
    ASSERT_TRUE(list && ok && cancel);
    EXPECT_EQ(automation::GetControlText(ok), u"OK");
    EXPECT_EQ(automation::GetControlText(cancel), u"Cancel");
    // Proportions of the template (231 x 142 units; list 157 x 128; buttons 50 x 14 at the
    // right, OK above Cancel), whatever the font.
    EXPECT_LT(list->geometry().right(), ok->geometry().left());
    EXPECT_EQ(ok->geometry().left(), cancel->geometry().left());
    EXPECT_LT(ok->geometry().bottom(), cancel->geometry().top());
    EXPECT_EQ(ok->size(), cancel->size());
    EXPECT_LE(cancel->geometry().bottom(), dialog.height());
    EXPECT_NEAR(double(list->width()) / dialog.width(), 157.0 / 231, 0.02);
    EXPECT_NEAR(double(list->height()) / dialog.height(), 128.0 / 142, 0.02);
}

}  // namespace
}  // namespace lumexo
