#include "toolband/engine/command.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/text.h"

#include "tests/toolband/test_command.h"
#include "toolband/engine/nop_cmd.h"

namespace lumexo {
namespace {

using test::EventLog;
using test::RecordingObserver;
using test::TestCommand;

class CommandTest : public ::testing::Test {
  protected:
    CommandTest()
        : m_command("Test.Command", &m_log), m_first("first", m_log), m_second("second", m_log) {
        m_command.AddObserver(&m_first);
        m_command.AddObserver(&m_second);
    }

    EventLog m_log;
    TestCommand m_command;
    RecordingObserver m_first;
    RecordingObserver m_second;
};

TEST(CommandDefaultsTest, FreshCommandHasTheDocumentedState) {
    CommandC command;
    EXPECT_FALSE(command.IsEnabled());
    EXPECT_EQ(command.GetImageId(), 0);
    EXPECT_EQ(command.GetBitmap(), nullptr);
    EXPECT_EQ(command.GetMaskColor(), 0x00E2F0F0u);
    EXPECT_EQ(command.GetText(), u"");
    EXPECT_EQ(command.GetToolTip(), u"");
    EXPECT_TRUE(command.GetItems().strings.empty());
    EXPECT_EQ(command.GetItems().selection, -1);
    EXPECT_EQ(command.GetName(), "");
    EXPECT_FALSE(command.IsChecked());
    EXPECT_EQ(command.context(), nullptr);

    NopCmdC nop;
    EXPECT_EQ(nop.GetName(), "ToolBand.Nop");
    EXPECT_TRUE(nop.IsEnabled());
    EXPECT_EQ(nop.GetText(), u"");
    nop.Click();  // does nothing but flip the state every command has
    EXPECT_TRUE(nop.IsChecked());
}

// Each setter notifies every observer in order, and only when the value really changes.
TEST_F(CommandTest, SettersNotifyOnlyRealChanges) {
    struct {
        const char* name;
        std::function<void(TestCommand&)> change;
        std::vector<std::string> expected;
    } kCases[] = {
        {"enable again", [](TestCommand& c) { c.SetEnabled(true); }, {}},
        {"disable",
         [](TestCommand& c) { c.SetEnabled(false); },
         {"first enabled", "second enabled"}},
        {"text", [](TestCommand& c) { c.SetText(u"Proxy"); }, {"first text", "second text"}},
        {"equal text", [](TestCommand& c) { c.SetText(u"Proxy"); }, {}},
        {"text differing in case",
         [](TestCommand& c) { c.SetText(u"proxy"); },
         {"first text", "second text"}},
        {"tool tip",
         [](TestCommand& c) { c.SetToolTip(u"Edit Cache"); },
         {"first tooltip", "second tooltip"}},
        {"equal tool tip", [](TestCommand& c) { c.SetToolTip(u"Edit Cache"); }, {}},
        {"selection",
         [](TestCommand& c) { c.SetSelection(3); },
         {"first selection", "second selection"}},
        {"equal selection", [](TestCommand& c) { c.SetSelection(3); }, {}},
        {"items", [](TestCommand& c) { c.InsertItem(u"a"); }, {}},
        {"name", [](TestCommand& c) { c.SetName("Other"); }, {}},
        {"same image", [](TestCommand& c) { c.SetImage(0); }, {}},
        {"image colour",
         [](TestCommand& c) { c.SetImage(0, Rgb(1, 2, 3)); },
         {"first image", "second image"}},
        {"stored text", [](TestCommand& c) { c.StoreText(u"typed"); }, {}},
    };
    for (const auto& c : kCases) {
        m_log.clear();
        c.change(m_command);
        EXPECT_EQ(m_log, c.expected) << c.name;
    }
    EXPECT_EQ(m_command.GetText(), u"typed");
}

TEST_F(CommandTest, ClickFlipsCheckedRunsTheHookThenNotifies) {
    m_command.Click();
    EXPECT_TRUE(m_command.IsChecked());
    EXPECT_EQ(m_log, (EventLog{"Test.Command execute", "first checked", "second checked"}));
    m_command.Click();
    EXPECT_FALSE(m_command.IsChecked());
}

TEST_F(CommandTest, EnterTextSelectsAnEqualItemAndNotifiesSelectionThenTextPerObserver) {
    m_command.InsertItem(u"alpha");
    m_command.InsertItem(u"beta");
    m_command.EnterText(u"beta");
    EXPECT_EQ(m_command.GetItems().selection, 1);
    EXPECT_EQ(m_command.GetText(), u"beta");
    EXPECT_EQ(m_log, (EventLog{"Test.Command entered beta", "first selection", "first text",
                               "second selection", "second text"}));

    // Not among the items (the comparison is case-sensitive): the selection stays, the
    // notifications still come.
    m_log.clear();
    m_command.EnterText(u"Alpha");
    EXPECT_EQ(m_command.GetItems().selection, 1);
    EXPECT_EQ(m_command.GetText(), u"Alpha");
    EXPECT_EQ(m_log, (EventLog{"Test.Command entered Alpha", "first selection", "first text",
                               "second selection", "second text"}));
}

TEST_F(CommandTest, SelectionSetsTheTextOnlyForAnIndexWithinTheItems) {
    m_command.InsertItem(u"one");
    m_command.InsertItem(u"two");
    m_command.SetText(u"typed");
    m_log.clear();
    m_command.SetSelection(1);
    EXPECT_EQ(m_command.GetText(), u"two");
    EXPECT_EQ(m_log, (EventLog{"first selection", "second selection"})) << "no text notification";

    m_command.SetSelection(5);
    EXPECT_EQ(m_command.GetItems().selection, 5);
    EXPECT_EQ(m_command.GetText(), u"two") << "past the end leaves the text";

    m_log.clear();
    m_command.ClearItems();
    EXPECT_EQ(m_command.GetItems().selection, -1);
    EXPECT_TRUE(m_command.GetItems().strings.empty());
    EXPECT_EQ(m_log, (EventLog{"first selection", "second selection"}));
}

TEST(CommandItemsTest, InsertItemPositions) {
    TestCommand command("Items");
    struct {
        const char* text;
        int position;
    } kInsertions[] = {{"c", -1}, {"a", 0}, {"b", 1}, {"e", 7}, {"d", 3}, {"f", -5}};
    for (const auto& insertion : kInsertions)
        command.InsertItem(U16(insertion.text), insertion.position);
    const std::vector<std::u16string> expected = {u"a", u"b", u"c", u"d", u"e", u"f"};
    EXPECT_EQ(command.GetItems().strings, expected);
}

TEST_F(CommandTest, ToolTipsKeepTheirFirst1024Characters) {
    const std::u16string longText(1500, u'x');
    m_command.SetToolTip(longText);
    EXPECT_EQ(m_command.GetToolTip().size(), 1024u);
    m_log.clear();
    m_command.SetToolTip(longText + u"more");  // the same once cut
    EXPECT_TRUE(m_log.empty());
}

TEST_F(CommandTest, ObserverMayRemoveItselfAndOthersWhileNotified) {
    struct Remover : CommandObserverI {
        CommandC* command = nullptr;
        CommandObserverI* alsoRemove = nullptr;
        int calls = 0;
        void OnEnabledChanged() override {}
        void OnImageChanged() override {}
        void OnToolTipChanged() override {}
        void OnTextChanged() override {
            ++calls;
            command->RemoveObserver(this);
            command->RemoveObserver(alsoRemove);
        }
        void OnSelectionChanged() override {}
        void OnCheckedChanged() override {}
    };
    Remover remover;
    remover.command = &m_command;
    remover.alsoRemove = &m_second;
    m_command.RemoveObserver(&m_first);
    m_command.RemoveObserver(&m_second);
    m_command.AddObserver(&m_first);
    m_command.AddObserver(&remover);
    m_command.AddObserver(&m_second);
    m_command.AddObserver(&remover);  // no duplicate check: listed twice

    m_command.SetText(u"x");
    EXPECT_EQ(remover.calls, 1) << "removed with every occurrence";
    EXPECT_EQ(m_log, (EventLog{"first text"})) << "the second observer was removed on the way";
    m_command.SetText(u"y");
    EXPECT_EQ(remover.calls, 1);
}

TEST_F(CommandTest, HooksOfDropDownCloseUpAndHotItems) {
    m_command.DropDown();
    m_command.CloseUp();
    m_command.HotEnter(nullptr);
    m_command.HotLeave(nullptr);
    EXPECT_EQ(m_log, (EventLog{"Test.Command dropdown", "Test.Command closeup",
                               "Test.Command hotenter 0", "Test.Command hotleave 0"}));
}

TEST(CommandAttachTest, AttachStoresTheValuesAndRunsTheHook) {
    EventLog log;
    TestCommand command("Attached", &log);
    auto* window = reinterpret_cast<HWND>(0x1234);
    command.Attach(nullptr, nullptr, window);
    EXPECT_EQ(command.window(), window);
    EXPECT_EQ(log, (EventLog{"Attached attach"}));
}

TEST(CommandImageTest, SetImageLoadsTheBitmapFromTheModule) {
    EventLog log;
    TestCommand command("Image");
    RecordingObserver observer("o", log);
    command.AddObserver(&observer);

    command.SetImage(215);
    ASSERT_NE(command.GetBitmap(), nullptr);
    EXPECT_EQ(command.GetBitmap()->width(), 16);
    EXPECT_EQ(command.GetBitmap()->height(), 16);
    EXPECT_EQ(command.GetMaskColor(), kDefaultMaskColor);
    EXPECT_EQ(log, (EventLog{"o image"}));

    command.SetImage(209);
    ASSERT_NE(command.GetBitmap(), nullptr);
    EXPECT_EQ(command.GetBitmap()->width(), 36) << "the logo";

    command.SetImage(4242);  // no such resource: no bitmap, still a change
    EXPECT_EQ(command.GetImageId(), 4242);
    EXPECT_EQ(command.GetBitmap(), nullptr);
    EXPECT_EQ(log.size(), 3u);
    command.RemoveObserver(&observer);
}

}  // namespace
}  // namespace lumexo
