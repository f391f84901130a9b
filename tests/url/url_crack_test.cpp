/*
 * Checks how InternetCrackUrl splits a URL into scheme, host, port, path and, on request, user
 * information and extra information. The caller sets a length for each text part it wants, and
 * that length is also the limit the part must fit, terminator included. Tables run through the
 * schemes, the decoding of escapes and the errors. The res scheme differs from the others in that
 * its host is the path of a module.
 */
#include "platform/url/url_crack.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

// Asks for scheme, host and path with the same limit. User name, password and extra information
// are not asked for, so a query or fragment stays part of the path.
URL_COMPONENTS HostAndPath(DWORD capacity = MAX_PATH) {
    URL_COMPONENTS parts;
    parts.dwSchemeLength = capacity;
    parts.dwHostNameLength = capacity;
    parts.dwUrlPathLength = capacity;
    return parts;
}

TEST(UrlCrackTest, SplitsSchemesHostsPortsAndPaths) {
    // The scheme text comes back in lower case while the host keeps its spelling. A missing port
    // is filled in from the scheme, 80 or 443, and is 0 where the scheme has none. For res URLs
    // the host runs up to and including the .dll or .exe piece, whatever its case, and all that
    // follows is the path. A drive letter such as "c:" is taken for a scheme.
    struct {
        const char16_t* url;
        INTERNET_SCHEME scheme;
        const char16_t* schemeText;
        const char16_t* host;
        INTERNET_PORT port;
        const char16_t* path;
    } const kCases[] = {
        {u"http://example.com/a/b.htm", INTERNET_SCHEME_HTTP, u"http", u"example.com", 80,
         u"/a/b.htm"},
        {u"HTTP://Example.COM", INTERNET_SCHEME_HTTP, u"http", u"Example.COM", 80, u""},
        {u"http://127.0.0.1:8080/x?q=1#f", INTERNET_SCHEME_HTTP, u"http", u"127.0.0.1", 8080,
         u"/x?q=1#f"},
        {u"https://user:pw@secure.example/p", INTERNET_SCHEME_HTTPS, u"https", u"secure.example",
         443, u"/p"},
        {u"http://[::1]:81/v6", INTERNET_SCHEME_HTTP, u"http", u"[::1]", 81, u"/v6"},
        {u"file:///home/u/page.htm", INTERNET_SCHEME_FILE, u"file", u"", 0, u"/home/u/page.htm"},
        // Module paths of res URLs: POSIX, Windows-style with "/" or "\", and deeper events.
        {u"res:///opt/lumexo/bin/lumexo.dll/proxies.htm", INTERNET_SCHEME_RES, u"res",
         u"/opt/lumexo/bin/lumexo.dll", 0, u"/proxies.htm"},
        {u"res:///opt/x.y/Lumexo.DLL/proxies.htm/OnTest/12", INTERNET_SCHEME_RES, u"res",
         u"/opt/x.y/Lumexo.DLL", 0, u"/proxies.htm/OnTest/12"},
        {u"res://c:/x/lumexo.dll/proxies.htm/onok", INTERNET_SCHEME_RES, u"res", u"c:/x/lumexo.dll",
         0, u"/proxies.htm/onok"},
        {u"res://c:\\x\\Lumexo.dll/about.htm", INTERNET_SCHEME_RES, u"res", u"c:\\x\\Lumexo.dll", 0,
         u"/about.htm"},
        {u"res:///opt/tool.exe/23/2", INTERNET_SCHEME_RES, u"res", u"/opt/tool.exe", 0, u"/23/2"},
        // Without a module name the last piece is the resource.
        {u"res:///opt/plain/thing.htm", INTERNET_SCHEME_RES, u"res", u"/opt/plain", 0,
         u"/thing.htm"},
        {u"about:blank", INTERNET_SCHEME_UNKNOWN, u"about", u"", 0, u"blank"},
        {u"c:\\dir\\proxies.htm", INTERNET_SCHEME_UNKNOWN, u"c", u"", 0, u"\\dir\\proxies.htm"},
        {u"mailto:someone@example.com", INTERNET_SCHEME_MAILTO, u"mailto", u"", 0,
         u"someone@example.com"},
    };
    for (const auto& c : kCases) {
        // A new structure for each case, because the call writes its results into it.
        URL_COMPONENTS parts = HostAndPath();
        ASSERT_TRUE(InternetCrackUrl(c.url, 0, parts)) << U8(c.url);
        EXPECT_EQ(parts.nScheme, c.scheme) << U8(c.url);
        EXPECT_EQ(parts.scheme, c.schemeText) << U8(c.url);
        EXPECT_EQ(parts.hostName, c.host) << U8(c.url);
        EXPECT_EQ(parts.nPort, c.port) << U8(c.url);
        EXPECT_EQ(parts.urlPath, c.path) << U8(c.url);
    }
}

TEST(UrlCrackTest, DecodesEscapesOnlyWhenAsked) {
    // In "caf%C3%A9" the two bytes form one valid UTF-8 sequence, U+00E9. In "%E9t%E9" the byte E9
    // is not followed by continuation bytes, so each stands for the character of the same value.
    // The host is decoded as well as the path.
    struct {
        const char16_t* url;
        DWORD flags;
        const char16_t* host;
        const char16_t* path;
    } const kCases[] = {
        {u"http://h/a%20b/%41%42", ICU_DECODE, u"h", u"/a b/AB"},
        {u"http://h/a%20b/%41%42", 0, u"h", u"/a%20b/%41%42"},
        // UTF-8 sequences become one character; stray bytes keep their value.
        {u"http://h/caf%C3%A9", ICU_DECODE, u"h", u"/caf\u00e9"},
        {u"http://h/%E9t%E9", ICU_DECODE, u"h", u"/\u00e9t\u00e9"},
        // Malformed escapes stay.
        {u"http://h/%zz/%4", ICU_DECODE, u"h", u"/%zz/%4"},
        {u"res:///opt/my%20dir/lumexo.dll/proxies.htm", ICU_DECODE, u"/opt/my dir/lumexo.dll",
         u"/proxies.htm"},
        {u"http://h%2Ex/p", ICU_DECODE, u"h.x", u"/p"},
    };
    for (const auto& c : kCases) {
        URL_COMPONENTS parts = HostAndPath();
        ASSERT_TRUE(InternetCrackUrl(c.url, c.flags, parts)) << U8(c.url);
        EXPECT_EQ(parts.hostName, c.host) << U8(c.url);
        EXPECT_EQ(parts.urlPath, c.path) << U8(c.url);
    }
}

TEST(UrlCrackTest, ExtraInfoAndUserInfoWhenAsked) {
    URL_COMPONENTS parts = HostAndPath();
    // Asking for the extra information moves "?a=1#top" out of the path, where it would otherwise
    // stay.
    parts.dwExtraInfoLength = MAX_PATH;
    parts.dwUserNameLength = MAX_PATH;
    parts.dwPasswordLength = MAX_PATH;
    ASSERT_TRUE(InternetCrackUrl(u"http://me:se%20cret@h/p?a=1#top", ICU_DECODE, parts));
    EXPECT_EQ(parts.urlPath, u"/p");
    EXPECT_EQ(parts.extraInfo, u"?a=1#top");
    EXPECT_EQ(parts.userName, u"me");
    // The password is decoded too: se%20cret becomes "se cret".
    EXPECT_EQ(parts.password, u"se cret");
}

TEST(UrlCrackTest, RejectsMalformedAndOverlongParts) {
    // One character on either side of the limit: 260 plus a terminator needs 261 places and
    // MAX_PATH offers 260, while 259 just fits.
    const std::u16string longName(260, u'a');
    const std::u16string fitting(259, u'a');
    // The leading slash counts as part of the path, so substr(1) leaves 258 characters, which make
    // 259 with it. In the last case the path has 1 + 257 + 3 = 261 characters as written but 1 +
    // 257 + 1 = 259 once %41 has become "A", and so it fits.
    struct {
        std::u16string url;
        LSTATUS error;  // ERROR_SUCCESS: must succeed
    } const kCases[] = {
        {u"no scheme here", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u":nothing", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u"1http://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u"http:no-slashes", ERROR_INTERNET_INVALID_URL},
        {u"http:///path-only", ERROR_INTERNET_INVALID_URL},
        {u"http://h:99999/", ERROR_INTERNET_INVALID_URL},
        {u"http://h:8x/", ERROR_INTERNET_INVALID_URL},
        {u"res:/single/slash.dll/x", ERROR_INTERNET_INVALID_URL},
        {u"http://" + longName + u"/p", ERROR_INSUFFICIENT_BUFFER},
        {u"http://h/" + longName, ERROR_INSUFFICIENT_BUFFER},
        {u"res:///" + longName + u".dll/p.htm", ERROR_INSUFFICIENT_BUFFER},
        // 259 characters plus the terminator fit the 260-character buffers.
        {u"http://" + fitting + u"/p", ERROR_SUCCESS},
        {u"http://h/" + fitting.substr(1), ERROR_SUCCESS},
        // Escapes count after decoding.
        {u"http://h/" + std::u16string(257, u'b') + u"%41", ERROR_SUCCESS},
    };
    for (const auto& c : kCases) {
        URL_COMPONENTS parts = HostAndPath();
        // Starts at a value that no case expects, so a call that left the error unset would be
        // noticed, on success as well.
        LSTATUS error = -1;
        bool ok = InternetCrackUrl(c.url, ICU_DECODE, parts, &error);
        EXPECT_EQ(ok, c.error == ERROR_SUCCESS) << U8(c.url);
        EXPECT_EQ(error, c.error) << U8(c.url);
        // The last error is compared only after a failure, where it must match the error handed
        // out through the parameter.
        if (!ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << U8(c.url);
        }
    }
}

TEST(UrlCrackTest, PartsNotAskedForAreLeftEmpty) {
    URL_COMPONENTS parts;
    // Only the path is asked for. The scheme number and the port have no length field and are
    // filled in all the same.
    parts.dwUrlPathLength = MAX_PATH;
    ASSERT_TRUE(InternetCrackUrl(u"http://host.example:81/p", 0, parts));
    EXPECT_TRUE(parts.hostName.empty());
    EXPECT_TRUE(parts.scheme.empty());
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(parts.nPort, 81);
    EXPECT_EQ(parts.urlPath, u"/p");
}

}  // namespace
}  // namespace lumexo
