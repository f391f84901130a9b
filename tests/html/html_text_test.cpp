// Inner text, inner HTML and text ranges over the document's text.

#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/html/visible_text.h"

namespace lumexo {
namespace {

// Each case loads into an off-screen document of its own, so nothing carries over. The cases fix
// where lines break as well as how spaces collapse: a break is \r\n and comes after a block as
// well as before it, so "three", which follows the closed div, starts a new line. The text does
// not end with a break, even when a block closes last.
TEST(HtmlTextTest, InnerTextIsTheVisibleText) {
    struct {
        const char* name;
        const char16_t* html;
        const char16_t* expected;
    } const kCases[] = {
        {"white space collapses", u"  a \n\t b  ", u"a b"},
        {"single spaces stay, runs collapse across elements",
         u"one two  three<b> four </b>\tfive <i>six</i>", u"one two three four five six"},
        {"script, style and head stay out",
         u"<head><title>T</title><style>p{}</style></head><body>x<script>var s='y';</script>z"
         u"<noscript>n</noscript></body>",
         u"xz"},
        {"blocks start lines", u"one<div>two</div>three<p>four</p>",
         u"one\r\ntwo\r\nthree\r\nfour"},
        {"br breaks a line, twice gives an empty one", u"a<br>b<br><br>c", u"a\r\nb\r\n\r\nc"},
        {"nested blocks give one break", u"<div><div><p>a</p></div></div><div>b</div>", u"a\r\nb"},
        {"inline elements join", u"host<b>.example</b><i>:8080</i>", u"host.example:8080"},
        {"table cells are tab separated",
         u"<table><tr><td>10.0.0.1<td>80</tr><tr><td><div>h</div><td><p>1</p></table>",
         u"10.0.0.1\t80\r\nh\t1"},
        {"pre keeps its white space", u"<pre>a  b\n c</pre>", u"a  b\r\n c"},
        {"entities are decoded", u"a&amp;b&nbsp;&lt;c&gt;", u"a&b\u00a0<c>"},
        {"no text at all", u"<img src=x><input value=v>", u""},
    };
    for (const auto& c : kCases) {
        auto document = HtmlDocument::CreateOffScreen();
        ASSERT_TRUE(document->Load(c.html)) << c.name;
        EXPECT_EQ(U8(document->Body()->InnerText()), U8(c.expected)) << c.name;
        // The comparison that makes no copy agrees, and tells a prefix or a longer text apart.
        const std::u16string expected = c.expected;
        EXPECT_TRUE(VisibleTextIs(*document->Body(), expected)) << c.name;
        // One character too many must not match, which catches a comparison that stops where the
        // document's text ends.
        EXPECT_FALSE(VisibleTextIs(*document->Body(), expected + u"x")) << c.name;
        // The empty text has no shorter form: size() - 1 would wrap round, substr would return the
        // empty string again, and that does match the document.
        if (!expected.empty()) {
            EXPECT_FALSE(VisibleTextIs(*document->Body(), expected.substr(0, expected.size() - 1)))
                << c.name;
        }
    }
}

// The markup is written out from the parsed tree, not copied from the source, so case, quoting and
// missing end tags come back in one form. Text was decoded on loading and is escaped again: &lt;
// becomes a bare sign in the tree and &lt; in the result. Script text is the exception, because a
// parser does not decode entities there and escaping would change the script.
TEST(HtmlTextTest, InnerHtmlSerialisesTheContent) {
    struct {
        const char* name;
        const char16_t* html;
        const char16_t* expected;
    } const kCases[] = {
        {"tags lower case, attributes quoted", u"<DIV ID=a Class='x y'>t</DIV>",
         u"<div id=\"a\" class=\"x y\">t</div>"},
        {"void elements have no end tag", u"a<BR>b<img src=\"p.gif\">",
         u"a<br>b<img src=\"p.gif\">"},
        {"text is escaped", u"1 &lt; 2 &amp; 3 &gt; 0&nbsp;", u"1 &lt; 2 &amp; 3 &gt; 0&nbsp;"},
        {"attribute quotes are escaped", u"<a title='say \"hi\"' href=x>y</a>",
         u"<a title=\"say &quot;hi&quot;\" href=\"x\">y</a>"},
        {"script text stays raw", u"x<script>if (a < b && c) x();</script>",
         u"x<script>if (a < b && c) x();</script>"},
        {"comments are kept", u"a<!-- note -->b", u"a<!-- note -->b"},
        {"the parser closes what is open", u"<p>a<p>b", u"<p>a</p><p>b</p>"},
    };
    for (const auto& c : kCases) {
        auto document = HtmlDocument::CreateOffScreen();
        ASSERT_TRUE(document->Load(c.html)) << c.name;
        EXPECT_EQ(U8(document->Body()->InnerHtml()), U8(c.expected)) << c.name;
    }
}

TEST(HtmlTextTest, InnerHtmlParsesInTheContextOfItsElement) {
    auto document = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(document->Load(u"<table><tbody id=rows></tbody></table><select id=s></select>"));
    HtmlElement* rows = document->GetElementById(u"rows");
    // Rows and cells are kept because the fragment is parsed as content of a tbody. Parsed as body
    // content, the row and cell tags would be dropped and just the letter would remain.
    ASSERT_TRUE(rows->SetInnerHtml(u"<tr><td>a</td></tr>"));
    EXPECT_EQ(rows->InnerHtml(), u"<tr><td>a</td></tr>");
    HtmlElement* select = document->GetElementById(u"s");
    // Neither option has an end tag. The second start tag closes the first option, so two siblings
    // result and not one inside the other.
    ASSERT_TRUE(select->SetInnerHtml(u"<option>x<option>y"));
    EXPECT_EQ(select->Options().size(), 2u);
}

// The page's text is "before first link middle  after third", and the tests rest on the offsets in
// it: link one covers 7 to 17, link two and its image are both the empty range at 25, and link
// three covers 32 to 37. Changing the page in SetUp moves these offsets and the expected results
// with them.
class HtmlTextRangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_document = HtmlDocument::CreateLive(u"http://host/");
        ASSERT_TRUE(
            m_document->Load(u"<p>before <a id=one href=1.htm>first link</a> middle "
                             u"<a id=two href=2.htm><img id=pic src=p.gif></a> after "
                             u"<a id=three href=3.htm>third</a></p><script>ignored()</script>"));
    }
    // The range is made by the body and then moved, since an element such as a link makes none
    // itself. The id has to exist in the page, because the looked-up element is dereferenced.
    HtmlTextRange RangeOf(std::u16string_view id) {
        auto range = m_document->Body()->CreateTextRange();
        EXPECT_TRUE(range.has_value());
        EXPECT_TRUE(range->MoveToElementText(*m_document->GetElementById(id)));
        return *range;
    }
    // The selection test of the page reader, written out.
    bool InSelection(std::u16string_view id) {
        HtmlTextRange selection = m_document->SelectionRange();
        HtmlTextRange element = RangeOf(id);
        // The first comparison sets the selection's start against its own end and so rules out an
        // empty selection. The other two ask that it start no later than the element and end no
        // earlier. With 7 to 25 selected, the image at 25 counts as inside; with 7 to 12 selected,
        // link one, which ends at 17, does not.
        return selection.CompareEndPoints(u"StartToEnd", selection) != 0 &&
               selection.CompareEndPoints(u"StartToStart", element) < 1 &&
               selection.CompareEndPoints(u"EndToEnd", element) >= 0;
    }

    std::unique_ptr<HtmlDocument> m_document;
};

TEST_F(HtmlTextRangeTest, RangesCoverTheBodyAndElements) {
    auto body = m_document->Body()->CreateTextRange();
    ASSERT_TRUE(body.has_value());
    // Two spaces stand between "middle" and "after": the image lies between them, so they do not
    // collapse into one.
    EXPECT_EQ(body->Text(), u"before first link middle  after third");
    EXPECT_EQ(RangeOf(u"one").Text(), u"first link");
    EXPECT_TRUE(RangeOf(u"pic").IsEmpty());
    EXPECT_EQ(RangeOf(u"pic").Start(), RangeOf(u"two").Start());
    // Only the body makes ranges, and only over elements of its own document.
    EXPECT_FALSE(m_document->GetElementById(u"one")->CreateTextRange().has_value());
    auto other = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(other->Load(u"<b id=x>x</b>"));
    EXPECT_FALSE(body->MoveToElementText(*other->GetElementById(u"x")));
    // The head belongs to the same document but lies outside the body, so it has no place in the
    // body's text.
    EXPECT_FALSE(body->MoveToElementText(*m_document->GetElementsByTagName(u"head").Item(0)));
}

// The first word of each name picks the point of the range the call is made on, the second the
// point of the argument. For link one against itself, StartToEnd compares 7 with 17 and gives -1,
// while EndToStart compares 17 with 7 and gives 1.
TEST_F(HtmlTextRangeTest, CompareEndPointsOrdersThePoints) {
    HtmlTextRange one = RangeOf(u"one");
    HtmlTextRange three = RangeOf(u"three");
    struct {
        const char16_t* how;
        int oneToThree;
        int oneToOne;
    } const kCases[] = {
        {u"StartToEnd", -1, -1},
        {u"StartToStart", -1, 0},
        {u"EndToStart", -1, 1},
        {u"EndToEnd", -1, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(one.CompareEndPoints(c.how, three), c.oneToThree) << U8(c.how);
        // Link three lies wholly after link one, so whichever points are compared the answer is 1;
        // the expression yields 1 for each row, as oneToThree is -1 throughout.
        EXPECT_EQ(three.CompareEndPoints(c.how, one), -c.oneToThree == 0 ? 0 : 1) << U8(c.how);
        EXPECT_EQ(one.CompareEndPoints(c.how, one), c.oneToOne) << U8(c.how);
    }
    // The names are matched by exact case, and an unknown one gives no value instead of a number.
    EXPECT_FALSE(one.CompareEndPoints(u"startToEnd", three).has_value());
    // Offsets into two different documents have no common order, so this comparison gives no value
    // either.
    auto other = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(other->Load(u"x"));
    EXPECT_FALSE(
        one.CompareEndPoints(u"StartToEnd", *other->Body()->CreateTextRange()).has_value());
}

TEST_F(HtmlTextRangeTest, TheSelectionDecidesWhichElementsLieInsideIt) {
    struct {
        const char* name;
        const char16_t* selected;  // null: nothing selected
        bool one, two, pic, three;
    } const kCases[] = {
        {"nothing selected", nullptr, false, false, false, false},
        {"exactly the first link", u"first link", true, false, false, false},
        {"part of the first link", u"first", false, false, false, false},
        {"from the first link to the image", u"first link middle ", true, true, true, false},
        {"everything", u"before first link middle  after third", true, true, true, true},
        {"the last words", u"after third", false, false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps the selection of the previous case out of this one, which matters
        // for a case that selects nothing.
        m_document->ClearSelection();
        if (c.selected) {
            auto range = m_document->Body()->CreateTextRange();
            // A successful search narrows the range to the words found, and that narrowed range
            // becomes the selection.
            ASSERT_TRUE(range->FindText(c.selected));
            m_document->SetSelection(*range);
        }
        EXPECT_EQ(InSelection(u"one"), c.one);
        EXPECT_EQ(InSelection(u"two"), c.two);
        EXPECT_EQ(InSelection(u"pic"), c.pic);
        EXPECT_EQ(InSelection(u"three"), c.three);
    }
}

TEST_F(HtmlTextRangeTest, RangesFollowChangesOfTheText) {
    HtmlTextRange three = RangeOf(u"three");
    ASSERT_TRUE(m_document->Body()->SetInnerHtml(u"<b id=short>x</b>"));
    // The old offsets now lie past the end: they are clamped to the text.
    EXPECT_EQ(three.Start(), 1u);
    EXPECT_TRUE(three.IsEmpty());
    EXPECT_EQ(RangeOf(u"short").Text(), u"x");
}

}  // namespace
}  // namespace lumexo
