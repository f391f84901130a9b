#include "toolband/layout/layout_document.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/text.h"
#include "platform/xml/xml_utilities.h"
#include "tests/layout/layout_test_util.h"
#include "tests/support/temp_profile.h"

extern char** environ;

namespace lumexo {
namespace {

constexpr char kNs[] = "xmlns='urn:schemas-orvane-com:toolband'";

TEST(LayoutDocumentTest, ElementKindIndexIsExact) {
    const struct {
        const char16_t* name;
        int index;
    } kCases[] = {
        {u"separator", 0}, {u"label", 1},     {u"button", 2}, {u"edit", 3},
        {u"read-only", 4}, {u"combo-box", 5}, {u"menu", 6},   {u"Menu", -1},
        {u"toolband", -1}, {u"readonly", -1}, {u"", -1},      {u"menu ", -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ElementKindIndex(c.name), c.index) << U8(c.name);
}

TEST(LayoutDocumentTest, DisplayStyleAndFlagsOfAnElement) {
    const struct {
        const char* label;
        const char* element;
        LayoutPosition position;
        DisplayStyle style;
        ControlFlags flags;
    } kCases[] = {
        {"image-only menu without command first: logo", "<menu image='209'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kLogoMenu},
        {"the same menu elsewhere", "<menu image='209'/>", LayoutPosition::kOther, kHasImage,
         kNoCommand},
        {"with a command", "<menu command='X' image='209'/>", LayoutPosition::kFirstTopLevel,
         kHasImage, 0},
        {"with a shown caption", "<menu image='209' caption='Go' show-caption='yes'/>",
         LayoutPosition::kFirstTopLevel, kShowCaption | kHasImage, kNoCommand},
        {"show-caption without a caption", "<menu image='209' show-caption='yes'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kLogoMenu},
        {"\"Yes\" is not \"yes\"", "<menu image='209' caption='Go' show-caption='Yes'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kLogoMenu},
        {"a caption that is not shown", "<menu image='209' caption='Go'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kLogoMenu},
        {"without image", "<menu caption='Go'/>", LayoutPosition::kFirstTopLevel, 0, kNoCommand},
        {"a button first", "<button image='209'/>", LayoutPosition::kFirstTopLevel, kHasImage,
         kNoCommand},
        {"another flag spoils the logo", "<menu image='209' auto-size='yes'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kAutoSize},
        {"hidden spoils the logo", "<menu image='209' disabled='1'/>",
         LayoutPosition::kFirstTopLevel, kHasImage, kNoCommand | kHidden},
        {"image 0 is still an image", "<button command='X' image='0'/>", LayoutPosition::kOther,
         kHasImage, 0},
        {"the yes flags",
         "<combo-box command='X' auto-size='yes' fixed-list='yes' toggle-button='yes'/>",
         LayoutPosition::kOther, 0, kAutoSize | kFixedList | kToggleButton},
        {"other words are no",
         "<combo-box command='X' auto-size='Yes' fixed-list='no' toggle-button='1'/>",
         LayoutPosition::kOther, 0, 0},
        {"disabled 2 hides", "<button command='X' disabled='2'/>", LayoutPosition::kOther, 0,
         kHidden},
        {"disabled 0 shows", "<button command='X' disabled='0'/>", LayoutPosition::kOther, 0, 0},
        {"disabled text reads as 0", "<button command='X' disabled='abc'/>", LayoutPosition::kOther,
         0, 0},
        {"shown caption on a button", "<button command='X' caption='Go' show-caption='yes'/>",
         LayoutPosition::kOther, kShowCaption, 0},
    };
    for (const auto& c : kCases) {
        auto document =
            test::LayoutFromText(std::string("<toolband ") + kNs + ">" + c.element + "</toolband>");
        ASSERT_NE(document, nullptr) << c.label;
        XmlNode element = FindNode(*document, u"/toolband:toolband/*");
        ASSERT_TRUE(element) << c.label;
        EXPECT_EQ(DisplayStyleOf(element), c.style) << c.label;
        EXPECT_EQ(ControlFlagsOf(element, c.position), c.flags) << c.label;
    }
}

TEST(LayoutDocumentTest, LayoutsEqualComparesTheNineAttributesAndChildCounts) {
    const std::string builtIn = test::BuiltInLayoutBytes();
    ASSERT_FALSE(builtIn.empty());
    const std::string cache = "<button command=\"Lumexo.EditCache\" caption=\"Cache\"";
    const std::string editMenu = "<menu caption=\"Edit\">";
    ASSERT_NE(builtIn.find(cache), std::string::npos);
    ASSERT_NE(builtIn.find(editMenu), std::string::npos);

    struct Case {
        std::string label;
        std::string text;
        bool equal;
    };
    std::vector<Case> cases = {
        {"the same document", builtIn, true},
        {"disabled attributes only", test::ReplaceFirst(builtIn, cache, cache + " disabled=\"1\""),
         true},
        {"element names",
         test::ReplaceFirst(builtIn, cache,
                            "<label command=\"Lumexo.EditCache\" caption=\"Cache\""),
         true},
        {"an attribute outside the nine",
         test::ReplaceFirst(builtIn, cache, cache + " style=\"x\""), true},
        {"absent equals empty", test::ReplaceFirst(builtIn, cache, cache + " tooltip=\"\""), true},
        {"a caption", test::ReplaceFirst(builtIn, "caption=\"Cache\"", "caption=\"Cache!\""),
         false},
        {"the root's name", test::ReplaceFirst(builtIn, "name=\"Lumexo\"", "name=\"Other\""),
         false},
        {"one more item in a nested menu",
         test::ReplaceFirst(builtIn, editMenu, editMenu + "<separator/>"), false},
        {"one control less", test::ReplaceFirst(builtIn, "<separator/>", ""), false},
        {"no toolband root", "<other/>", true},
        {"the same value written with references",
         test::ReplaceFirst(builtIn, "caption=\"Cache\"", "caption=\"Cach&#x65;\""), true},
    };
    // A separator carries no attribute, so any of the nine set on it is a difference.
    for (const char* attribute : {"command", "name", "caption", "width", "image", "tooltip",
                                  "auto-size", "toggle-button", "fixed-list"}) {
        cases.push_back({std::string("a separator's ") + attribute,
                         test::ReplaceFirst(builtIn, "<separator/>",
                                            std::string("<separator ") + attribute + "=\"x\"/>"),
                         false});
    }
    auto reference = test::LayoutFromText(builtIn);
    ASSERT_NE(reference, nullptr);
    for (const Case& c : cases) {
        ASSERT_TRUE(c.text != builtIn || c.equal) << c.label << ": the edit did not apply";
        auto other = test::LayoutFromText(c.text);
        ASSERT_NE(other, nullptr) << c.label;
        EXPECT_EQ(LayoutsEqual(*reference, *other), c.equal) << c.label;
        EXPECT_EQ(LayoutsEqual(*other, *reference), c.equal) << c.label;
    }
}

TEST(LayoutDocumentTest, ToolbandRootIsTheToolbandElementOfItsNamespace) {
    const struct {
        const char* label;
        std::string text;
        bool found;
    } kCases[] = {
        {"default namespace", std::string("<toolband ") + kNs + "/>", true},
        {"any prefix", "<t:toolband xmlns:t='urn:schemas-orvane-com:toolband'/>", true},
        {"no namespace", "<toolband/>", false},
        {"another namespace", "<toolband xmlns='urn:other'/>", false},
        {"another name", std::string("<Toolband ") + kNs + "/>", false},
        {"only below the root", std::string("<other><toolband ") + kNs + "/></other>", false},
    };
    for (const auto& c : kCases) {
        auto document = test::LayoutFromText(c.text);
        ASSERT_NE(document, nullptr) << c.label;
        // The same element the expression selects.
        EXPECT_EQ(ToolbandRoot(*document), FindNode(*document, kToolbandRootXPath)) << c.label;
        EXPECT_EQ(static_cast<bool>(ToolbandRoot(*document)), c.found) << c.label;
    }
}

TEST(LayoutDocumentTest, EscapeXmlScansOnce) {
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } kCases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"a<b", u"a&lt;b"},
        {u"a & b", u"a &amp; b"},
        {u"&amp;", u"&amp;amp;"},
        {u"<>\"'&", u"&lt;&gt;&quot;&apos;&amp;"},
        {u"\u00e9\u20ac", u"\u00e9\u20ac"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EscapeXml(c.text), c.escaped) << U8(c.text);
    EXPECT_NE(EscapeXml(EscapeXml(u"a&b")), EscapeXml(u"a&b"));
}

int RunFirstRunChild(const std::string& subKey) {
    const std::string program = test::BinDirectory() + "/layout-first-run-child";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(subKey.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class FirstRunTest : public ::testing::Test {
  protected:
    static constexpr char16_t kKey[] =
        u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
    test::TempProfile m_profile;
};

TEST_F(FirstRunTest, TrueOnceAcrossProcesses) {
    EXPECT_EQ(RunFirstRunChild(U8(kKey)), 10);
    EXPECT_EQ(RunFirstRunChild(U8(kKey)), 20);
    EXPECT_FALSE(IsFirstRun(HKEY_CURRENT_USER, kKey));
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
    DWORD type = 0;
    char16_t text[8] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key.Get(), u"FirstRun", &type, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);  // "No" and its terminator
    EXPECT_EQ(std::u16string(text), u"No");
}

TEST_F(FirstRunTest, EmptyOrOtherTypedValuesCountAsAbsent) {
    const struct {
        const char* label;
        DWORD type;
        std::vector<std::uint8_t> data;
        bool firstRun;
    } kCases[] = {
        {"empty string", REG_SZ, RegStringBytes(u""), true},
        {"no bytes at all", REG_SZ, {}, true},
        {"a number", REG_DWORD, RegDwordBytes(1), true},
        {"expandable text", REG_EXPAND_SZ, RegStringBytes(u"No"), true},
        {"any text", REG_SZ, RegStringBytes(u"Yes"), false},
    };
    for (const auto& c : kCases) {
        ScopedHKey key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, key.Receive()),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key.Get(), u"FirstRun", c.type, c.data.data(),
                                static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(IsFirstRun(HKEY_CURRENT_USER, kKey), c.firstRun) << c.label;
        EXPECT_FALSE(IsFirstRun(HKEY_CURRENT_USER, kKey)) << c.label;
    }
}

}  // namespace
}  // namespace lumexo
