#pragma once
// Proxy lists as plain text files, the form other proxy tools read and write: one "host:port"
// per line, UTF-8. On reading, white space around a line is ignored, blank lines and lines
// starting with "#" are skipped, and "#" after an address starts a comment. The host is a name
// (letters, digits and hyphens in dot-separated labels), an IPv4 address (four numbers 0-255),
// or an IPv6 address in brackets; the port is a number from 1 to 65535. Every other line is
// bad and reported with its number and text; a bad line never stops the reading.
//
// Used by the proxies page's Import and Export and by lumexo-proxytest.

#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

class ProxyManagerC;

struct BadProxyLine {
    int number = 0;       // 1-based
    std::u16string text;  // the line without surrounding white space
    std::u16string reason;
};

struct ProxyTextFile {
    // In file order; a repeated address (compared exactly, as the list compares) is kept once,
    // where it first appears.
    std::vector<std::u16string> addresses;
    std::vector<BadProxyLine> badLines;
};

ProxyTextFile ParseProxyText(std::string_view utf8);

// Why `address` is not a "host:port" address; empty when it is one.
std::u16string ProxyAddressProblem(std::u16string_view address);

// "Line 3: "foo:99999" is not a host:port address (the port is not between 1 and 65535)."
std::u16string BadProxyLineMessage(const BadProxyLine& line);

// The message about the bad lines of an import: one line each, the first `shown` of them, then
// "... and N more bad lines." for the rest. Empty when there is none.
std::u16string BadProxyLinesMessage(const std::vector<BadProxyLine>& lines, std::size_t shown);

// The live entries of `manager` in list order, one "address\n" each, as UTF-8.
std::string ProxyTextOf(const ProxyManagerC& manager);

}  // namespace lumexo
