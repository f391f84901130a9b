#include "toolband/layout/layout_loader.h"

#include <gtest/gtest.h>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/layout_test_util.h"
#include "toolband/engine/menu_control.h"

namespace lumexo {
namespace {

using test::LayoutFixture;

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<toolband xmlns=\"urn:schemas-orvane-com:toolband\" name=\"Test\">";

std::string Layout(const std::string& body) {
    return kHeader + body + "</toolband>\n";
}

std::string CommandOf(const ControlC* control) {
    return control->GetCommand() ? control->GetCommand()->GetName() : std::string();
}

class LayoutLoaderTest : public LayoutFixture {};

TEST_F(LayoutLoaderTest, BuiltInLayoutPutsEveryControlInPlace) {
    RegisterCommands();
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();

    const struct {
        ControlKind kind;
        const char* command;
        ControlFlags flags;
        DisplayStyle style;
        int width;
        int image;
    } kTopLevel[] = {
        {ControlKind::kMenu, "ToolBand.Nop", kNoCommand | kLogoMenu, kHasImage, -1, 209},
        {ControlKind::kComboBox, "Lumexo.ComboBrowser", kFixedList, 0, 220, 0},
        {ControlKind::kButton, "Lumexo.ViewMode", 0, kHasImage, -1, 220},
        {ControlKind::kSeparator, "", kNoCommand, 0, -1, 0},
        {ControlKind::kComboBox, "Lumexo.SelectProxy", kFixedList, 0, 220, 0},
        {ControlKind::kSeparator, "", kNoCommand, 0, -1, 0},
        {ControlKind::kButton, "Lumexo.SecurityLevel", 0, kHasImage, -1, 219},
        {ControlKind::kSeparator, "", kNoCommand, 0, -1, 0},
        {ControlKind::kButton, "Lumexo.EditTypedUrls", 0, kShowCaption | kHasImage, -1, 210},
        {ControlKind::kButton, "Lumexo.EditVisitedUrls", 0, kShowCaption | kHasImage, -1, 211},
        {ControlKind::kButton, "Lumexo.EditCache", 0, kShowCaption | kHasImage, -1, 212},
        {ControlKind::kButton, "Lumexo.EditAutoFill", 0, kShowCaption | kHasImage, -1, 221},
        {ControlKind::kSeparator, "", kNoCommand, 0, -1, 0},
        {ControlKind::kReadOnly, "Lumexo.CookiePreview", kAutoSize, 0, -1, 0},
        {ControlKind::kButton, "Lumexo.EditCookie", 0, kHasImage, -1, 215},
    };
    const std::vector<ControlC*> controls = TopLevel();
    ASSERT_EQ(controls.size(), std::size(kTopLevel));
    int x = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& expected = kTopLevel[i];
        ControlC* control = controls[i];
        EXPECT_EQ(control->GetKind(), expected.kind) << "control " << i;
        EXPECT_EQ(CommandOf(control), expected.command) << "control " << i;
        EXPECT_EQ(control->GetFlags(), expected.flags) << "control " << i;
        EXPECT_EQ(control->GetDisplayStyle(), expected.style) << "control " << i;
        if (expected.width >= 0) {
            EXPECT_EQ(control->GetWidth(), expected.width) << "control " << i;
        }
        EXPECT_EQ(control->GetImageId(), expected.image) << "control " << i;
        // Left to right, side by side.
        QRect rect;
        ASSERT_TRUE(m_host.toolBand().GetRect(control->GetId(), &rect)) << "control " << i;
        EXPECT_EQ(rect.left(), x) << "control " << i;
        x += rect.width();
    }
    EXPECT_EQ(m_host.toolBand().logoImageId(), 209);

    // The leading menu's items; "Uninstall..." is dropped, nobody registers its command.
    const struct {
        ControlKind kind;
        const char* command;
        const char16_t* caption;
    } kItems[] = {
        {ControlKind::kButton, "Lumexo.Home", u"Orvane Home Page"},
        {ControlKind::kButton, "Lumexo.Help", u"Help..."},
        {ControlKind::kButton, "Lumexo.ProxyMgr", u"Proxy Servers..."},
        {ControlKind::kButton, "Lumexo.Harvest", u"Harvest..."},
        {ControlKind::kMenu, "ToolBand.Nop", u"Edit"},
        {ControlKind::kButton, "ToolBand.ToolbarLayout", u"Customize..."},
        {ControlKind::kSeparator, "", u""},
        {ControlKind::kButton, "Lumexo.About", u"About..."},
    };
    const std::vector<ControlC*> items = Items(controls[0]);
    ASSERT_EQ(items.size(), std::size(kItems));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->GetKind(), kItems[i].kind) << "item " << i;
        EXPECT_EQ(CommandOf(items[i]), kItems[i].command) << "item " << i;
        EXPECT_EQ(items[i]->ownCaption(), kItems[i].caption) << "item " << i;
    }
    std::vector<std::u16string> editCaptions;
    for (ControlC* item : Items(items[4]))
        editCaptions.push_back(item->ownCaption());
    EXPECT_EQ(editCaptions, (std::vector<std::u16string>{u"Typed URLs...", u"Visited URLs...",
                                                         u"Cache...", u"AutoFill..."}));

    // The first load stores the document as the parser saves it: the resource, byte for byte.
    EXPECT_EQ(test::StoredLayoutBytes(), test::BuiltInLayoutBytes());
}

TEST_F(LayoutLoaderTest, UninstallAppearsWhenAPlugInSuppliesIt) {
    LoadTestPlugIn();
    RegisterCommands();
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    const std::vector<ControlC*> items = Items(TopLevel().at(0));
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(CommandOf(items[6]), "ToolBand.Uninstall");
    EXPECT_EQ(items[6]->ownCaption(), u"Uninstall...");
}

TEST_F(LayoutLoaderTest, UnregisteredCommandsDropControlsAndMenus) {
    RegisterCommands({"Lumexo.ViewMode", "Lumexo.Home"});
    UseLayoutText(Layout(
        "<menu image='209'><button command='Lumexo.Home' caption='Home'/>"
        "<button command='Lumexo.Help' caption='Help'/></menu>"
        "<button command='Lumexo.ViewMode' caption='View' image='220'/>"
        "<button command='Lumexo.EditCache' caption='Cache' image='212'/>"
        "<menu command='Unknown.Menu' caption='Gone'><button command='Lumexo.About'/></menu>"
        "<unknown command='Lumexo.About'/>"
        "<button caption='No command' show-caption='yes'/>"
        "<menu caption='Tools' show-caption='yes'><label command='Lumexo.About' caption='x'/>"
        "<button command='Lumexo.About' caption='About'/></menu>"));
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();

    const std::vector<ControlC*> controls = TopLevel();
    ASSERT_EQ(controls.size(), 4u);
    // The unregistered button is gone and the next one moved left into its place.
    EXPECT_EQ(CommandOf(controls[1]), "Lumexo.EditCache");
    QRect logo, cache;
    ASSERT_TRUE(m_host.toolBand().GetRect(controls[0]->GetId(), &logo));
    ASSERT_TRUE(m_host.toolBand().GetRect(controls[1]->GetId(), &cache));
    EXPECT_EQ(cache.left(), logo.right() + 1);
    // Items whose command is missing are dropped too.
    ASSERT_EQ(Items(controls[0]).size(), 1u);
    EXPECT_EQ(CommandOf(Items(controls[0])[0]), "Lumexo.Help");
    // A button without a command is bound to ToolBand.Nop and marked so.
    EXPECT_EQ(CommandOf(controls[2]), "ToolBand.Nop");
    EXPECT_EQ(controls[2]->GetFlags(), kNoCommand);
    // A menu takes no label: only its button remains.
    ASSERT_EQ(Items(controls[3]).size(), 1u);
    EXPECT_EQ(Items(controls[3])[0]->GetKind(), ControlKind::kButton);
}

TEST_F(LayoutLoaderTest, DocumentsThatCannotBeUsedShowOneMessage) {
    RegisterCommands();
    const struct {
        const char* label;
        std::string text;  // empty: no file at all
        const char16_t* message;
    } kCases[] = {
        {"missing document", "", kCantParseLayoutMessage.data()},
        {"unparsable document", "<toolband xmlns='urn:schemas-orvane-com:toolband'>",
         kCantParseLayoutMessage.data()},
        {"no toolband root", "<?xml version=\"1.0\"?>\n<toolbar/>\n", kNoToolbandTagMessage.data()},
        {"toolband in another namespace", "<toolband><button command='Lumexo.Home'/></toolband>",
         kNoToolbandTagMessage.data()},
    };
    for (const auto& c : kCases) {
        m_host.toolBand().GetControls()->RemoveAll();
        (void)RegDeleteTree(HKEY_CURRENT_USER, test::kProductKey);
        if (c.text.empty())
            m_context.layoutUrl = U16(m_profile.path() + "/absent/ToolBandLayout.xml");
        else
            UseLayoutText(c.text);
        ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context)) << c.label;
        const std::vector<ControlC*> controls = TopLevel();
        ASSERT_EQ(controls.size(), 1u) << c.label;
        EXPECT_EQ(controls[0]->GetKind(), ControlKind::kLabel) << c.label;
        EXPECT_EQ(CommandOf(controls[0]), "ToolBand.Nop") << c.label;
        EXPECT_EQ(controls[0]->GetCaption(), Format(c.message, m_context.layoutUrl)) << c.label;
    }
    // A very long URL is cut with the message at 2047 characters.
    m_host.toolBand().GetControls()->RemoveAll();
    m_context.layoutUrl = U16(m_profile.path() + "/" + std::string(3000, 'x') + ".xml");
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    EXPECT_EQ(TopLevel().at(0)->GetCaption().size(), kMaxLayoutMessageLength);

    // No URL: nothing is shown and the toolbar counts as not filled.
    m_host.toolBand().GetControls()->RemoveAll();
    m_context.layoutUrl.clear();
    EXPECT_FALSE(LoadLayout(m_host.toolBand(), m_context));
    EXPECT_TRUE(TopLevel().empty());
}

TEST_F(LayoutLoaderTest, StoredCopyIsKeptOnlyWhileItDescribesTheSameControls) {
    RegisterCommands();
    const std::string builtIn = test::BuiltInLayoutBytes();
    const std::string cache = "caption=\"Cache\" image=\"212\" show-caption=\"yes\"";
    ASSERT_NE(builtIn.find(cache), std::string::npos);
    const struct {
        const char* label;
        std::string stored;
        bool kept;
    } kCases[] = {
        {"only disabled differs", test::ReplaceFirst(builtIn, cache, cache + " disabled=\"1\""),
         true},
        {"a compared attribute differs",
         test::ReplaceFirst(test::ReplaceFirst(builtIn, cache, cache + " disabled=\"1\""),
                            "caption=\"AutoFill\"", "caption=\"Fill\""),
         false},
        {"a child count differs",
         test::ReplaceFirst(test::ReplaceFirst(builtIn, cache, cache + " disabled=\"1\""),
                            "<separator/>\n    <button command=\"Lumexo.About\"",
                            "<button command=\"Lumexo.About\""),
         false},
        {"not well-formed", builtIn.substr(0, builtIn.size() - 20), false},
    };
    for (const auto& c : kCases) {
        ASSERT_NE(c.stored, builtIn) << c.label;
        m_host.toolBand().GetControls()->RemoveAll();
        test::StoreLayoutBytes(c.stored);
        ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context)) << c.label;
        m_host.Pump();
        EXPECT_EQ(test::StoredLayoutBytes(), c.kept ? c.stored : builtIn) << c.label;
        ControlC* cacheButton = TopLevel().at(10);
        ASSERT_EQ(CommandOf(cacheButton), "Lumexo.EditCache") << c.label;
        EXPECT_EQ((cacheButton->GetFlags() & kHidden) != 0, c.kept) << c.label;
        EXPECT_EQ(HasButton(cacheButton), !c.kept) << c.label;
    }
}

TEST_F(LayoutLoaderTest, ApplyDisabledFlagsFollowsTheStoredCopyInDocumentOrder) {
    RegisterCommands();
    ASSERT_TRUE(LoadLayout(m_host.toolBand(), m_context));
    m_host.Pump();
    const std::string builtIn = test::BuiltInLayoutBytes();
    // Hides the logo menu (never touched), the first separator (index 3) and Cache (index 10).
    std::string stored =
        test::ReplaceFirst(builtIn, "<menu image=\"209\">", "<menu image=\"209\" disabled=\"1\">");
    stored = test::ReplaceFirst(stored, "  <separator/>\n  <combo-box",
                                "  <separator disabled=\"1\"/>\n  <combo-box");
    stored =
        test::ReplaceFirst(stored, "caption=\"Cache\" image=\"212\" show-caption=\"yes\"",
                           "caption=\"Cache\" image=\"212\" show-caption=\"yes\" disabled=\"7\"");
    test::StoreLayoutBytes(stored);
    ASSERT_TRUE(ApplyDisabledFlags(m_host.toolBand(), m_context));
    m_host.Pump();
    std::vector<ControlC*> controls = TopLevel();
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(HasButton(controls[i]), i != 3 && i != 10) << "control " << i;

    // Shown again, each at its place.
    test::StoreLayoutBytes(builtIn);
    ASSERT_TRUE(ApplyDisabledFlags(m_host.toolBand(), m_context));
    m_host.Pump();
    int x = 0;
    for (ControlC* control : controls) {
        QRect rect;
        ASSERT_TRUE(m_host.toolBand().GetRect(control->GetId(), &rect));
        EXPECT_EQ(rect.left(), x);
        x += rect.width();
    }

    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, test::kProductKey), ERROR_SUCCESS);
    EXPECT_FALSE(ApplyDisabledFlags(m_host.toolBand(), m_context));
    test::StoreLayoutBytes("<?xml version=\"1.0\"?>\n<other/>\n");
    EXPECT_FALSE(ApplyDisabledFlags(m_host.toolBand(), m_context));
}

}  // namespace
}  // namespace lumexo
