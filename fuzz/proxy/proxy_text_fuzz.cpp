// libFuzzer target over the reader of proxy list text files (the proxies page's Import and
// lumexo-proxytest): any text reads without harm; every address it accepts is one the list
// accepts; every line is an address, a repeat, a comment, blank or reported bad; and the text
// the list exports reads back as the same addresses with no bad line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "proxy/proxy_text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace lumexo;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const ProxyTextFile read = ParseProxyText(text);

    std::string exported;
    for (const std::u16string& address : read.addresses) {
        if (!ProxyAddressProblem(address).empty())
            std::abort();  // accepted, yet not an address
        exported += Utf16ToUtf8(address);
        exported += '\n';
    }
    for (const BadProxyLine& bad : read.badLines) {
        if (bad.number < 1 || bad.reason.empty() || BadProxyLineMessage(bad).empty())
            std::abort();
    }
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (read.addresses.size() + read.badLines.size() > lines)
        std::abort();

    const ProxyTextFile again = ParseProxyText(exported);
    if (again.addresses != read.addresses || !again.badLines.empty())
        std::abort();  // what Export writes must import as itself
    return 0;
}
