/*
 * Checks how a relative reference is resolved against a base URL, through two entry points.
 * InternetCombineUrl takes a capacity and encoding flags and reports errors through GetLastError.
 * UrlCombiner is built once from a base and can then resolve references into a string the caller
 * supplies. Tables of base, reference and expected result cover both, and the edge cases run
 * through each of them to show that the answers agree.
 */
#include "platform/url/url_combine.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

// Resolves one reference with ample room. The capacity goes in as the space available and comes
// back on success as the length of the result without a terminator.
std::u16string Combine(std::u16string_view base, std::u16string_view relative, DWORD flags) {
    std::u16string out;
    DWORD capacity = 4096;
    EXPECT_TRUE(InternetCombineUrl(base, relative, out, &capacity, flags))
        << U8(base) << " + " << U8(relative);
    EXPECT_EQ(capacity, out.size());
    return out;
}

TEST(UrlCombineTest, ResolvesReferencesAgainstABase) {
    // The resolution examples every URL resolver agrees on, plus the forms pages use.
    const char16_t* const kBase = u"http://a/b/c/d;p?q";
    // A relative path replaces what follows the last slash of the base path, and the base query
    // goes with it: "g" turns /b/c/d;p?q into /b/c/g. "?y" keeps the path and swaps the query,
    // "#s" keeps both. Each ".." removes one more segment, and those beyond the root are dropped,
    // so "../../../g" gives /g. A base without a path gets its slash added.
    struct {
        const char16_t* base;
        const char16_t* relative;
        const char16_t* expected;
    } const kCases[] = {
        {kBase, u"g", u"http://a/b/c/g"},
        {kBase, u"./g", u"http://a/b/c/g"},
        {kBase, u"g/", u"http://a/b/c/g/"},
        {kBase, u"/g", u"http://a/g"},
        {kBase, u"//g", u"http://g"},
        {kBase, u"?y", u"http://a/b/c/d;p?y"},
        {kBase, u"g?y", u"http://a/b/c/g?y"},
        {kBase, u"#s", u"http://a/b/c/d;p?q#s"},
        {kBase, u"g#s", u"http://a/b/c/g#s"},
        {kBase, u"", u"http://a/b/c/d;p?q"},
        {kBase, u".", u"http://a/b/c/"},
        {kBase, u"..", u"http://a/b/"},
        {kBase, u"../g", u"http://a/b/g"},
        {kBase, u"../..", u"http://a/"},
        {kBase, u"../../../g", u"http://a/g"},
        {kBase, u"/./g", u"http://a/g"},
        {kBase, u"g/../h", u"http://a/b/c/h"},
        {kBase, u"g;x=1/./y", u"http://a/b/c/g;x=1/y"},
        {kBase, u"https://other/x", u"https://other/x"},
        {kBase, u"mailto:x@y", u"mailto:x@y"},
        {u"http://host", u"page.htm", u"http://host/page.htm"},
        {u"http://host:8080/dir/", u"sub/p.htm", u"http://host:8080/dir/sub/p.htm"},
        // Pages below a module resource resolve below it.
        {u"res:///opt/bin/lumexo.dll/proxies.htm", u"proxies.htm/OnOk",
         u"res:///opt/bin/lumexo.dll/proxies.htm/OnOk"},
        {u"file:///home/u/pages/a.htm", u"../img/x.gif", u"file:///home/u/img/x.gif"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Combine(c.base, c.relative, ICU_NO_ENCODE), c.expected)
            << U8(c.base) << " + " << U8(c.relative);
}

TEST(UrlCombineTest, OneCombinerServesManyReferencesAtTheEdgesOfDotSegments) {
    // Paths that take segments back to the root and beyond, empty segments, and a trailing
    // "." or "..": one combiner per base, one output string for all, each answer also what a
    // call of its own gives.
    const char16_t* const kBase = u"http://a/b/c/d;p?q";
    struct {
        const char16_t* base;
        const char16_t* relative;
        const char16_t* expected;
    } const kCases[] = {
        {kBase, u"g/..", u"http://a/b/c/"},
        {kBase, u"g/../", u"http://a/b/c/"},
        {kBase, u"g/.", u"http://a/b/c/g/"},
        {kBase, u"./", u"http://a/b/c/"},
        {kBase, u"/a/../", u"http://a/"},
        {kBase, u"../../..", u"http://a/"},
        {kBase, u"a//b/../c", u"http://a/b/c/a//c"},
        {kBase, u"..//g", u"http://a/b//g"},
        {kBase, u"//h/../x", u"http://h/x"},
        {kBase, u"x:a/../b", u"x:b"},
        {kBase, u"x:/../b", u"x:/b"},
        {u"http://h", u"..", u"http://h/"},
        {u"http://h", u".", u"http://h/"},
        {u"http://h//x/y", u"../../z", u"http://h/z"},
        {u"http://h/a/", u"b/./../../..", u"http://h/"},
        // A base path without a slash is replaced whole; segments never climb above it.
        {u"mailto:x", u"y", u"mailto:y"},
        {u"a:b/c", u"../../d", u"a:d"},
        // Empty query and fragment differ from absent ones.
        {u"http://h/a", u"?#", u"http://h/a?#"},
        {u"http://h/a?q#f", u"#", u"http://h/a?q#"},
        {u"http://h/a?q#f", u"//", u"http://"},
    };
    // Starts out longer than the results and is reused for each case, so text left over from an
    // earlier answer would show up in the comparison.
    std::u16string out = u"text of an earlier answer, longer than any of these";
    for (const auto& c : kCases) {
        UrlCombiner combiner(c.base);
        ASSERT_TRUE(combiner.HasScheme()) << U8(c.base);
        ASSERT_TRUE(combiner.Combine(c.relative, out)) << U8(c.base) << " + " << U8(c.relative);
        EXPECT_EQ(U8(out), U8(c.expected)) << U8(c.base) << " + " << U8(c.relative);
        // The same case through the one-shot function, which has to give the same text.
        EXPECT_EQ(U8(Combine(c.base, c.relative, ICU_NO_ENCODE)), U8(c.expected))
            << U8(c.base) << " + " << U8(c.relative);
    }

    UrlCombiner noScheme(u"just/a/path");
    EXPECT_FALSE(noScheme.HasScheme());
    // A base without a scheme makes Combine fail, and a failed call must not touch the output.
    out = u"unchanged";
    EXPECT_FALSE(noScheme.Combine(u"x", out));
    EXPECT_EQ(out, u"unchanged");
}

TEST(UrlCombineTest, EncodingFollowsTheFlags) {
    // Without flags, unsuitable characters are escaped: a space becomes %20, and U+00E9 becomes
    // its UTF-8 bytes C3 A9, written %C3%A9. An escape already present is kept, so %41 does not
    // turn into %2541. ICU_DECODE goes the other way and makes it "A".
    struct {
        const char16_t* relative;
        DWORD flags;
        const char16_t* expected;
    } const kCases[] = {
        {u"a b.htm", ICU_NO_ENCODE, u"http://h/d/a b.htm"},
        {u"a b.htm", 0, u"http://h/d/a%20b.htm"},
        {u"caf\u00e9", 0, u"http://h/d/caf%C3%A9"},
        {u"x%41y", 0, u"http://h/d/x%41y"},
        {u"x%41y", ICU_NO_ENCODE, u"http://h/d/x%41y"},
        {u"x%41y", ICU_DECODE, u"http://h/d/xAy"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Combine(u"http://h/d/index.htm", c.relative, c.flags), c.expected)
            << U8(c.relative);
}

TEST(UrlCombineTest, ReportsTheSizeNeededAndRejectsBasesWithoutScheme) {
    std::u16string out = u"unchanged";
    DWORD capacity = 10;
    EXPECT_FALSE(
        InternetCombineUrl(u"http://host/", u"long-page.htm", out, &capacity, ICU_NO_ENCODE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // On failure the capacity reports the room needed including the terminator: 12 characters of
    // base plus 13 of page name plus 1 make 26. On success it leaves the terminator out.
    EXPECT_EQ(capacity, std::u16string(u"http://host/long-page.htm").size() + 1);
    EXPECT_EQ(out, u"unchanged");

    // The failed call overwrote the capacity, so it is set again, large enough that only the
    // missing scheme can make this call fail.
    capacity = 100;
    EXPECT_FALSE(InternetCombineUrl(u"just/a/path", u"x", out, &capacity, ICU_NO_ENCODE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
}

}  // namespace
}  // namespace lumexo
