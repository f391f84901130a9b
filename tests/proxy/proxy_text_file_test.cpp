// Proxy lists as text files: which lines are addresses, which are skipped and which are bad,
// the message naming bad lines, and the exported text.
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_text_file.h"

namespace lumexo {
namespace {

TEST(ProxyTextFileTest, AddressesAreNamesIpv4OrBracketedIpv6WithAPortFrom1To65535) {
    // An empty problem means the address is accepted. Leading zeros pass in an IPv4 number but not
    // in the port, where 000080 gets the range message. A host of just digits and dots is judged
    // as IPv4, so 1.2.3 fails for its count of numbers instead of passing as a name.
    const struct {
        const char16_t* address;
        const char16_t* problem;  // empty: a good address
    } kCases[] = {
        {u"proxy.example:8080", u""},
        {u"localhost:3128", u""},
        {u"a-b.c-d.example:1", u""},
        {u"GATE.Example:65535", u""},
        {u"10.0.0.1:80", u""},
        {u"010.000.0.255:80", u""},  // the sort reads leading zeros as numbers too
        {u"[::1]:8080", u""},
        {u"[2001:db8::7]:3128", u""},
        {u"no-port", u"there is no port"},
        {u":80", u"there is no host"},
        {u"host.example:", u"the port is not a number"},
        {u"host.example:http", u"the port is not a number"},
        {u"host.example:+80", u"the port is not a number"},
        {u"host.example:0", u"the port is not between 1 and 65535"},
        {u"host.example:65536", u"the port is not between 1 and 65535"},
        {u"host.example:000080", u"the port is not between 1 and 65535"},
        {u"foo:99999", u"the port is not between 1 and 65535"},
        {u"256.1.1.1:80", u"a number of the IPv4 address is above 255"},
        {u"1.2.3:80", u"the IPv4 address does not have four numbers"},
        {u"1.2.3.4.5:80", u"the IPv4 address does not have four numbers"},
        {u"a..example:80", u"the host name has an empty part"},
        {u".example:80", u"the host name has an empty part"},
        {u"-a.example:80", u"a part of the host name starts or ends with a hyphen"},
        {u"a_b.example:80",
         u"the host name holds a character other than a letter, digit, "
         u"hyphen or dot"},
        {u"http://a.example:80",
         u"the host name holds a character other than a letter, digit, "
         u"hyphen or dot"},
        {u"caf\u00e9.example:80",
         u"the host name holds a character other than a letter, digit, "
         u"hyphen or dot"},
        {u"::1:8080", u"an IPv6 address needs brackets"},
        {u"[::g]:8080", u"the IPv6 address in brackets is not valid"},
        {u"[::1:8080", u"the IPv6 address in brackets is not valid"},
    };
    for (const auto& c : kCases) {
        // Both sides are turned into UTF-8 so that a failure prints readable text.
        EXPECT_EQ(U8(ProxyAddressProblem(c.address)), U8(c.problem)) << U8(c.address);
    }
    // One letter more than the 63 that DNS allows in a label.
    const std::u16string longLabel(64, u'a');
    EXPECT_EQ(ProxyAddressProblem(longLabel + u".example:80"),
              u"a part of the host name is too long");
    // Each round adds nine characters, so the loop goes from 252 to 261 and stops; with "example"
    // the host has 268. Every part stays short, which leaves the total length as the one thing
    // wrong.
    std::u16string longName;
    while (longName.size() < 254)
        longName += u"abcdefgh.";
    EXPECT_EQ(ProxyAddressProblem(longName + u"example:80"), u"the host name is too long");
}

TEST(ProxyTextFileTest, CommentsBlanksAndDuplicatesAreSkippedAndBadLinesNamed) {
    const ProxyTextFile file = ParseProxyText(
        "\xEF\xBB\xBF"  // a byte order mark before the first line
        "# proxies\n"
        "a.example:80\n"
        "\n"
        "  b.example:3128  \r\n"
        "a.example:80   # again, merged\n"
        "A.example:80\n"
        "no-port\n"
        "\t# indented comment\n"
        "foo:99999 # a comment does not save it\n"
        "c.example:8080#tight comment\n"
        "   \n"
        "d.example:1");  // no line break at the end
    // Duplicates are matched with case, so A.example:80 stays beside a.example:80. The repeated
    // address keeps its first place.
    EXPECT_EQ(file.addresses,
              (std::vector<std::u16string>{u"a.example:80", u"b.example:3128", u"A.example:80",
                                           u"c.example:8080", u"d.example:1"}));
    ASSERT_EQ(file.badLines.size(), 2u);
    EXPECT_EQ(file.badLines[0].number, 7);
    EXPECT_EQ(file.badLines[0].text, u"no-port");
    EXPECT_EQ(file.badLines[1].number, 9);
    // The bad line is reported with its comment still attached, although a trailing comment is
    // dropped when an address is read.
    EXPECT_EQ(file.badLines[1].text, u"foo:99999 # a comment does not save it");
    EXPECT_EQ(BadProxyLineMessage(file.badLines[0]),
              u"Line 7: \"no-port\" is not a host:port address (there is no port).");

    // Input without a single address is not an error: both lists simply stay empty.
    for (const char* empty : {"", "\n\n", "# only\n#comments"}) {
        const ProxyTextFile nothing = ParseProxyText(empty);
        EXPECT_TRUE(nothing.addresses.empty()) << empty;
        EXPECT_TRUE(nothing.badLines.empty()) << empty;
    }
}

TEST(ProxyTextFileTest, TheMessageNamesTheFirstBadLinesAndCountsTheRest) {
    std::vector<BadProxyLine> lines;
    // With no bad lines the message is empty, whatever the limit.
    EXPECT_EQ(BadProxyLinesMessage(lines, 3), u"");
    for (int i = 1; i <= 5; ++i)
        lines.push_back({i, u"x" + Utf8ToUtf16(std::to_string(i)), u"there is no port"});
    // A limit equal to the number of lines names them all and adds no closing count.
    EXPECT_EQ(BadProxyLinesMessage(lines, 5),
              u"Line 1: \"x1\" is not a host:port address (there is no port).\n"
              u"Line 2: \"x2\" is not a host:port address (there is no port).\n"
              u"Line 3: \"x3\" is not a host:port address (there is no port).\n"
              u"Line 4: \"x4\" is not a host:port address (there is no port).\n"
              u"Line 5: \"x5\" is not a host:port address (there is no port).");
    // Three of the five are named and the remaining 5 - 3 = 2 are counted on a last line.
    EXPECT_EQ(BadProxyLinesMessage(lines, 3),
              u"Line 1: \"x1\" is not a host:port address (there is no port).\n"
              u"Line 2: \"x2\" is not a host:port address (there is no port).\n"
              u"Line 3: \"x3\" is not a host:port address (there is no port).\n"
              u"... and 2 more bad lines.");
    // With one line left over the wording changes to the singular "line".
    EXPECT_TRUE(BadProxyLinesMessage(lines, 4).ends_with(u"... and 1 more bad line."));
}

TEST(ProxyTextFileTest, ExportWritesTheLiveEntriesInListOrderAndReadsBackTheSame) {
    ProxyManagerC manager;
    manager.AddProxy(u"b.example:80", 0);
    // Stays in the manager as a removed entry, which the export has to pass over.
    manager.AddProxy(u"gone.example:1", 0)->SetRemoval(kRemoved);
    manager.AddProxy(u"[::1]:3128", 2.5);
    manager.AddProxy(u"a.example:8080", 0);
    const std::string text = ProxyTextOf(manager);
    // The order is that of adding, not of the alphabet, and each address ends with a line break,
    // the last included. The speed 2.5 is not written, so a list read back from text carries
    // addresses alone.
    EXPECT_EQ(text, "b.example:80\n[::1]:3128\na.example:8080\n");
    // Feeding the export to the parser checks that the two agree, the bracketed IPv6 form
    // included.
    const ProxyTextFile again = ParseProxyText(text);
    EXPECT_EQ(again.addresses,
              (std::vector<std::u16string>{u"b.example:80", u"[::1]:3128", u"a.example:8080"}));
    EXPECT_TRUE(again.badLines.empty());
    // An empty manager gives an empty text, without even a line break.
    EXPECT_EQ(ProxyTextOf(ProxyManagerC()), "");
}

}  // namespace
}  // namespace lumexo
