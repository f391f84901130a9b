/*
 * Checks an HTML document from the outside: markup is loaded, then the element lists, links, ready
 * states, notifications and attributes are compared with what the markup should give. The tests
 * make their own documents, so none depends on another having run. Off-screen documents are
 * created without an address, while live ones get one that their links are resolved against. The
 * helpers at the top turn a collection and a walk of the real tree into plain lists, so that the
 * document's element list can be checked against the tree itself. Several tests load a document
 * more than once, because lists, kept nodes and observers have to behave across a reload.
 */
#include "platform/html/html_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {
namespace {

// Keeps the order of the collection, so comparing the result checks the order and the number of
// elements as well as their names.
std::vector<std::u16string> TagsOf(const HtmlElementCollection& collection) {
    std::vector<std::u16string> tags;
    for (HtmlElement* element : collection.Elements())
        tags.push_back(element->TagName());
    return tags;
}

// The elements below `element` in document order, found by walking the tree itself.
void WalkElements(const HtmlElement& element, std::vector<const HtmlElement*>& out) {
    // The parent goes in before its children, which is document order. Text and comments give no
    // element and are skipped. The recursion goes as deep as the tree does.
    out.push_back(&element);
    for (const auto& child : element.ChildNodes()) {
        if (const HtmlElement* childElement = child->AsElement())
            WalkElements(*childElement, out);
    }
}

// Gives an empty list for a document that has no root element.
std::vector<const HtmlElement*> WalkedElements(const HtmlDocument& document) {
    std::vector<const HtmlElement*> out;
    if (document.DocumentElement())
        WalkElements(*document.DocumentElement(), out);
    return out;
}

// The pointers become const so that the list has the type of WalkedElements. Comparing the two
// then checks that they hold the very same elements, not merely equal tags.
std::vector<const HtmlElement*> AllElementsOf(const HtmlDocument& document) {
    const auto& all = document.All().Elements();
    return std::vector<const HtmlElement*>(all.begin(), all.end());
}

TEST(HtmlDocumentTest, AllListsEveryElementInDocumentOrder) {
    auto document = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(document->Load(u"<title>T</title><p>a<b>b</b></p><DIV id=x><img></DIV>"));
    // The markup names neither html, head nor body: the parser adds them and puts the title into
    // the head.
    EXPECT_EQ(TagsOf(document->All()),
              (std::vector<std::u16string>{u"html", u"head", u"title", u"body", u"p", u"b", u"div",
                                           u"img"}));
    // Tag names are looked up without regard to case, and the DIV of the markup is listed as
    // "div".
    EXPECT_EQ(TagsOf(document->GetElementsByTagName(u"DIV")),
              (std::vector<std::u16string>{u"div"}));
    ASSERT_NE(document->Body(), nullptr);
    EXPECT_EQ(document->Body()->TagName(), u"body");
    // A search from an element covers what is below it, so body itself is missing from the list.
    EXPECT_EQ(TagsOf(document->Body()->GetElementsByTagName(u"*")),
              (std::vector<std::u16string>{u"p", u"b", u"div", u"img"}));
    // Counting from 0: html, head, title, body, p, b, div, which puts the div at 6.
    EXPECT_EQ(document->GetElementById(u"x"), document->All().Item(6));
    // Ids, unlike tag names, compare with case.
    EXPECT_EQ(document->GetElementById(u"X"), nullptr);
    EXPECT_EQ(AllElementsOf(*document), WalkedElements(*document));
    // The list follows later changes and the next load.
    ASSERT_TRUE(document->GetElementById(u"x")->SetInnerHtml(u"<i>1</i><u>2</u>"));
    // The img that was inside the div is gone, and the new i and u stand in its place in the
    // order.
    EXPECT_EQ(TagsOf(document->All()),
              (std::vector<std::u16string>{u"html", u"head", u"title", u"body", u"p", u"b", u"div",
                                           u"i", u"u"}));
    ASSERT_TRUE(document->Load(u"<ul><li>1<li>2</ul>"));
    // The second li closes the first, so both are children of the ul, and no element of the first
    // page is left over.
    EXPECT_EQ(TagsOf(document->All()),
              (std::vector<std::u16string>{u"html", u"head", u"body", u"ul", u"li", u"li"}));
    EXPECT_EQ(AllElementsOf(*document), WalkedElements(*document));
}

// Ids and names share one count in document order. For "Mode" the two radio buttons are 0 and 1
// through their names, and the div is 2 through its id.
TEST(HtmlDocumentTest, ItemFindsTheIndexthElementByIdOrName) {
    auto document = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(
        document->Load(u"<input type=radio name=Mode value=a id=first>"
                       u"<input type=radio name=Mode value=b>"
                       u"<div id=Mode>c</div>"
                       u"<input name=mode value=d>"));
    auto all = document->All();
    struct {
        const char16_t* name;
        std::size_t index;
        const char16_t* expectedTag;  // null: no element
        // Null leaves the value unchecked, as for the div.
        const char16_t* expectedValue;
    } const kCases[] = {
        {u"Mode", 0, u"input", u"a"},
        {u"Mode", 1, u"input", u"b"},
        {u"Mode", 2, u"div", nullptr},
        {u"Mode", 3, nullptr, nullptr},  // names compare with case: "mode" is another name
        {u"mode", 0, u"input", u"d"},
        {u"first", 0, u"input", u"a"},
        {u"first", 1, nullptr, nullptr},
        {u"missing", 0, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(U8(c.name) + " #" + std::to_string(c.index));
        HtmlElement* element = all.Item(c.name, c.index);
        if (!c.expectedTag) {
            EXPECT_EQ(element, nullptr);
            // A row that expects no element ends here, since the checks below need one.
            continue;
        }
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->TagName(), c.expectedTag);
        if (c.expectedValue) {
            EXPECT_EQ(element->Value(), c.expectedValue);
        }
    }
}

TEST(HtmlDocumentTest, LinksReadAbsoluteInLiveDocumentsAndAfterTheBlankPageOffScreen) {
    const char16_t* kPage =
        u"<a href=page.htm>1</a><a href=/root.htm>2</a><a href=http://other/x>3</a>"
        u"<a href='#top'>4</a><a>5</a><img src=pic.gif><embed src=movie.swf>"
        u"<iframe src=inner.htm></iframe><area href=../up.htm>";
    struct {
        const char* name;
        DocumentMode mode;
        std::vector<std::u16string> expected;
    } const kCases[] = {
        {"off-screen",
         DocumentMode::kOffScreen,
         {u"a about:blankpage.htm", u"a about:/root.htm", u"a http://other/x", u"a about:blank#top",
          u"a -", u"img about:blankpic.gif", u"embed movie.swf", u"iframe inner.htm",
          u"area about:blank../up.htm"}},
        {"live",
         DocumentMode::kLive,
         {u"a http://host/dir/page.htm", u"a http://host/root.htm", u"a http://other/x",
          u"a http://host/dir/index.htm#top", u"a -", u"img http://host/dir/pic.gif",
          u"embed movie.swf", u"iframe inner.htm", u"area http://host/up.htm"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto document = c.mode == DocumentMode::kLive
                            ? HtmlDocument::CreateLive(u"http://host/dir/index.htm")
                            : HtmlDocument::CreateOffScreen();
        ASSERT_TRUE(document->Load(kPage));
        std::vector<std::u16string> found;
        for (HtmlElement* element : document->Body()->GetElementsByTagName(u"*").Elements()) {
            // Links carry an href and the other elements a src. An anchor with neither is recorded
            // as "-", so it still takes its place in the expected list.
            auto link = element->Href() ? element->Href() : element->Src();
            found.push_back(element->TagName() + u" " + link.value_or(u"-"));
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST(HtmlDocumentTest, ABaseElementMovesTheBaseOfLiveLinks) {
    auto document = HtmlDocument::CreateLive(u"http://host/a/b.htm");
    ASSERT_TRUE(document->Load(u"<base href=http://cdn/c/><a href=x.htm>x</a>"));
    EXPECT_EQ(document->GetElementsByTagName(u"a").Item(0)->Href(), u"http://cdn/c/x.htm");
}

TEST(HtmlDocumentTest, LoadingGoesThroughTheReadyStatesToComplete) {
    // Notes the states it is told about and can take itself off the document from inside the
    // callback, so the document has to cope with its observer list changing while it goes through
    // it.
    struct Recorder : ReadyStateObserverI {
        void OnReadyStateChanged(HtmlDocument& document, ReadyState state) override {
            states.push_back(static_cast<int>(state));
            if (state == ReadyState::kComplete && removeWhenComplete)
                document.RemoveReadyStateObserver(this);
        }
        std::vector<int> states;
        bool removeWhenComplete = false;
    };
    // Created before the recorder, so it is destroyed after it. The recorder has removed itself by
    // then, which leaves the document no pointer to a dead observer.
    auto document = HtmlDocument::CreateOffScreen();
    EXPECT_EQ(document->GetReadyState(), ReadyState::kUninitialized);
    Recorder recorder;
    recorder.removeWhenComplete = true;
    document->AddReadyStateObserver(&recorder);
    ASSERT_TRUE(document->Load(u"<p>x</p>"));
    EXPECT_EQ(document->GetReadyState(), ReadyState::kComplete);
    // The numbers are the enum's values in the order reported; a load does not report a state 2.
    EXPECT_EQ(recorder.states, (std::vector<int>{1, 3, 4}));
    // It removed itself while being told; the next load does not reach it.
    ASSERT_TRUE(document->Load(u""));
    EXPECT_EQ(recorder.states.size(), 3u);
}

TEST(HtmlDocumentTest, AnEmptyTextGivesAnEmptyBody) {
    auto document = HtmlDocument::CreateOffScreen();
    // Empty text is a valid page, so the load succeeds and still builds the usual skeleton.
    ASSERT_TRUE(document->Load(u""));
    ASSERT_NE(document->Body(), nullptr);
    EXPECT_TRUE(document->Body()->ChildNodes().empty());
    EXPECT_EQ(document->Body()->InnerText(), u"");
    EXPECT_EQ(document->All().Length(), 3u);  // html, head, body
}

TEST(HtmlDocumentTest, AFramePageHasItsFramesetAsBody) {
    auto document = HtmlDocument::CreateLive(u"http://host/");
    ASSERT_TRUE(
        document->Load(u"<frameset cols=*,*><frame src=a.htm><frame src=b.htm></frameset>"));
    ASSERT_NE(document->Body(), nullptr);
    // In a frame page the frameset takes the place of the body element, so callers of Body() must
    // not assume its tag.
    EXPECT_EQ(document->Body()->TagName(), u"frameset");
    auto frames = document->GetElementsByTagName(u"frame");
    ASSERT_EQ(frames.Length(), 2u);
    EXPECT_TRUE(frames.Item(1)->IsFrameBase());
    EXPECT_EQ(frames.Item(1)->Src(), u"b.htm");
}

// Keeps three nodes: one from a page that is replaced, one from the page that is current when the
// document goes, and one made by SetInnerHtml. The inner block ends the document's life before the
// nodes are read.
TEST(HtmlDocumentTest, NodesKeptByACallerOutliveTheirDocument) {
    // The nodes of one parse share their memory: what a caller keeps must stay whole when the
    // rest of its page goes, by a new load or with the document.
    std::shared_ptr<HtmlNode> kept;
    std::shared_ptr<HtmlNode> keptAcrossLoad;
    std::shared_ptr<HtmlNode> keptFromFragment;
    {
        auto document = HtmlDocument::CreateOffScreen();
        ASSERT_TRUE(document->Load(u"<p id=old>old <b>page</b></p>"));
        keptAcrossLoad = document->GetElementById(u"old")->shared_from_this();
        ASSERT_TRUE(document->Load(u"<input id=f value=v><div id=d></div>"));
        kept = document->GetElementById(u"f")->shared_from_this();
        ASSERT_TRUE(document->GetElementById(u"d")->SetInnerHtml(u"<span id=s>set</span>"));
        keptFromFragment = document->GetElementById(u"s")->shared_from_this();
        // The document is still alive here, but the node left it with the second load and must no
        // longer point to it.
        EXPECT_EQ(keptAcrossLoad->Document(), nullptr);
    }
    ASSERT_NE(kept->AsElement(), nullptr);
    // The link to the document has been cleared, so a holder can tell that the page is gone
    // instead of following a dead pointer.
    EXPECT_EQ(kept->Document(), nullptr);
    EXPECT_EQ(kept->AsElement()->Value(), u"v");
    ASSERT_NE(keptAcrossLoad->AsElement(), nullptr);
    // Holding the paragraph keeps its whole subtree: the text inside the b element is still there.
    EXPECT_EQ(keptAcrossLoad->AsElement()->InnerText(), u"old page");
    ASSERT_NE(keptFromFragment->AsElement(), nullptr);
    EXPECT_EQ(keptFromFragment->AsElement()->InnerHtml(), u"set");
}

TEST(HtmlDocumentTest, AReloadTakesBackThePreviousPageOnlyWhenNothingOfItIsKept) {
    // The second page has the shape of the first, so that its nodes and text would land on
    // those of the first if their memory were taken back while something of it is held.
    const std::u16string first = u"<p id=p title=\"first title\">first text of the page</p>";
    const std::u16string second = u"<p id=p title=\"other title\">other text of the page</p>";
    // What is held from the first page: nothing, the paragraph, just its text node, or a weak
    // reference to the paragraph that must not keep it alive.
    enum class Keep { kNothing, kElement, kText, kWeakElement };
    for (Keep keep : {Keep::kNothing, Keep::kElement, Keep::kText, Keep::kWeakElement}) {
        SCOPED_TRACE(static_cast<int>(keep));
        auto document = HtmlDocument::CreateOffScreen();
        std::shared_ptr<HtmlNode> strong;
        std::weak_ptr<HtmlNode> weak;
        // Loads first, second and first again. The titles have equal length, and so do the texts,
        // so wrongly reused memory would show as the other page's words.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(document->Load(round % 2 == 0 ? first : second));
            HtmlElement* paragraph = document->GetElementById(u"p");
            ASSERT_NE(paragraph, nullptr);
            EXPECT_EQ(paragraph->GetAttribute(u"title"),
                      round % 2 == 0 ? u"first title" : u"other title");
            EXPECT_EQ(paragraph->InnerText(),
                      round % 2 == 0 ? u"first text of the page" : u"other text of the page");
            // Something is taken in round 0 alone; the two later loads then run while it is held.
            if (round != 0)
                continue;
            if (keep == Keep::kElement)
                strong = paragraph->shared_from_this();
            else if (keep == Keep::kText)
                strong = paragraph->ChildNodes().front();
            else if (keep == Keep::kWeakElement)
                weak = paragraph->weak_from_this();
        }
        switch (keep) {
            case Keep::kNothing:
                break;
            case Keep::kElement:
                EXPECT_EQ(strong->Document(), nullptr);
                // The children of a kept element are cut off from the document as well, not just
                // the element itself.
                EXPECT_EQ(strong->ChildNodes().front()->Document(), nullptr);
                EXPECT_EQ(strong->AsElement()->GetAttribute(u"title"), u"first title");
                EXPECT_EQ(strong->AsElement()->InnerText(), u"first text of the page");
                break;
            case Keep::kText:
                EXPECT_EQ(strong->Document(), nullptr);
                // Holding a child does not keep its parent: the paragraph went with the reload,
                // and the link to it was cleared.
                EXPECT_EQ(strong->Parent(), nullptr);
                // The cast is valid because the paragraph's first child is its text.
                EXPECT_EQ(static_cast<const HtmlTextNode&>(*strong).Data(),
                          u"first text of the page");
                break;
            case Keep::kWeakElement:
                // A weak reference does not hold the page back, so the paragraph is gone after the
                // reload.
                EXPECT_EQ(weak.lock(), nullptr);
                break;
        }
    }
}

TEST(HtmlDocumentTest, ParsedAttributesReadInAnyCaseAndChange) {
    auto document = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(
        document->Load(u"<div id=d DATA-Long=\"a value longer than a short string\" "
                       u"Title=\"caf\u00e9 \U0001F600\">"
                       u"</div>"));
    HtmlElement* div = document->GetElementById(u"d");
    ASSERT_NE(div, nullptr);
    struct Read {
        std::u16string_view name;
        // Empty when the attribute is absent, which is different from an attribute with an empty
        // value.
        std::optional<std::u16string> value;
    };
    // The same attribute is read in several spellings. "titl" and "titles" make sure that the
    // whole name is compared and not just its beginning, and the empty name finds nothing.
    const Read reads[] = {
        {u"data-long", u"a value longer than a short string"},
        {u"DATA-LONG", u"a value longer than a short string"},
        {u"Data-Long", u"a value longer than a short string"},
        {u"title", u"caf\u00e9 \U0001F600"},
        {u"TITLE", u"caf\u00e9 \U0001F600"},
        {u"titl", std::nullopt},
        {u"titles", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Read& read : reads) {
        EXPECT_EQ(div->GetAttribute(read.name), read.value) << U8(read.name);
        EXPECT_EQ(div->HasAttribute(read.name), read.value.has_value()) << U8(read.name);
    }
    // Names are stored in lower case, in the order written.
    std::vector<std::u16string> names;
    for (const HtmlAttribute& attribute : div->Attributes())
        names.push_back(attribute.name.Str());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"id", u"data-long", u"title"}));

    // Changing a parsed value, adding one, and removing one by another case.
    div->SetAttribute(u"DATA-long", u"changed");
    // A new attribute goes to the end. Once title is removed the order is id, data-long, lang, and
    // the indices used further down rely on that.
    div->SetAttribute(u"Lang", u"en");
    div->RemoveAttribute(u"TiTlE");
    EXPECT_EQ(div->GetAttribute(u"data-long"), u"changed");
    EXPECT_EQ(div->GetAttribute(u"lang"), u"en");
    EXPECT_FALSE(div->HasAttribute(u"title"));
    EXPECT_EQ(div->InnerHtml(), u"");
    // Written back, the names are in lower case and the values in quotes, whichever way the page
    // spelled them.
    EXPECT_EQ(document->Body()->InnerHtml(),
              u"<div id=\"d\" data-long=\"changed\" lang=\"en\"></div>");
    // A value set from the attribute's own text, or another's, is a copy of it.
    div->SetAttribute(u"data-long", div->Attributes()[1].value);
    // Index 2 is lang, so the id becomes "en". The argument refers into the list that the call is
    // changing, so the value has to be copied properly before its source can be disturbed.
    div->SetAttribute(u"id", div->Attributes()[2].value);
    EXPECT_EQ(div->GetAttribute(u"data-long"), u"changed");
    EXPECT_EQ(div->GetAttribute(u"id"), u"en");
}

// Covers both ways an element comes about, CreateElement and the parser, since both must lower the
// tag's case.
TEST(HtmlDocumentTest, MadeElementsTakeTheKindOfTheirTag) {
    auto document = HtmlDocument::CreateOffScreen();
    struct Case {
        std::u16string_view written;
        std::u16string_view name;
        ElementKind kind;
        bool textElement;
    };
    // An unknown or even an empty tag still gives an element, of kind kOther. Being a text element
    // is separate from the kind: span and my-widget are both kOther, and the first alone is a text
    // element.
    const Case cases[] = {
        {u"IMG", u"img", ElementKind::kImage, false},
        {u"a", u"a", ElementKind::kAnchor, true},
        {u"Span", u"span", ElementKind::kOther, true},
        {u"div", u"div", ElementKind::kDiv, false},
        {u"My-Widget", u"my-widget", ElementKind::kOther, false},
        {u"", u"", ElementKind::kOther, false},
    };
    for (const Case& c : cases) {
        auto element = document->CreateElement(c.written);
        EXPECT_EQ(element->TagName(), c.name) << U8(c.written);
        EXPECT_EQ(element->Kind(), c.kind) << U8(c.written);
        EXPECT_EQ(element->IsTextElement(), c.textElement) << U8(c.written);
    }
    // Parsed elements of unknown tags keep the page's name.
    ASSERT_TRUE(document->Load(u"<My-Widget id=w>text</My-Widget>"));
    HtmlElement* widget = document->GetElementById(u"w");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->TagName(), u"my-widget");
    EXPECT_EQ(widget->InnerText(), u"text");
}

TEST(HtmlDocumentTest, ALoadTellsTheChangeListenerOnceForTheWholeContent) {
    auto document = HtmlDocument::CreateLive(u"http://host/");
    std::vector<const HtmlNode*> changes;
    // Set before the load, so anything the load reports is recorded.
    document->SetChangeListener([&](const HtmlNode* changed) { changes.push_back(changed); });
    ASSERT_TRUE(document->Load(u"<p id=p title=t>one <b>two</b></p><!-- c -->"));
    // One call with null stands for the whole content, although the load made several elements,
    // texts and a comment.
    EXPECT_EQ(changes, std::vector<const HtmlNode*>{nullptr});
    // An edit afterwards names what it changed.
    changes.clear();
    HtmlElement* paragraph = document->GetElementById(u"p");
    ASSERT_TRUE(paragraph->SetInnerHtml(u"three"));
    ASSERT_FALSE(changes.empty());
    // Checks the last report and leaves open how many an edit may make.
    EXPECT_EQ(changes.back(), paragraph);
}

// Opens 5000 spans inside one another. The elements must all survive while the tree stays shallow
// enough for code that recurses over it, such as WalkElements.
TEST(HtmlDocumentTest, DeepNestingIsFlattenedAtTheLimit) {
    std::u16string html;
    for (int i = 0; i < 5000; ++i)
        html += u"<span>";
    // Content below the limit keeps its order.
    html += u"d<b>e<i>e</i></b>p";
    auto document = HtmlDocument::CreateOffScreen();
    ASSERT_TRUE(document->Load(html));
    std::size_t deepest = 0;
    for (HtmlElement* element : document->All().Elements())
        deepest = std::max(deepest, element->Depth());
    // The bound is looser than an exact depth, so the limit can move a little without breaking the
    // test.
    EXPECT_LT(deepest, 300u);
    // Flattening moves elements up; it does not drop them.
    EXPECT_EQ(document->GetElementsByTagName(u"span").Length(), 5000u);
    EXPECT_EQ(document->GetElementsByTagName(u"i").Length(), 1u);
    EXPECT_EQ(AllElementsOf(*document), WalkedElements(*document));
    // The pieces d, e, e and p come from different elements and read "deep" only if their order
    // survived the flattening.
    EXPECT_EQ(document->Body()->InnerText(), u"deep");
}

}  // namespace
}  // namespace lumexo
