#include "pagetools/html/url_node.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"

namespace lumexo {
namespace {

std::string Part(const std::optional<std::u16string_view>& part) {
    return part ? "\"" + U8(*part) + "\"" : "null";
}

TEST(UrlNodeTest, SplitsHttpUrlsIntoHostPathAndQuery) {
    struct {
        const char16_t* url;
        const char* host;
        const char* path;
        const char* query;
    } const kCases[] = {
        {u"http://host/dir/page.htm?a=1&b=2", "\"host\"", "\"dir/page.htm\"", "\"a=1&b=2\""},
        {u"HTTPS://Host:8443/x", "\"Host:8443\"", "\"x\"", "null"},
        {u"http://host", "\"host\"", "\"\"", "null"},
        {u"http://host/", "\"host\"", "\"\"", "null"},
        {u"http://host/?q", "\"host\"", "\"\"", "\"q\""},
        {u"http://host/a?b?c", "\"host\"", "\"a\"", "\"b?c\""},
        {u"ftp://host/file", "null", "null", "null"},
        {u"res:///opt/lumexo.dll/proxies.htm", "null", "null", "null"},
        {u"about:blank", "null", "null", "null"},
    };
    for (const auto& c : kCases) {
        UrlNode node(kUrlNodePage, c.url, InSelection::kNo);
        EXPECT_EQ(node.url, c.url);
        EXPECT_EQ(Part(node.Host()), c.host) << U8(c.url);
        EXPECT_EQ(Part(node.Path()), c.path) << U8(c.url);
        EXPECT_EQ(Part(node.Query()), c.query) << U8(c.url);
    }
}

TEST(UrlNodeTest, LinkUrlRuleDropsTheBlankPagePrefixesAndCombines) {
    struct {
        const char16_t* base;
        const char16_t* href;
        const char16_t* expected;
    } const kCases[] = {
        {u"http://host/dir/page.htm", u"about:blankother.htm", u"http://host/dir/other.htm"},
        {u"http://host/dir/page.htm", u"about:/root/x.htm", u"http://host/root/x.htm"},
        {u"http://host/dir/page.htm", u"about:blank#top", u"http://host/dir/page.htm#top"},
        // Only the exact-case prefix is dropped; then "about:" goes too, if it follows.
        {u"http://host/dir/page.htm", u"about:blankabout:x.htm", u"http://host/dir/x.htm"},
        {u"http://host/dir/page.htm", u"ABOUT:BLANKx.htm", u"ABOUT:BLANKx.htm"},
        {u"http://host/dir/page.htm", u"http://other/a b", u"http://other/a b"},
        {u"http://host/dir/page.htm", u"../up.htm", u"http://host/up.htm"},
        // Nothing to combine with: the link as the page gave it, after the prefixes.
        {u"", u"about:blankpage.htm", u"page.htm"},
        {u"not a url", u"about:/x", u"/x"},
    };
    for (const auto& c : kCases) {
        auto node = ResolveLinkUrl(kUrlNodeEmbed, c.base, c.href, InSelection::kYes);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(U8(node->url), U8(c.expected)) << U8(c.base) << " + " << U8(c.href);
        EXPECT_EQ(node->kind, kUrlNodeEmbed);
        EXPECT_TRUE(node->inSelection);
    }
}

TEST(UrlNodeTest, ChildrenChainAsSiblingsWithTheirHolderAsParent) {
    UrlNode root(kUrlNodePage, u"http://h/", InSelection::kNo);
    UrlNode* first =
        root.AppendChild(std::make_unique<UrlNode>(kUrlNodeImage, u"a", InSelection::kNo));
    UrlNode* second =
        root.AppendChild(std::make_unique<UrlNode>(kUrlNodeImage, u"b", InSelection::kNo));
    UrlNode* third =
        root.AppendChild(std::make_unique<UrlNode>(kUrlNodeImage, u"c", InSelection::kNo));
    EXPECT_EQ(root.firstChild.get(), first);
    EXPECT_EQ(first->nextSibling.get(), second);
    EXPECT_EQ(second->nextSibling.get(), third);
    EXPECT_EQ(first->parent, &root);
    EXPECT_EQ(second->parent, first);
    EXPECT_EQ(third->parent, second);
    EXPECT_EQ(root.ChildCount(), 3u);
}

TEST(UrlNodeTest, ALongTreeIsDeletedWithoutDeepRecursion) {
    auto root = std::make_unique<UrlNode>(kUrlNodePage, u"http://h/", InSelection::kNo);
    UrlNode* frame =
        root->AppendChild(std::make_unique<UrlNode>(kUrlNodeFrame, u"f", InSelection::kNo));
    for (int i = 0; i < 300000; ++i) {
        root->AppendChild(std::make_unique<UrlNode>(kUrlNodePage, u"http://h/x", InSelection::kNo));
        frame->AppendChild(
            std::make_unique<UrlNode>(kUrlNodeImage, u"http://h/y", InSelection::kNo));
    }
    EXPECT_EQ(root->ChildCount(), 300001u);
    root.reset();  // would overflow the stack if each node deleted its sibling recursively
}

}  // namespace
}  // namespace lumexo
