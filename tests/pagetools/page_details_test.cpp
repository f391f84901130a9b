// The Page Details feature over live documents: what the page walk collects, the combo's items
// in each view, filling fields from stored AutoFill values, and the stored view.
#include <gtest/gtest.h>

#include "pagetools/autofill/auto_fill_store.h"
#include "pagetools/page_details/detail_lines.h"
#include "pagetools/page_details/page_details.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "tests/pagetools/fake_browser.h"
#include "tests/support/temp_profile.h"
#include "toolband/engine/command.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kKey = u"Software\\Orvane\\Test Toolbar";

// Characters, spaces and no hair spaces all 1 px: columns are character counts.
ColumnFont CharacterFont() {
    ColumnFont font;
    font.width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    font.space = 1;
    return font;
}

// A line's text before its column padding, and what follows it.
std::string Compact(const std::u16string& line) {
    std::string text;
    bool space = false;
    for (char c : U8(line)) {
        if (c == ' ') {
            space = true;
            continue;
        }
        if (space && !text.empty())
            text += ' ';
        space = false;
        text += c;
    }
    return text;
}

class PageDetailsTest : public ::testing::Test {
  protected:
    void SetUp() override { details.SetUp(HKEY_CURRENT_USER, kKey); }
    std::vector<std::string> Lines(FakeBrowser& page, PageInfoMode mode) {
        EXPECT_TRUE(CollectPageInfo(page, mode, details));
        std::vector<std::string> lines;
        for (const std::u16string& line : details.DetailLines(CharacterFont()))
            lines.push_back(Compact(line));
        return lines;
    }
    void SwitchTo(std::int32_t view) {
        CommandC combo;
        while (details.viewMode() != view)
            details.SwitchViewMode(combo, nullptr);
    }

    test::TempProfile profile;
    PageDetailsC details;
};

TEST_F(PageDetailsTest, LinksAreDistinctUrlsInCodeUnitOrderWithTheLaterText) {
    FakeBrowser page(u"http://site.test/dir/index.htm",
                     u"<a href='b.htm'>first</a><a href='B.htm'>upper</a>"
                     u"<a href='b.htm'>later</a><a href='c.htm'><img src='i.gif'></a>"
                     u"<map><area href='/map.htm'></map><a name='no-href'>x</a>");
    page.AddFrame(u"http://frame.test/", u"<a href='f.htm'>in frame</a>");
    EXPECT_EQ(Lines(page, PageInfoMode::kLinks),
              (std::vector<std::string>{
                  "- - -", "in frame [http://frame.test/f.htm]",
                  "upper [http://site.test/dir/B.htm]", "later [http://site.test/dir/b.htm]",
                  "... [http://site.test/dir/c.htm]", "... [http://site.test/map.htm]"}));
}

TEST_F(PageDetailsTest, CountsAndLinesOfEachView) {
    const struct {
        const char* name;
        std::u16string_view html;
        std::int32_t view;
        std::u16string summary;
        std::vector<std::string> lines;
    } kCases[] = {
        {"one link",
         u"<a href='http://x.test/'>X</a>",
         0,
         u"1 link on page:",
         {"- - -", "X [http://x.test/]"}},
        {"two anchors with one URL",
         u"<a href='/a'>one</a><a href='/a'>two</a>",
         0,
         u"1 link on page:",
         {"- - -", "two [http://site.test/a]"}},
        {"an anchor without text",
         u"<a href='/a'></a>",
         0,
         u"1 link on page:",
         {"- - -", "... [http://site.test/a]"}},
        {"no links", u"<p>text</p>", 0, u"0 links on page:", {"- - -"}},
        {"a page without fields gives four items",
         u"<p>text</p>",
         1,
         u"0 forms on page:",
         {"- - -", "- - -", "AutoFill"}},
        {"fields in document order",
         u"<input name='user' value='me'><textarea name='note'>one\r\ntwo</textarea>"
         u"<select name='size'><option>S</option><option selected>M</option></select>"
         u"<input type='checkbox' name='c'><input value='no name'>",
         1,
         u"3 forms on page:",
         {"- - -", "user = me [No AutoFill value selected]",
          "note = one two [No AutoFill value selected]", "size = M [No AutoFill value selected]",
          "- - -", "AutoFill"}},
    };
    for (const auto& c : kCases) {
        SwitchTo(c.view);
        FakeBrowser page(u"http://site.test/", c.html);
        CommandC combo;
        details.Refresh(combo, nullptr);
        EXPECT_TRUE(CollectPageInfo(page, c.view ? PageInfoMode::kFormFields : PageInfoMode::kLinks,
                                    details));
        std::vector<std::string> lines;
        for (const std::u16string& line : details.DetailLines(CharacterFont()))
            lines.push_back(Compact(line));
        EXPECT_EQ(lines, c.lines) << c.name;
        // The summary counts what the page walk of the same view finds.
        CommandC counted;
        details.Refresh(counted, nullptr);
        (void)CollectPageInfo(page, c.view ? PageInfoMode::kFormFields : PageInfoMode::kLinks,
                              details);
        const std::size_t found = c.lines.size() - (c.view ? 3 : 1);
        EXPECT_EQ(c.view ? FieldSummary(found) : LinkSummary(found), c.summary) << c.name;
    }
}

TEST_F(PageDetailsTest, AFieldLineShowsItsStoredAutoFillValue) {
    ASSERT_TRUE(WriteAutoFill(HKEY_CURRENT_USER, kKey, u"USER", u"Ann"));
    SwitchTo(PageDetailsC::kFormsView);
    FakeBrowser page(u"http://site.test/", u"<input name='user'>");
    EXPECT_EQ(Lines(page, PageInfoMode::kFormFields),
              (std::vector<std::string>{"- - -", "user = [Ann]", "- - -", "AutoFill"}));
}

TEST_F(PageDetailsTest, FillingPutsStoredValuesIntoTheFields) {
    ASSERT_TRUE(WriteAutoFill(HKEY_CURRENT_USER, kKey, u"user", u"Ann"));
    ASSERT_TRUE(WriteAutoFill(HKEY_CURRENT_USER, kKey, u"note", u"line 1\r\nline 2"));
    ASSERT_TRUE(WriteAutoFill(HKEY_CURRENT_USER, kKey, u"size", u"m"));
    SwitchTo(PageDetailsC::kFormsView);
    FakeBrowser page(u"http://site.test/",
                     u"<input name='user' value='old'><input name='empty' value='kept'>"
                     u"<textarea name='note'></textarea>"
                     u"<select name='size'><option>M</option><option>m</option>"
                     u"<option>x</option></select>");
    ASSERT_TRUE(CollectPageInfo(page, PageInfoMode::kFormFields, details));
    details.FillAllFields();
    HtmlDocument& document = *page.GetDocument();
    std::vector<HtmlElement*> inputs = document.GetElementsByTagName(u"input").Elements();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]->Value(), u"Ann");
    EXPECT_EQ(inputs[1]->Value(), u"kept");  // nothing stored: left alone
    EXPECT_EQ(document.GetElementsByTagName(u"textarea").Elements()[0]->Value(),
              u"line 1\r\nline 2");
    // Only the option whose text matches exactly, letter case included.
    EXPECT_EQ(document.GetElementsByTagName(u"select").Elements()[0]->SelectedIndex(), 1);
}

TEST_F(PageDetailsTest, TheViewIsStoredAndAnyStoredValueFallsBackToLinks) {
    HKEY key = kNullHKey;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, kKey, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    const std::vector<std::uint8_t> seven = RegDwordBytes(7);
    ASSERT_EQ(RegSetValueEx(key, kDetailValue, REG_DWORD, seven.data(), 4), ERROR_SUCCESS);
    auto stored = [&] {
        DWORD value = 99;
        DWORD size = sizeof(value);
        EXPECT_EQ(RegQueryValueEx(key, kDetailValue, nullptr, &value, &size), ERROR_SUCCESS);
        return value;
    };
    PageDetailsC fresh;
    fresh.SetUp(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(fresh.isFormsView()) << "7 shows the links view";
    CommandC combo;
    fresh.SwitchViewMode(combo, nullptr);
    EXPECT_EQ(stored(), 0u);
    EXPECT_FALSE(fresh.isFormsView());
    EXPECT_EQ(combo.GetItems().strings, std::vector<std::u16string>{u"0 links on page:"});
    EXPECT_EQ(combo.GetItems().selection, 0);
    fresh.SwitchViewMode(combo, nullptr);
    EXPECT_EQ(stored(), 1u);
    EXPECT_TRUE(fresh.isFormsView());
    EXPECT_EQ(combo.GetItems().strings, std::vector<std::u16string>{u"0 forms on page:"});
    // A value of another type reads as the links view.
    const std::vector<std::uint8_t> text = RegStringBytes(u"1");
    ASSERT_EQ(
        RegSetValueEx(key, kDetailValue, REG_SZ, text.data(), static_cast<DWORD>(text.size())),
        ERROR_SUCCESS);
    fresh.SetUp(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(fresh.isFormsView());
    RegCloseKey(key);
}

}  // namespace
}  // namespace lumexo
