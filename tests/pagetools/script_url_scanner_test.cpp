#include "pagetools/html/script_url_scanner.h"

#include <gtest/gtest.h>

#include "pagetools/html/url_node.h"
#include "tests/pagetools/url_tree_text.h"

namespace lumexo {
namespace {

using Lines = std::vector<std::string>;

TEST(ScriptUrlScannerTest, ValuesOfEmbedsAndScriptCalls) {
    struct {
        const char* name;
        const char16_t* html;
        Lines expected;
    } const kCases[] = {
        {"embed, unquoted before a space",
         u"<embed src=a.swf width=1></embed>",
         {"5 http://h/d/a.swf"}},
        {"embed, unquoted before the tag end",
         u"<embed src=a.swf></embed>",
         {"5 http://h/d/a.swf"}},
        {"embed, spaces around the equals sign, any case",
         u"<EMBED SRC  =  \"b.swf\" ></EMBED>",
         {"5 http://h/d/b.swf"}},
        {"embed, single quotes stay", u"<embed src='c.swf'></embed>", {"5 http://h/d/'c.swf'"}},
        {"embed across lines",
         u"<embed\r\n type=x\r\n src=\"/m/d.swf\"\r\n></embed>",
         {"5 http://h/m/d.swf"}},
        {"embed without a source", u"<embed type=x></embed>", {}},
        {"embed without an end tag is not found", u"<embed src=e.swf>", {}},
        {"call, double quotes", u"location.navigate(\"x.htm\")", {"0 http://h/d/x.htm"}},
        {"call, space before the parenthesis",
         u"w.open  ( \"y.htm\" , 'n')",
         {"0 http://h/d/y.htm"}},
        {"call, trailing spaces and quote dropped",
         u"w.open(\"z.htm  \", 1)",
         {"0 http://h/d/z.htm"}},
        {"call, the argument does not cross a line end", u"w.open(\"z.htm\r\n\")", {}},
        {"call without argument", u"w.open()", {}},
        {"two calls in order",
         u"a.open('1.htm');b.navigate(\"2.htm\")",
         {"0 http://h/d/'1.htm'", "0 http://h/d/2.htm"}},
        {"the script pass starts after the last embed",
         u"w.open(\"before.htm\")<embed src=e.swf></embed>w.open(\"after.htm\")",
         {"5 http://h/d/e.swf", "0 http://h/d/after.htm"}},
    };
    auto scanner = ScriptUrlScannerC::Create();
    ASSERT_NE(scanner, nullptr);
    for (const auto& c : kCases) {
        UrlNode root(kUrlNodePage, u"http://h/d/p.htm", InSelection::kNo);
        scanner->Scan(c.html, root.url, u"www.orvane.com", root);
        EXPECT_EQ(DescribeChildren(root), c.expected) << c.name;
    }
}

TEST(ScriptUrlScannerTest, TheMakersHostTurnsTheScanOff) {
    auto scanner = ScriptUrlScannerC::Create();
    ASSERT_NE(scanner, nullptr);
    const char16_t* kHtml = u"<embed src=a.swf></embed>w.open(\"x.htm\")";
    struct {
        const char16_t* base;
        const char16_t* makerHost;
        std::size_t found;
    } const kCases[] = {
        {u"http://www.orvane.com/p.htm", u"www.orvane.com", 0},
        {u"http://mirror/?from=www.orvane.com", u"www.orvane.com", 0},
        {u"http://other/p.htm", u"www.orvane.com", 2},
        {u"http://other/p.htm", u"", 2},
    };
    for (const auto& c : kCases) {
        UrlNode root(kUrlNodePage, c.base, InSelection::kNo);
        scanner->Scan(kHtml, c.base, c.makerHost, root);
        EXPECT_EQ(root.ChildCount(), c.found) << U8(c.base);
    }
}

}  // namespace
}  // namespace lumexo
