// The document operations the options pages and the page details rely on: fields found by id
// or name and index, their values and check states, select lists filled and read, and DIV
// regions rewritten through innerHTML.

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {
namespace {

// Holds one live document per test. A test calls Load first, since Find and OptionTexts read what
// it left.
class HtmlFormsTest : public ::testing::Test {
  protected:
    // Makes a fresh document on each call, so element pointers from an earlier Load must not be
    // used afterwards. A failed ASSERT here ends Load but not the test that called it.
    void Load(std::u16string_view html) {
        m_document = HtmlDocument::CreateLive(u"res:///opt/lumexo.dll/proxies.htm");
        ASSERT_TRUE(m_document->Load(html));
    }
    // Looks up by id or name; the index counts through the matches in document order, and null
    // means there are too few.
    HtmlElement* Find(std::u16string_view id, std::size_t index = 0) {
        return m_document->All().Item(id, index);
    }
    std::vector<std::u16string> OptionTexts(HtmlElement* select) {
        std::vector<std::u16string> texts;
        for (HtmlElement* option : select->Options())
            texts.push_back(option->Text());
        return texts;
    }

    // Owns the elements that the tests handle as raw pointers.
    std::unique_ptr<HtmlDocument> m_document;
};

TEST_F(HtmlFormsTest, TextInputValueReadsAndWrites) {
    Load(
        u"<input id=ProxyTimeOut value='  30 '><input id=ProxyTestPage><textarea id=t>a\nb"
        u"</textarea>");
    HtmlElement* timeout = Find(u"ProxyTimeOut");
    ASSERT_NE(timeout, nullptr);
    EXPECT_TRUE(timeout->IsTextInput());
    // The spaces around the number are kept; trimming is left to the caller.
    EXPECT_EQ(timeout->Value(), u"  30 ");
    // A field without a value attribute reads as empty text, not as having no value.
    EXPECT_EQ(Find(u"ProxyTestPage")->Value(), u"");
    ASSERT_TRUE(Find(u"ProxyTestPage")->SetValue(u"http://x/test & \"q\""));
    EXPECT_EQ(Find(u"ProxyTestPage")->Value(), u"http://x/test & \"q\"");
    // The written value is part of the page: it survives serialisation.
    EXPECT_NE(m_document->Body()->InnerHtml().find(u"value=\"http://x/test &amp; &quot;q&quot;\""),
              std::u16string::npos);

    HtmlElement* area = Find(u"t");
    // A textarea has a value but does not count as a text input, so code that looks for editable
    // fields has to ask for it separately.
    EXPECT_FALSE(area->IsTextInput());
    EXPECT_EQ(area->Value(), u"a\nb");
    ASSERT_TRUE(area->SetValue(u"one\r\ntwo"));
    // Line breaks come back as they were set; \r\n is not turned into \n.
    EXPECT_EQ(area->Value(), u"one\r\ntwo");
    // An element that is no field refuses a value and reports none, which differs from an empty
    // one.
    EXPECT_FALSE(m_document->Body()->SetValue(u"x"));
    EXPECT_FALSE(m_document->Body()->Value().has_value());
}

// A missing type reads as text and PASSWORD is read in lower case. An unknown type keeps its name
// but behaves as a text field. Check boxes and radio buttons without a value read "on".
TEST_F(HtmlFormsTest, InputTypesTellTextFieldsFromTheOthers) {
    Load(
        u"<input id=a><input id=b type=PASSWORD><input id=c type=checkbox>"
        u"<input id=d type=radio name=r><input id=e type=submit><input id=f type=hidden>"
        u"<input id=g type=futuristic>");
    struct {
        const char16_t* id;
        const char16_t* type;
        bool text;
        const char16_t* value;
    } const kCases[] = {
        {u"a", u"text", true, u""},        {u"b", u"password", true, u""},
        {u"c", u"checkbox", false, u"on"}, {u"d", u"radio", false, u"on"},
        {u"e", u"submit", false, u""},     {u"f", u"hidden", false, u""},
        {u"g", u"futuristic", true, u""},
    };
    for (const auto& c : kCases) {
        HtmlElement* input = Find(c.id);
        ASSERT_NE(input, nullptr) << U8(c.id);
        EXPECT_EQ(input->InputType(), c.type) << U8(c.id);
        EXPECT_EQ(input->IsTextInput(), c.text) << U8(c.id);
        EXPECT_EQ(input->Value(), c.value) << U8(c.id);
    }
}

// A radio group is a name within one form. The fourth button shares the name Level but stands
// outside the form, so it is a group of its own and two buttons can be checked at once.
TEST_F(HtmlFormsTest, CheckBoxesAndRadioGroups) {
    Load(
        u"<input type=checkbox id=Enabled checked>"
        u"<form><input type=radio name=Level value=1 checked><input type=radio name=Level value=2>"
        u"<input type=radio name=Level value=3></form>"
        u"<input type=radio name=Level value=other checked>");
    HtmlElement* box = Find(u"Enabled");
    EXPECT_TRUE(box->Checked());
    ASSERT_TRUE(box->SetChecked(false));
    EXPECT_FALSE(box->Checked());
    ASSERT_TRUE(box->SetChecked(true));
    EXPECT_TRUE(box->Checked());

    // Reads the four buttons in page order: 0 to 2 are in the form, 3 is outside it.
    auto checkedStates = [&] {
        std::vector<bool> states;
        for (std::size_t i = 0; i < 4; ++i)
            states.push_back(Find(u"Level", i)->Checked());
        return states;
    };
    EXPECT_EQ(checkedStates(), (std::vector<bool>{true, false, false, true}));
    // Checking the third button of the form's group clears the first, not the one outside.
    ASSERT_TRUE(Find(u"Level", 2)->SetChecked(true));
    EXPECT_EQ(checkedStates(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(Find(u"Level", 2)->Value(), u"3");

    // An element that cannot be checked refuses the change and reads as unchecked.
    EXPECT_FALSE(m_document->Body()->SetChecked(true));
    EXPECT_FALSE(m_document->Body()->Checked());
}

TEST_F(HtmlFormsTest, SelectIsEmptiedFilledAndRead) {
    Load(u"<select id=List><option>old one<option selected>old  two</select>");
    HtmlElement* select = Find(u"List");
    ASSERT_NE(select, nullptr);
    // The two spaces inside the second option are read as one.
    EXPECT_EQ(OptionTexts(select), (std::vector<std::u16string>{u"old one", u"old two"}));
    EXPECT_EQ(select->SelectedIndex(), 1);

    // The way a page helper refills a list: remove(0) while there are options, then add.
    while (!select->Options().empty())
        ASSERT_TRUE(select->RemoveOption(0));
    // With no options left there is nothing to select, which reads as -1.
    EXPECT_EQ(select->SelectedIndex(), -1);
    // The last two entries differ in the case of one letter, and both must stay.
    for (const char16_t* item : {u"10.0.0.1:80", u"Gate.lan:8080", u"gate.lan:8080"})
        ASSERT_TRUE(select->AddOption(m_document->CreateOption(item, item, false)));
    EXPECT_EQ(OptionTexts(select),
              (std::vector<std::u16string>{u"10.0.0.1:80", u"Gate.lan:8080", u"gate.lan:8080"}));
    // A single-line list shows its first option until another is chosen.
    EXPECT_EQ(select->SelectedIndex(), 0);
    ASSERT_TRUE(select->SetSelectedIndex(2));
    EXPECT_EQ(select->SelectedIndex(), 2);
    EXPECT_EQ(select->Value(), u"gate.lan:8080");
    // Three options have the indices 0 to 2. An index of 3 is refused and the selection stays
    // where it was.
    EXPECT_FALSE(select->SetSelectedIndex(3));
    EXPECT_EQ(select->SelectedIndex(), 2);

    // Insertion before an index, and the collections follow.
    ASSERT_TRUE(select->AddOption(m_document->CreateOption(u"first", u"1", false), 0));
    EXPECT_EQ(select->Options().front()->Text(), u"first");
    // Three options plus the one inserted in front; the document's own lists see it too.
    EXPECT_EQ(m_document->GetElementsByTagName(u"option").Length(), 4u);
    // The last valid index is 3, so 4 is one past the end.
    EXPECT_FALSE(select->RemoveOption(4));
    // A select list takes option elements and refuses a div.
    EXPECT_FALSE(select->AddOption(m_document->CreateElement(u"div")));
}

TEST_F(HtmlFormsTest, DivInnerHtmlIsSetAndReadBackThroughAll) {
    Load(u"<div id=ProxyList>old <b>rows</b></div><div id=Other></div>");
    // Found by tag in any case, then by id within that collection.
    HtmlElement* div = m_document->Body()->GetElementsByTagName(u"DIV").Item(u"ProxyList");
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->InnerHtml(), u"old <b>rows</b>");
    // Markup as a script might build it, with tags in mixed case, unquoted values and a bare
    // nowrap, which the parser has to accept.
    const char16_t* kTable =
        u"<table border=0 width=100%><tr><td width=8%><DIV id=Enabled7>&nbsp;<INPUT "
        u"type=checkbox id=EnableProxy7 name=EnableProxy7 onclick=OnEnable(id)></DIV></td>"
        u"<td nowrap><p class=proxy>10.0.0.1:80</p></td><td><DIV id=Speed7></DIV></td></tr>"
        u"</table>";
    ASSERT_TRUE(div->SetInnerHtml(kTable));
    // The new elements are in the document's collections at once.
    HtmlElement* box = m_document->All().Item(u"EnableProxy7");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->InputType(), u"checkbox");
    // The box hangs below the DIV in the cell, not below the cell itself.
    EXPECT_EQ(box->Parent(), m_document->All().Item(u"Enabled7"));
    ASSERT_NE(m_document->All().Item(u"Speed7"), nullptr);
    // The cells are separated by a tab. The first holds a no-break space and the check box, which
    // adds no text, and the empty last cell adds nothing, not even a tab.
    EXPECT_EQ(div->InnerText(), u"\u00a0\t10.0.0.1:80");
    // Read back as the page now holds it; a cell redraw replaces one DIV only.
    ASSERT_TRUE(m_document->All().Item(u"Speed7")->SetInnerHtml(u"<p class=proxy>12.5</p>"));
    // Comes back with quotes around the class, so the text read need not equal the text that was
    // set.
    EXPECT_EQ(m_document->All().Item(u"Speed7")->InnerHtml(), u"<p class=\"proxy\">12.5</p>");
    EXPECT_NE(div->InnerHtml().find(u"<div id=\"Speed7\"><p class=\"proxy\">12.5</p></div>"),
              std::u16string::npos);
    // Emptying it removes the elements from the collections.
    ASSERT_TRUE(div->SetInnerHtml(u""));
    // A lookup by the old name must find nothing once its element has left the page.
    EXPECT_EQ(m_document->All().Item(u"EnableProxy7"), nullptr);
    EXPECT_EQ(div->InnerHtml(), u"");
    EXPECT_FALSE(m_document->GetElementsByTagName(u"input").Length());
}

// An img or input cannot have content. The call fails and the page stays as it was, so no b
// element turns up anywhere.
TEST_F(HtmlFormsTest, ElementsThatHoldNothingRefuseInnerHtml) {
    Load(u"<img id=i><input id=t>");
    EXPECT_FALSE(Find(u"i")->SetInnerHtml(u"<b>x</b>"));
    EXPECT_FALSE(Find(u"t")->SetInnerHtml(u"x"));
    EXPECT_EQ(m_document->GetElementsByTagName(u"b").Length(), 0u);
}

TEST_F(HtmlFormsTest, FocusFollowsTheElement) {
    Load(u"<input id=a><input id=b>");
    // Loading a page does not focus its first field by itself.
    EXPECT_EQ(m_document->FocusedElement(), nullptr);
    Find(u"b")->Focus();
    EXPECT_EQ(m_document->FocusedElement(), Find(u"b"));
    // A focused element that leaves the page takes the focus with it.
    ASSERT_TRUE(m_document->Body()->SetInnerHtml(u"<input id=c>"));
    // The focus becomes empty; it neither stays on the removed element nor moves to the new input.
    EXPECT_EQ(m_document->FocusedElement(), nullptr);
}

}  // namespace
}  // namespace lumexo
