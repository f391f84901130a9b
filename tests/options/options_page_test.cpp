// Options bound to the elements of a live page in the real browser engine: showing the page,
// rendering values into it, committing edits back to the registry, and the OK event going
// back in the browser's history.
#include <gtest/gtest.h>

#include <chrono>

#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "options/option_types.h"
#include "options/options.h"
#include "options/page_helpers.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/message_loop.h"
#include "tests/options/options_test_util.h"
#include "tests/options/quiet_browser_host.h"

namespace lumexo::test {
namespace {

using host::BrowserC;
using host::BrowserServices;

// Ties options of eight names to the like-named elements of bindings.htm and checks both
// directions of the exchange. Set-up opens a top-level browser and adds the options with empty
// values, without loading them. A test then puts values into the registry or into page elements,
// calls ShowPage, CommitPage or HandleEventUrl, and looks at the other side. ShowPage must come
// before any access to an element, since elements are looked up in the document the browser
// currently holds.
class OptionsPageTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        browser = BrowserC::CreateTopLevel(services, &host);
        ASSERT_TRUE(browser);
        // Zero or empty starting values, with nothing loaded yet, so whatever a test later sees
        // has come from its own registry values or page edits.
        options.AddOption(u"Flag", InFile::kNo, OptionType::kBool, OptionValueC(false),
                          LoadNow::kNo);
        options.AddOption(u"Mode", InFile::kNo, OptionType::kRadio, OptionValueC(0), LoadNow::kNo);
        options.AddOption(u"Count", InFile::kNo, OptionType::kInt, OptionValueC(0), LoadNow::kNo);
        options.AddOption(u"Ratio", InFile::kNo, OptionType::kDouble, OptionValueC(0.0),
                          LoadNow::kNo);
        options.AddOption(u"Name", InFile::kNo, OptionType::kString, OptionValueC(std::u16string()),
                          LoadNow::kNo);
        options.AddOption(u"Items", InFile::kNo, OptionType::kStringListSingle,
                          OptionValueC(StringList{}), LoadNow::kNo);
        options.AddOption(u"Picks", InFile::kNo, OptionType::kStringListSingle,
                          OptionValueC(StringList{}), LoadNow::kNo);
        // A double list has no element of its own name: it is shown in two lists, HostsOn and
        // HostsOff.
        options.AddOption(u"Hosts", InFile::kNo, OptionType::kStringListDouble,
                          OptionValueC(StringList{}, StringList{}), LoadNow::kNo);
    }
    void TearDown() override {
        // TearDown runs even when the ASSERT in SetUp failed, and then there may be no browser to
        // close.
        if (browser)
            browser->Close();
    }

    // The index chooses among elements that share a name, such as the three Mode buttons. Callers
    // use the result unchecked, so the id must exist on the page shown.
    HtmlElement* Element(std::u16string_view id, std::size_t index = 0) {
        return FindElement(browser.Get(), id, index);
    }
    // The question mark stands for "no value", so that it cannot be mistaken for the empty string
    // that a zero Count shows.
    std::u16string ValueOf(std::u16string_view id) { return Element(id)->Value().value_or(u"?"); }
    std::vector<std::u16string> OptionTexts(std::u16string_view id) {
        std::vector<std::u16string> texts;
        for (const HtmlElement* option : Element(id)->Options())
            texts.push_back(option->Text());
        return texts;
    }
    // Going back may complete after the event has been handled, so messages are pumped until it
    // does, for ten seconds at most.
    bool WaitForLocation(std::u16string_view ending) {
        return PumpMessagesUntil(
            [&] {
                // Both conditions are needed: the address alone does not show that the document
                // has finished loading.
                return browser->LocationUrl().ends_with(ending) &&
                       browser->ReadyState() == READYSTATE_COMPLETE;
            },
            std::chrono::seconds(10));
    }

    // Declared before `browser`, which is created from both, so that they are destroyed after it.
    BrowserServices services;
    QuietHost host;
    ComPtr<BrowserC> browser;
    OptionsC options{std::u16string(kTestSubKey), LUMEXO_OPTIONS_TEST_DATA, u"bindings.htm"};
};

TEST_F(OptionsPageTest, ShowPageWaitsForTheDocument) {
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kNo));
    // Nothing is pumped between ShowPage and these checks, so the waiting must have happened
    // inside ShowPage.
    EXPECT_EQ(browser->LocationUrl(), MakeFileUrl(LUMEXO_OPTIONS_TEST_DATA, u"bindings.htm"));
    EXPECT_EQ(browser->ReadyState(), READYSTATE_COMPLETE);
    EXPECT_NE(FindDiv(browser.Get(), u"Region"), nullptr);
    // Flag, Count and Mode do exist on the page; the finders return null when the element is of
    // another kind or the index is past the last match. Indexes start at 0, so 3 asks for a fourth
    // button.
    EXPECT_EQ(FindDiv(browser.Get(), u"Flag"), nullptr) << "only DIV elements";
    EXPECT_EQ(FindTextInput(browser.Get(), u"Flag"), nullptr) << "a check box takes no text";
    EXPECT_EQ(FindSelect(browser.Get(), u"Count"), nullptr);
    EXPECT_EQ(FindInput(browser.Get(), u"Mode", 3), nullptr) << "three buttons in the group";
    EXPECT_FALSE(options.ShowPage(nullptr, RenderNow::kNo));
}

TEST_F(OptionsPageTest, RenderingWritesEachKindInItsPageForm) {
    // Booleans are stored as text, and 2 counts as true just as 1 does.
    Store(u"Flag", REG_SZ, Sz(u"2"));
    Store(u"Mode", REG_SZ, Sz(u"2"));
    Store(u"Count", REG_SZ, Sz(u"0"));
    Store(u"Ratio", REG_SZ, Sz(u"2.260000"));
    Store(u"Name", REG_SZ, Sz(u"proxy page"));
    // The length is passed because the text contains nulls: a, null, b, null and the closing null
    // make five units. Without it the string would end after the a.
    Store(u"Items", REG_MULTI_SZ, std::u16string(u"a\0b\0\0", 5));
    Store(u"Picks", REG_MULTI_SZ, std::u16string(u"p\0q\0\0", 5));
    Store(u"Hosts", REG_MULTI_SZ, std::u16string(u"x\0\0", 3));
    // The second half of a double list has its own registry value, while the first half uses the
    // plain option name.
    Store(u"HostsOff", REG_MULTI_SZ, std::u16string(u"y\0z\0\0", 5));
    // The options were added without loading and the values stored afterwards, so it is this call
    // that reads them from the registry before writing them into the page.
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kYes));

    EXPECT_TRUE(Element(u"Flag")->Checked());
    EXPECT_FALSE(Element(u"Mode", 0)->Checked());
    // A radio option holds the index of the checked button, so 2 is the third one.
    EXPECT_TRUE(Element(u"Mode", 2)->Checked());
    EXPECT_EQ(FindDiv(browser.Get(), u"Region")->InnerHtml(), u"picked c")
        << "the checked button's onclick ran, so page scripts react to the choice";
    EXPECT_EQ(ValueOf(u"Count"), u"") << "0 shows as an empty field";
    EXPECT_EQ(ValueOf(u"Ratio"), u"2.3") << "one decimal";
    EXPECT_EQ(ValueOf(u"Name"), u"proxy page");
    // Items and Picks have the same option type; the element decides the form, a text field
    // joining the items with commas and a select getting one entry for each.
    EXPECT_EQ(ValueOf(u"Items"), u"a,b");
    EXPECT_EQ(OptionTexts(u"Picks"), (std::vector<std::u16string>{u"p", u"q"}));
    EXPECT_EQ(OptionTexts(u"HostsOn"), std::vector<std::u16string>{u"x"});
    EXPECT_EQ(OptionTexts(u"HostsOff"), (std::vector<std::u16string>{u"y", u"z"}));
}

TEST_F(OptionsPageTest, CommittingReadsThePageAndSavesToTheRegistry) {
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kNo));
    HtmlDocument* document = browser->GetDocument();
    ASSERT_TRUE(Element(u"Flag")->SetChecked(true));
    ASSERT_TRUE(Element(u"Mode", 1)->SetChecked(true));
    ASSERT_TRUE(Element(u"Count")->SetValue(u""));
    ASSERT_TRUE(Element(u"Ratio")->SetValue(u"abc"));
    ASSERT_TRUE(Element(u"Name")->SetValue(u"typed"));
    ASSERT_TRUE(Element(u"Items")->SetValue(u"a, b"));
    FillSelect(*document, *Element(u"Picks"), {u"r", u"s", u"t"}, nullptr);
    // x is in this list and among the entries offered to HostsOn, so only w is added to the page
    // and only w reaches the registry.
    const StringList excluded{u"x"};
    FillSelect(*document, *Element(u"HostsOn"), {u"w", u"x"}, &excluded);
    FillSelect(*document, *Element(u"HostsOff"), {u"v"}, nullptr);
    options.CommitPage(browser.Get());

    EXPECT_EQ(ReadStored(u"Flag")->data, Sz(u"1"));
    EXPECT_EQ(ReadStored(u"Mode")->data, Sz(u"1"));
    EXPECT_EQ(ReadStored(u"Count")->data, Sz(u"0")) << "an empty field reads 0";
    EXPECT_EQ(ReadStored(u"Ratio")->data, Sz(u"0.000000")) << "text that is no number reads 0.0";
    EXPECT_EQ(ReadStored(u"Name")->data, Sz(u"typed"));
    // The text "a, b" is split at the comma alone, so the second item keeps its leading space: a,
    // null, space, b, null, null are six units.
    EXPECT_EQ(ReadStored(u"Items")->data, std::u16string(u"a\0 b\0\0", 6)) << "no trimming";
    EXPECT_EQ(ReadStored(u"Picks")->data, std::u16string(u"r\0s\0t\0\0", 7));
    EXPECT_EQ(ReadStored(u"Hosts")->data, std::u16string(u"w\0\0", 3))
        << "excluded items are left out";
    EXPECT_EQ(ReadStored(u"HostsOff")->data, std::u16string(u"v\0\0", 3));
}

TEST_F(OptionsPageTest, ARadioGroupWithNoneCheckedKeepsItsValue) {
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kNo));
    OptionI* mode = options.FindOption(u"Mode");
    // Set in memory only. The page was shown without rendering, so no button is checked, and
    // reading it back must leave the 2 alone rather than turn it into 0.
    mode->GetValue().SetInt(2);
    mode->ReadFromPage(browser.Get());
    EXPECT_EQ(options.GetInt(u"Mode"), 2);
    ASSERT_TRUE(Element(u"Mode", 0)->SetChecked(true));
    mode->ReadFromPage(browser.Get());
    EXPECT_EQ(options.GetInt(u"Mode"), 0);
}

TEST_F(OptionsPageTest, OkCommitsAndGoesBackOnlyWhenAsked) {
    // Gives the history an earlier entry, without which there would be nowhere to go back to.
    ASSERT_TRUE(NavigateToPage(browser.Get(), LUMEXO_OPTIONS_TEST_DATA, u"start.htm"));
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kNo));
    ASSERT_TRUE(Element(u"Count")->SetValue(u"45"));
    // An event address is the page's own address with the event name added after a slash.
    const EventUrl ok = CrackEventUrl(MakeFileUrl(LUMEXO_OPTIONS_TEST_DATA, u"bindings.htm/OnOk"));

    bool closed = false;
    ASSERT_TRUE(
        options.HandleEventUrl(browser.Get(), nullptr, ok, &closed, GoBackOnOk::kNo, std::nullopt));
    // The caller learns through this flag that OK was pressed; the second call passes null, so the
    // flag is optional.
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadStored(u"Count")->data, Sz(u"45"));
    EXPECT_TRUE(browser->LocationUrl().ends_with(u"bindings.htm")) << "the page stays shown";

    // A new value, so the second check cannot pass on what the first OK stored.
    ASSERT_TRUE(Element(u"Count")->SetValue(u"46"));
    ASSERT_TRUE(options.HandleEventUrl(browser.Get(), nullptr, ok, nullptr, GoBackOnOk::kYes,
                                       std::nullopt));
    EXPECT_EQ(ReadStored(u"Count")->data, Sz(u"46"));
    EXPECT_TRUE(WaitForLocation(u"start.htm"));
}

TEST_F(OptionsPageTest, CancelDropsTheEditsAndGoesBack) {
    Store(u"Name", REG_SZ, Sz(u"stored"));
    ASSERT_TRUE(NavigateToPage(browser.Get(), LUMEXO_OPTIONS_TEST_DATA, u"start.htm"));
    ASSERT_TRUE(options.ShowPage(browser.Get(), RenderNow::kYes));
    ASSERT_TRUE(Element(u"Name")->SetValue(u"edited"));
    // Moves the edit into memory, so that Cancel has to undo it in the option as well as in the
    // page.
    options.FindOption(u"Name")->ReadFromPage(browser.Get());
    EXPECT_EQ(options.GetString(u"Name"), u"edited");
    ASSERT_TRUE(options.HandleEventUrl(
        browser.Get(), nullptr,
        CrackEventUrl(MakeFileUrl(LUMEXO_OPTIONS_TEST_DATA, u"bindings.htm/OnCancel")), nullptr,
        GoBackOnOk::kYes, std::nullopt));
    EXPECT_EQ(options.GetString(u"Name"), u"stored");
    EXPECT_EQ(ValueOf(u"Name"), u"stored") << "the page shows the stored value until it goes";
    // Imitates the commit made when a page is left: it reads the page again, so it would store the
    // edit if Cancel had reset only the option.
    options.CommitPage(browser.Get());
    EXPECT_EQ(ReadStored(u"Name")->data, Sz(u"stored")) << "so leaving the page keeps it";
    EXPECT_TRUE(WaitForLocation(u"start.htm"));
}

}  // namespace
}  // namespace lumexo::test
