#include "pagetools/html/html_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/html_element.h"
#include "tests/pagetools/fake_browser.h"
#include "tests/pagetools/url_tree_text.h"

namespace lumexo {
namespace {

using Lines = std::vector<std::string>;

class HtmlParserTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_parser.InitParser()); }

    Lines ParseHtmlTree(std::u16string_view url, std::u16string_view html) {
        std::unique_ptr<UrlNode> root;
        EXPECT_TRUE(m_parser.ParseHtml(url, html, &root, nullptr));
        if (!root)
            return {"no root"};
        EXPECT_EQ(root->kind, kUrlNodePage);
        EXPECT_EQ(root->url, url);
        return DescribeChildren(*root);
    }
    Lines ParseBrowserTree(FakeBrowser& browser) {
        std::unique_ptr<UrlNode> root;
        EXPECT_TRUE(m_parser.ParseBrowser(&browser, &root, nullptr));
        return root ? DescribeChildren(*root) : Lines{"no root"};
    }

    HtmlParserC m_parser;
};

TEST_F(HtmlParserTest, OffScreenLinksResolveAgainstThePageUrl) {
    EXPECT_EQ(
        ParseHtmlTree(u"http://host/dir/page.htm",
                      u"<a href=next.htm>n</a><a href=/top.htm>t</a>"
                      u"<a href='http://other/x?y=1'>o</a><a>no href</a><a href=''>empty</a>"
                      u"<img src=pic.gif><map><area href=../map.htm></map>"
                      u"<embed src=movie.swf><iframe src=inner.htm></iframe>"),
        (Lines{"0 http://host/dir/next.htm", "0 http://host/top.htm", "0 http://other/x?y=1",
               // an empty href reads as the blank page, which is the page itself
               "0 http://host/dir/page.htm", "1 http://host/dir/pic.gif", "0 http://host/map.htm",
               "5 http://host/dir/movie.swf", "3 http://host/dir/inner.htm"}));
}

TEST_F(HtmlParserTest, AnchorKindsFollowImagesAndTheRedirectMarker) {
    struct {
        const char* name;
        const char16_t* anchor;
        std::uint32_t kind;
    } const kCases[] = {
        {"plain text", u"<a href=x.htm>text</a>", kUrlNodePage},
        {"image inside", u"<a href=x.htm><img src=i.gif></a>", kUrlNodeImageLink},
        {"image two levels deep", u"<a href=x.htm><span><b><img src=i.gif></b></span></a>",
         kUrlNodeImageLink},
        {"redirect page link", u"<a href=x.htm>ORVANEREDIRECT</a>", kUrlNodeRedirect},
        {"marker in a text element inside", u"<a href=x.htm><font>ORVANEREDIRECT</font></a>",
         kUrlNodeRedirect},
        {"marker compares with case", u"<a href=x.htm>OrvaneRedirect</a>", kUrlNodePage},
        {"marker with more text", u"<a href=x.htm>ORVANEREDIRECT now</a>", kUrlNodePage},
        {"marker cut short", u"<a href=x.htm>ORVANEREDIR</a>", kUrlNodePage},
        {"marker across inline elements, spaces around",
         u"<a href=x.htm> ORVANE<b>REDIRECT</b> </a>", kUrlNodeRedirect},
        {"first child decides",
         u"<a href=x.htm><b><img src=i.gif></b><span>ORVANEREDIRECT</span> more</a>",
         kUrlNodeImageLink},
        {"anchor text is the marker around an image",
         u"<a href=x.htm><img src=i.gif><span>ORVANEREDIRECT</span></a>", kUrlNodeRedirect},
    };
    for (const auto& c : kCases) {
        std::unique_ptr<UrlNode> root;
        ASSERT_TRUE(m_parser.ParseHtml(u"http://host/", c.anchor, &root, nullptr)) << c.name;
        ASSERT_NE(root->firstChild, nullptr) << c.name;
        EXPECT_EQ(root->firstChild->kind, c.kind) << c.name;
        EXPECT_EQ(root->firstChild->url, u"http://host/x.htm") << c.name;
    }
}

TEST_F(HtmlParserTest, TheDownloadEnginesRedirectPageGivesKindFour) {
    EXPECT_EQ(ParseHtmlTree(u"http://proxy.test/page",
                            u"<html><body><a href=http://elsewhere/moved>ORVANEREDIRECT</a>"
                            u"</body></html>"),
              (Lines{"4 http://elsewhere/moved"}));
}

TEST_F(HtmlParserTest, AnEmptyHtmlStringGivesAnEmptyTree) {
    std::unique_ptr<UrlNode> root;
    std::optional<std::u16string> text = u"stale";
    ASSERT_TRUE(m_parser.ParseHtml(u"http://host/", u"", &root, &text));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_FALSE(text.has_value());
}

TEST_F(HtmlParserTest, TextIsTheBodysInnerTextAndEachOutputIsOptional) {
    std::optional<std::u16string> text;
    ASSERT_TRUE(
        m_parser.ParseHtml(u"", u"<p>proxy 10.0.0.1:80</p><script>x()</script>b", nullptr, &text));
    EXPECT_EQ(text, u"proxy 10.0.0.1:80\r\nb");
    EXPECT_TRUE(m_parser.ParseHtml(u"", u"<a href=x>y</a>", nullptr, nullptr));
    // Each parse replaces the previous page.
    ASSERT_TRUE(m_parser.ParseHtml(u"", u"other", nullptr, &text));
    EXPECT_EQ(text, u"other");
}

TEST_F(HtmlParserTest, EveryParseOfAStringIsTraced) {
    std::vector<std::string> lines;
    TraceLog::Instance().OpenSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(m_parser.ParseHtml(u"http://host/a.htm", u"x", nullptr, nullptr));
    EXPECT_TRUE(m_parser.ParseHtml(u"", u"x", nullptr, nullptr));
    TraceLog::Instance().Close();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("PARSING HTML: http://host/a.htm"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("PARSING HTML: [NO URL]"), std::string::npos) << lines[1];
}

TEST(HtmlParserLifecycleTest, ParsingNeedsAStartedParser) {
    HtmlParserC parser;
    std::unique_ptr<UrlNode> root;
    EXPECT_FALSE(parser.ParseHtml(u"http://host/", u"<a href=x>y</a>", &root, nullptr));
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(parser.IntegerSetting(), 10000);
    parser.SetIntegerSetting(5);
    EXPECT_EQ(parser.IntegerSetting(), 5);
    ASSERT_TRUE(parser.InitParser());
    EXPECT_TRUE(parser.ParseHtml(u"http://host/", u"<a href=x>y</a>", &root, nullptr));
}

TEST_F(HtmlParserTest, LiveLinksAreTakenAsTheDocumentReportsThem) {
    FakeBrowser browser(u"http://host/dir/index.htm",
                        u"<a href=a.htm>a</a><a href=b.htm><img src=b.gif></a>"
                        u"<area href=/c.htm><embed src=d.swf></embed><iframe src=f.htm></iframe>");
    EXPECT_EQ(ParseBrowserTree(browser),
              (Lines{"0 http://host/dir/a.htm", "2 http://host/dir/b.htm",
                     "1 http://host/dir/b.gif", "0 http://host/c.htm", "5 http://host/dir/d.swf",
                     // the scan of the page's HTML finds the embed a second time
                     "5 http://host/dir/d.swf"}));
}

TEST_F(HtmlParserTest, LiveNodesInTheSelectionAreFlagged) {
    FakeBrowser browser(u"http://host/",
                        u"<p>see <a href=one.htm>one</a> and <a href=two.htm>two</a> "
                        u"or <a href=three.htm>three</a></p>");
    HtmlDocument* document = browser.GetDocument();
    auto range = document->Body()->CreateTextRange();
    ASSERT_TRUE(range->FindText(u"one and two"));
    document->SetSelection(*range);
    EXPECT_EQ(
        ParseBrowserTree(browser),
        (Lines{"0 http://host/one.htm *", "0 http://host/two.htm *", "0 http://host/three.htm"}));
}

TEST_F(HtmlParserTest, FramesGiveKindThreeTreesAndTheirTextAfterThePages) {
    FakeBrowser browser(u"http://host/",
                        u"<frameset><frame src=a.htm><frame src=b.htm></frameset>");
    FakeBrowser& first = browser.AddFrame(u"http://host/a.htm", u"<a href=x.htm>x</a> A text");
    first.AddFrame(u"http://host/inner.htm", u"inner text <img src=i.gif>");
    browser.AddEmptyFrame();  // a frame without a document adds nothing
    browser.AddFrame(u"http://host/b.htm", u"B text");

    std::unique_ptr<UrlNode> root;
    std::optional<std::u16string> text;
    ASSERT_TRUE(m_parser.ParseBrowser(&browser, &root, &text));
    EXPECT_EQ(DescribeChildren(*root),
              (Lines{"3 http://host/a.htm", "  0 http://host/x.htm", "  3 http://host/inner.htm",
                     "    1 http://host/i.gif", "3 http://host/b.htm"}));
    // The empty frameset adds no text: no leading space.
    EXPECT_EQ(text, u"x A text inner text B text");
}

TEST_F(HtmlParserTest, AFrameWithTextUnderAnEmptyBodyGivesTheFramesTextAlone) {
    FakeBrowser browser(u"http://host/", u"<body></body>");
    browser.AddFrame(u"http://host/f.htm", u"10.0.0.1:8080");
    std::optional<std::u16string> text;
    ASSERT_TRUE(m_parser.ParseBrowser(&browser, nullptr, &text));
    EXPECT_EQ(text, u"10.0.0.1:8080");

    FakeBrowser blank(u"http://host/", u"");
    ASSERT_TRUE(m_parser.ParseBrowser(&blank, nullptr, &text));
    EXPECT_FALSE(text.has_value());
}

TEST_F(HtmlParserTest, ABrowserWithoutDocumentFails) {
    FakeBrowser empty;
    std::optional<std::u16string> text = u"stale";
    EXPECT_FALSE(m_parser.ParseBrowser(&empty, nullptr, &text));
    EXPECT_FALSE(text.has_value());
    EXPECT_FALSE(m_parser.ParseBrowser(nullptr, nullptr, &text));
}

TEST_F(HtmlParserTest, ScriptAndEmbedScanOfTheLivePage) {
    struct {
        const char* name;
        const char16_t* html;
        Lines expected;
    } const kCases[] = {
        {"double-quoted argument",
         u"<p>page</p><script>window.navigate(\"next.htm\")</script>",
         {"0 http://host/dir/next.htm"}},
        {"single quotes stay in the value",
         u"<p>page</p><script>window.open('pop.htm', 'w')</script>",
         {"0 http://host/dir/'pop.htm'"}},
        {"unquoted argument needs a comma, which stays",
         u"<p>page</p><script>x.open(page.htm, 1); y.navigate(alone.htm)</script>",
         {"0 http://host/dir/page.htm,"}},
        {"calls match without case and across lines",
         u"<p>page</p><script>top.NAVIGATE (\"http://other/x\",\r\n 1)</script>",
         {"0 http://other/x"}},
        {"the argument itself stays on one line",
         u"<p>page</p><script>top.navigate(\r\n\"http://other/x\")</script>",
         {}},
        {"two embeds with a call between: the call is not scanned",
         u"<embed src=one.swf></embed><script>window.open(\"skip.htm\", 1)</script>"
         u"<embed src=\"two.swf\"></embed><script>window.navigate(\"after.htm\")</script>",
         {"5 http://host/dir/one.swf", "5 http://host/dir/two.swf", "5 http://host/dir/one.swf",
          "5 http://host/dir/two.swf", "0 http://host/dir/after.htm"}},
        {"onclick attributes are scanned too",
         u"<input type=button onclick=\"window.navigate('proxies.htm/OnOk')\">",
         {"0 http://host/dir/'proxies.htm/OnOk'"}},
    };
    for (const auto& c : kCases) {
        FakeBrowser browser(u"http://host/dir/index.htm", c.html);
        EXPECT_EQ(ParseBrowserTree(browser), c.expected) << c.name;
    }
}

TEST_F(HtmlParserTest, TheMakersOwnPagesAreNotScanned) {
    const char16_t* kPage = u"<p>page</p><script>window.navigate(\"next.htm\")</script>";
    FakeBrowser maker(u"http://www.orvane.com/toolbar/start.htm", kPage);
    EXPECT_EQ(ParseBrowserTree(maker), Lines{});
    m_parser.SetMakerHost(u"intranet.example");
    FakeBrowser other(u"http://intranet.example/", kPage);
    EXPECT_EQ(ParseBrowserTree(other), Lines{});
    EXPECT_EQ(ParseBrowserTree(maker), (Lines{"0 http://www.orvane.com/toolbar/next.htm"}));
}

}  // namespace
}  // namespace lumexo
