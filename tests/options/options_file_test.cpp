// The options file: its exact bytes, reading it back, and the Save Options and Load Options
// flows through the real dialogs and message boxes, answered by the automation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "options/folder_dialog.h"
#include "options/options.h"
#include "options/options_file.h"
#include "options/options_file_dlg.h"
#include "options/shell_list.h"
#include "platform/ui/automation.h"
#include "platform/ui/window.h"
#include "tests/options/options_test_util.h"

namespace lumexo::test {
namespace {

// Runs OptionsC and the folder chooser against a scratch folder and compares saved files byte for
// byte with the frame spelled out in these constants. A dialog flow does not return until its
// dialogs are answered, so a test first queues its answers, in the order in which the windows will
// appear, and then makes the call. The queued handlers record titles and button captions in the
// fixture. The checks read those records, the message boxes shown and the files on disk after the
// call returns.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
// The namespace is part of the format: an options element under another namespace is refused on
// loading, so a change here must match the loader.
const std::string kOpening = "<options xmlns=\"http://www.orvane.com/lumexo/options\">\n";
const std::string kClosing = "</options>\n";

class OptionsFileTest : public ProfileTest {
  protected:
    std::u16string PathOf(std::string_view name) const {
        return Utf8ToUtf16((Folder() / std::string(name)).string());
    }

    // Types `name` into the next file dialog and confirms it.
    void ConfirmNextDialogWith(std::u16string name) {
        // The handler runs later, inside the call under test, so it holds its own copy of `name`;
        // the reference to the fixture stays good because the fixture outlives the flow.
        automation::RunWhenModalShown([this, name](QWidget* dialog) {
            titles.push_back(automation::GetControlText(dialog));
            // Id 1 is the confirming button and id 2 the cancelling one. The caption is read
            // before the click, which may close the dialog.
            okTexts.push_back(automation::GetControlText(automation::FindControlById(dialog, 1)));
            EXPECT_TRUE(automation::SetControlText(
                automation::FindControlById(dialog, kFileNameEditId), name));
            EXPECT_TRUE(automation::ClickButton(automation::FindControlById(dialog, 1)));
        });
    }
    // Records the title as well, so `titles` counts cancelled dialogs along with confirmed ones.
    void CancelNextDialog() {
        automation::RunWhenModalShown([this](QWidget* dialog) {
            titles.push_back(automation::GetControlText(dialog));
            EXPECT_TRUE(automation::ClickButton(automation::FindControlById(dialog, 2)));
        });
    }
    std::vector<std::u16string> MessageTexts() const {
        std::vector<std::u16string> texts;
        for (const auto& box : automation::ShownMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // No page.htm is written to the folder: saving and loading files work on the options in memory
    // and need no page.
    OptionsC options{std::u16string(kTestSubKey), FolderU16(), u"page.htm"};
    // One entry for each dialog answered through the two helpers above, in the order shown; the
    // size tells whether a flow came back with a second dialog.
    std::vector<std::u16string> titles;
    std::vector<std::u16string> okTexts;
};

// Both options are InFile::kNo, so neither leaves an element behind, and the result is a valid
// file with an empty options element.
TEST_F(OptionsFileTest, TheProxiesPageSavesOnlyTheDocumentFrame) {
    options.AddOption(u"ProxyTestPage", InFile::kNo, OptionType::kString,
                      OptionValueC(std::u16string(u"http://127.0.0.1/")), LoadNow::kNo);
    options.AddOption(u"ProxyTimeOut", InFile::kNo, OptionType::kInt, OptionValueC(30),
                      LoadNow::kNo);
    ASSERT_TRUE(options.SaveFile(PathOf("frame.xml")));
    EXPECT_EQ(ReadFileBytes(Folder() / "frame.xml"), kDeclaration + kOpening + kClosing);
}

TEST_F(OptionsFileTest, OptionsInTheFileAreWrittenInNameOrderAndReadBack) {
    // Added out of name order, so that a file written in order of insertion would fail: Timeout
    // comes first here and last in the file.
    options.AddOption(u"Timeout", InFile::kYes, OptionType::kInt, OptionValueC(30), LoadNow::kNo);
    options.AddOption(u"Name", InFile::kYes, OptionType::kString,
                      OptionValueC(std::u16string(u"a<b \u00e9")), LoadNow::kNo);
    options.AddOption(u"Enabled", InFile::kYes, OptionType::kBool, OptionValueC(true),
                      LoadNow::kNo);
    options.AddOption(u"Ratio", InFile::kYes, OptionType::kDouble, OptionValueC(0.5), LoadNow::kNo);
    // One double list becomes two elements, HostsOn for the first list and HostsOff for the
    // second, both at the place where Hosts sorts.
    options.AddOption(u"Hosts", InFile::kYes, OptionType::kStringListDouble,
                      OptionValueC(StringList{u"x"}, StringList{u"y"}), LoadNow::kNo);
    options.AddOption(u"Skipped", InFile::kNo, OptionType::kInt, OptionValueC(1), LoadNow::kNo);
    ASSERT_TRUE(options.SaveFile(PathOf("all.xml")));
    // The accented letter U+00E9 must come out as the single byte E9, where UTF-8 would give two
    // bytes. The double 0.5 is written with six decimals.
    EXPECT_EQ(ReadFileBytes(Folder() / "all.xml"), kDeclaration + kOpening +
                                                       "<Enabled>true</Enabled>\n"
                                                       "<HostsOn>x</HostsOn>\n"
                                                       "<HostsOff>y</HostsOff>\n"
                                                       "<Name>a&lt;b \xe9</Name>\n"
                                                       "<Ratio>0.500000</Ratio>\n"
                                                       "<Timeout>30</Timeout>\n" +
                                                       kClosing)
        << "ISO-8859-1 bytes, the less-than sign escaped";

    OptionsC other{std::u16string(kTestSubKey), FolderU16(), u"page.htm"};
    // These options are InFile::kNo and still take their values from the file: the flag governs
    // what is saved, not what is loaded. The starting values differ from those in the file, so a
    // load that did nothing would fail the checks.
    other.AddOption(u"Timeout", InFile::kNo, OptionType::kInt, OptionValueC(0), LoadNow::kNo);
    other.AddOption(u"Name", InFile::kNo, OptionType::kString, OptionValueC(std::u16string()),
                    LoadNow::kNo);
    other.AddOption(u"Enabled", InFile::kNo, OptionType::kBool, OptionValueC(false), LoadNow::kNo);
    other.AddOption(u"Ratio", InFile::kNo, OptionType::kDouble, OptionValueC(0.0), LoadNow::kNo);
    other.AddOption(u"Hosts", InFile::kNo, OptionType::kStringListDouble,
                    OptionValueC(StringList{}, StringList{}), LoadNow::kNo);
    // The file has no Skipped element, so 7 has to survive; a 1 here would mean that the other
    // object had written its InFile::kNo option.
    other.AddOption(u"Skipped", InFile::kNo, OptionType::kInt, OptionValueC(7), LoadNow::kNo);
    ASSERT_TRUE(other.LoadFile(PathOf("all.xml")));
    EXPECT_EQ(other.GetInt(u"Timeout"), 30);
    EXPECT_EQ(other.GetString(u"Name"), u"a<b \u00e9");
    EXPECT_TRUE(other.GetBool(u"Enabled"));
    EXPECT_EQ(other.GetDouble(u"Ratio"), 0.5);
    EXPECT_EQ(other.GetList(u"Hosts"), StringList{u"x"});
    EXPECT_EQ(other.GetOffList(u"Hosts"), StringList{u"y"});
    EXPECT_EQ(other.GetInt(u"Skipped"), 7);
    EXPECT_FALSE(ReadStored(u"Timeout")) << "loading reaches memory only";
}

TEST_F(OptionsFileTest, AListItemNeedingEscapeMakesTheSaveFail) {
    // List items are not escaped as a plain string is: the same a<b that was saved as a&lt;b for
    // Name above makes the whole save fail here.
    options.AddOption(u"Items", InFile::kYes, OptionType::kStringListSingle,
                      OptionValueC(StringList{u"a<b"}), LoadNow::kNo);
    EXPECT_FALSE(options.SaveFile(PathOf("bad.xml")));
    // A failed save leaves no partial file under the target name.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "bad.xml"));
}

TEST_F(OptionsFileTest, OnlyAnOptionsElementInTheNamespaceIsAnOptionsFile) {
    options.AddOption(u"Timeout", InFile::kYes, OptionType::kInt, OptionValueC(5), LoadNow::kNo);
    options.AddOption(u"Items", InFile::kYes, OptionType::kStringListSingle,
                      OptionValueC(StringList{u"a"}), LoadNow::kNo);
    // The nested case shows that the options element need not be the root, and the last case that
    // a file without a single option still counts as valid.
    const struct {
        const char* name;
        std::string content;
        bool loads;
    } kCases[] = {
        {"other namespace", "<options xmlns=\"urn:other\"><Timeout>9</Timeout></options>", false},
        {"other root", "<settings xmlns=\"http://www.orvane.com/lumexo/options\"/>", false},
        {"not XML", "<options", false},
        {"nested", "<root><options xmlns=\"http://www.orvane.com/lumexo/options\"/></root>", true},
        {"empty", kDeclaration + kOpening + kClosing, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same file, so only the content differs between the cases.
        WriteFileBytes(Folder() / "in.xml", c.content);
        EXPECT_EQ(options.LoadFile(PathOf("in.xml")), c.loads);
    }
    EXPECT_FALSE(options.LoadFile(PathOf("missing.xml")));
    // The refused file held a Timeout of 9, so the 5 also shows that a refused file changes no
    // scalar.
    EXPECT_EQ(options.GetInt(u"Timeout"), 5) << "a missing element keeps a scalar";
    EXPECT_EQ(options.GetList(u"Items"), StringList{}) << "and empties a list";
}

TEST_F(OptionsFileTest, SaveAppendsTheExtensionUnlessTheNameEndsInLowerCaseXml) {
    // The comparison is case-sensitive, so opts.XML gains a second extension. A bare .xml has no
    // name before the extension and gains one too, while a.xml is kept as typed.
    const struct {
        const char16_t* typed;
        const char* written;
    } kCases[] = {
        {u"opts", "opts.xml"},
        {u"opts.XML", "opts.XML.xml"},
        {u".xml", ".xml.xml"},
        {u"a.xml", "a.xml"},
    };
    for (const auto& c : kCases) {
        // The answer is queued before the call, since the call returns only once the dialog has
        // been dealt with.
        ConfirmNextDialogWith(c.typed);
        options.SaveFileDialog(nullptr, nullptr, FolderU16(), std::nullopt);
        EXPECT_EQ(ReadFileBytes(Folder() / c.written), kDeclaration + kOpening + kClosing)
            << c.written;
    }
    // The four names lead to four different files, so the replace question never comes up.
    EXPECT_TRUE(MessageTexts().empty());
    // Stops the test here when no dialog was shown, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), u"Save Options");
    EXPECT_EQ(okTexts.front(), u"&Save");
}

TEST_F(OptionsFileTest, NoToTheReplaceQuestionShowsTheDialogAgain) {
    WriteFileBytes(Folder() / "opts.xml", "old");
    // The typed name lacks the extension, yet the question is about opts.xml: the extension is
    // added before the check for an existing file.
    ConfirmNextDialogWith(u"opts");
    automation::QueueMessageBoxAnswer(IDNO);
    // After No the flow loops back to the dialog, so a second answer must be waiting to end it.
    CancelNextDialog();
    options.SaveFileDialog(nullptr, nullptr, FolderU16(), u"Options.xml");
    EXPECT_EQ(ReadFileBytes(Folder() / "opts.xml"), "old");
    EXPECT_EQ(titles.size(), 2u) << "the dialog came back after No";

    ConfirmNextDialogWith(u"opts");
    automation::QueueMessageBoxAnswer(IDYES);
    options.SaveFileDialog(nullptr, nullptr, FolderU16(), std::nullopt);
    EXPECT_EQ(ReadFileBytes(Folder() / "opts.xml"), kDeclaration + kOpening + kClosing);

    // Two questions over both calls, one for each confirmed name; the cancelled dialog asks
    // nothing.
    const auto& boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Do you want to replace the existing file?");
    EXPECT_EQ(boxes[0].title, u"Save Options");
    // The type also carries icon and default-button bits; the mask leaves just the set of buttons.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNO);
}

TEST_F(OptionsFileTest, AFailedSaveIsReportedAndTheDialogShownAgain) {
    // An item that cannot be written, as in the failing list save above, forces the error without
    // touching the disk.
    options.AddOption(u"Items", InFile::kYes, OptionType::kStringListSingle,
                      OptionValueC(StringList{u"<"}), LoadNow::kNo);
    ConfirmNextDialogWith(u"bad");
    automation::QueueMessageBoxAnswer(IDOK);
    // A failed save returns to the dialog as No does, so the flow needs this cancel to finish.
    CancelNextDialog();
    options.SaveFileDialog(nullptr, nullptr, FolderU16(), std::nullopt);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"Error saving options file."});
    EXPECT_EQ(automation::ShownMessageBoxes()[0].title, u"Save Options");
    EXPECT_EQ(titles.size(), 2u);
}

TEST_F(OptionsFileTest, TheLoadFlowReportsEachOutcome) {
    options.AddOption(u"Timeout", InFile::kYes, OptionType::kInt, OptionValueC(5), LoadNow::kNo);
    WriteFileBytes(Folder() / "wrong.xml", "<options xmlns=\"urn:other\"/>");
    WriteFileBytes(Folder() / "good.xml",
                   kDeclaration + kOpening + "<Timeout>17</Timeout>\n" + kClosing);

    // All three rounds belong to the single LoadFileDialog call below. The missing and the invalid
    // file each bring a message and then the dialog again; the valid one brings its message and
    // ends the flow.
    ConfirmNextDialogWith(u"absent.xml");
    automation::QueueMessageBoxAnswer(IDOK);
    ConfirmNextDialogWith(u"wrong.xml");
    automation::QueueMessageBoxAnswer(IDOK);
    ConfirmNextDialogWith(u"good.xml");
    automation::QueueMessageBoxAnswer(IDOK);
    options.LoadFileDialog(nullptr, nullptr, FolderU16());

    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{u"Unable to access file.",
                                                           u"The file is not a valid options file.",
                                                           u"Options loaded successfully."}));
    for (const auto& box : automation::ShownMessageBoxes())
        EXPECT_EQ(box.title, u"Load Options");
    // 17 comes from good.xml and replaces the 5 given above.
    EXPECT_EQ(options.GetInt(u"Timeout"), 17);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], u"Load Options");
    EXPECT_EQ(okTexts[0], u"&Load");
}

TEST_F(OptionsFileTest, TheLoadDialogOffersOptionsXmlAndListsXmlFiles) {
    // The content does not matter, as these files are only listed and never loaded.
    WriteFileBytes(Folder() / "saved.xml", "x");
    WriteFileBytes(Folder() / "notes.txt", "x");
    std::filesystem::create_directories(Folder() / "sub");
    std::u16string offered;
    std::vector<std::u16string> entries;
    // Capturing locals by reference works because the handler runs before LoadFileDialog returns.
    automation::RunWhenModalShown([&](QWidget* dialog) {
        offered = automation::GetControlText(automation::FindControlById(dialog, kFileNameEditId));
        auto* list = static_cast<QListWidget*>(automation::FindControlById(dialog, kEntryListId));
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(FromQString(list->item(i)->text()));
        EXPECT_TRUE(automation::ClickButton(automation::FindControlById(dialog, 2)));
    });
    options.LoadFileDialog(nullptr, nullptr, FolderU16());
    EXPECT_EQ(offered, u"Options.xml");
    // Folders come before files: by name alone saved.xml would precede sub. The text file is
    // filtered out, but the filter does not apply to folders.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"sub", u"saved.xml"}));
    EXPECT_TRUE(MessageTexts().empty()) << "cancelling ends the flow silently";
}

TEST_F(OptionsFileTest, TheFolderChooserSelectsOnlyExistingEntries) {
    std::filesystem::create_directories(Folder() / "chosen");
    std::filesystem::create_directories(Folder() / "other");
    // The dialog is built but not run modally, so the test drives its list directly and can look
    // at the button between steps.
    FolderDialogC dialog(nullptr, FolderU16());
    EXPECT_EQ(automation::GetControlText(&dialog), u"Choose folder");
    auto* select = automation::FindControlById(&dialog, 1);
    EXPECT_EQ(automation::GetControlText(select), u"Select");
    EXPECT_EQ(automation::GetControlText(automation::FindControlById(&dialog, 2)), u"Cancel");
    EXPECT_EQ(automation::GetControlText(automation::FindControlById(&dialog, kLookInLabelId)),
              u"Look in:");
    EXPECT_FALSE(select->isEnabled()) << "nothing selected";

    ASSERT_TRUE(dialog.shellList()->SelectEntry(u"chosen"));
    EXPECT_TRUE(select->isEnabled());
    EXPECT_EQ(dialog.chosenPath(), PathOf("chosen"));

    std::filesystem::remove(Folder() / "chosen");
    // The removed folder is still the selected entry, so moving to another one first makes the
    // next call a real change of selection.
    ASSERT_TRUE(dialog.shellList()->SelectEntry(u"other"));
    // This succeeds although the folder is gone, because the list still holds the old entry; the
    // button state depends on what is on disk.
    ASSERT_TRUE(dialog.shellList()->SelectEntry(u"chosen"));
    EXPECT_FALSE(select->isEnabled()) << "an entry that no longer exists cannot be selected";
    EXPECT_EQ(dialog.chosenPath(), u"");

    // Above "/" the root stands alone, as drive roots do.
    dialog.shellList()->SetFolder(u"/");
    dialog.shellList()->GoUp();
    // The level above the root has an empty path, and choosing its entry must give "/" itself, not
    // a path joined to a folder.
    EXPECT_EQ(dialog.shellList()->Folder(), u"");
    ASSERT_TRUE(dialog.shellList()->SelectEntry(u"/"));
    EXPECT_EQ(dialog.chosenPath(), u"/");
}

TEST_F(OptionsFileTest, BrowsingForAFolderStoresTheChoice) {
    std::filesystem::create_directories(Folder() / "target");
    // The event URLs below spell the module path in lower case, so this also covers matching
    // without regard to case.
    OptionsC page{std::u16string(kTestSubKey), u"/opt/Orvane/Lumexo.dll", u"proxies.htm"};
    // The folder named here is never created; the chooser is expected to open in its parent, which
    // is checked through `startedIn`.
    page.AddOption(u"SaveDir", InFile::kNo, OptionType::kDir,
                   OptionValueC(Utf8ToUtf16((Folder() / "current").string())), LoadNow::kNo);
    std::u16string startedIn;
    automation::RunWhenModalShown([&](QWidget* dialog) {
        // The id belongs to the inner list widget; the ShellListC that knows the folder is its
        // parent.
        auto* list = static_cast<ShellListC*>(
            automation::FindControlById(dialog, kEntryListId)->parentWidget());
        startedIn = list->Folder();
        list->SelectEntry(u"target");
        EXPECT_TRUE(automation::ClickButton(automation::FindControlById(dialog, 1)));
    });
    // The part after OnBrowse names the option to change. The null browser shows that this event
    // needs no live page.
    EXPECT_TRUE(page.HandleEventUrl(
        nullptr, nullptr,
        CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnBrowseSaveDir"), nullptr,
        GoBackOnOk::kNo, std::nullopt));
    EXPECT_EQ(startedIn, FolderU16());
    EXPECT_EQ(page.GetString(u"SaveDir"), PathOf("target"));

    // The option now holds the target folder, so a cancel that cleared it or brought back the
    // first value would be noticed.
    CancelNextDialog();
    EXPECT_TRUE(page.HandleEventUrl(
        nullptr, nullptr,
        CrackEventUrl(u"res:///opt/orvane/lumexo.dll/proxies.htm/OnBrowseSaveDir"), nullptr,
        GoBackOnOk::kNo, std::nullopt));
    EXPECT_EQ(page.GetString(u"SaveDir"), PathOf("target")) << "cancelling keeps the value";
}

}  // namespace
}  // namespace lumexo::test
