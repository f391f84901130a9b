#include "proxy/proxy_text_file.h"

#include <arpa/inet.h>

#include <set>

#include "platform/base/format.h"
#include "platform/base/text.h"
#include "proxy/proxy_manager.h"

namespace lumexo {
namespace {

constexpr std::size_t kMaxHostName = 253;
constexpr std::size_t kMaxLabel = 63;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsAllDigits(std::u16string_view text) {
    if (text.empty())
        return false;
    for (char16_t c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

bool IsLetterOrDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::vector<std::u16string_view> Labels(std::u16string_view host) {
    std::vector<std::u16string_view> labels;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = host.find(u'.', start);
        labels.push_back(host.substr(start, dot - start));
        if (dot == std::u16string_view::npos)
            return labels;
        start = dot + 1;
    }
}

// Why `host` (no brackets) is neither an IPv4 address nor a host name; empty when it is one.
std::u16string HostProblem(std::u16string_view host) {
    if (host.size() > kMaxHostName)
        return u"the host name is too long";
    const std::vector<std::u16string_view> labels = Labels(host);
    bool numeric = true;
    for (std::u16string_view label : labels)
        numeric = numeric && IsAllDigits(label);
    if (numeric) {
        // Digits and dots only: an IPv4 address or nothing.
        if (labels.size() != 4)
            return u"the IPv4 address does not have four numbers";
        for (std::u16string_view label : labels) {
            if (label.size() > 3 || IntegerOfText(label) > 255)
                return u"a number of the IPv4 address is above 255";
        }
        return {};
    }
    for (std::u16string_view label : labels) {
        if (label.empty())
            return u"the host name has an empty part";
        if (label.size() > kMaxLabel)
            return u"a part of the host name is too long";
        for (char16_t c : label) {
            if (!IsLetterOrDigit(c) && c != u'-')
                return u"the host name holds a character other than a letter, digit, "
                       u"hyphen or dot";
        }
        if (label.front() == u'-' || label.back() == u'-')
            return u"a part of the host name starts or ends with a hyphen";
    }
    return {};
}

std::u16string BracketedHostProblem(std::u16string_view host) {
    const std::string inside = Utf16ToUtf8(host.substr(1, host.size() - 2));
    in6_addr parsed{};
    if (host.back() != u']' || ::inet_pton(AF_INET6, inside.c_str(), &parsed) != 1)
        return u"the IPv6 address in brackets is not valid";
    return {};
}

}  // namespace

std::u16string ProxyAddressProblem(std::u16string_view address) {
    const std::size_t colon = address.rfind(u':');
    if (colon == std::u16string_view::npos)
        return u"there is no port";
    const std::u16string_view host = address.substr(0, colon);
    const std::u16string_view port = address.substr(colon + 1);
    if (host.empty())
        return u"there is no host";
    if (host.front() == u'[') {
        if (std::u16string problem = BracketedHostProblem(host); !problem.empty())
            return problem;
    } else if (host.find(u':') != std::u16string_view::npos &&
               host.find_first_not_of(u"0123456789abcdefABCDEF:.") == std::u16string_view::npos) {
        return u"an IPv6 address needs brackets";
    } else if (std::u16string problem = HostProblem(host); !problem.empty()) {
        return problem;
    }
    if (!IsAllDigits(port))
        return u"the port is not a number";
    if (port.size() > 5 || IntegerOfText(port) < 1 || IntegerOfText(port) > 65535)
        return u"the port is not between 1 and 65535";
    return {};
}

ProxyTextFile ParseProxyText(std::string_view utf8) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (utf8.starts_with(kByteOrderMark))
        utf8.remove_prefix(kByteOrderMark.size());
    const std::u16string text = Utf8ToUtf16(utf8);
    const std::u16string_view all(text);

    ProxyTextFile file;
    std::set<std::u16string, std::less<>> seen;
    int number = 0;
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t end = std::min(all.find(u'\n', pos), all.size());
        std::u16string_view line = Trim(all.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        const std::u16string_view address = Trim(line.substr(0, line.find(u'#')));
        if (address.empty())
            continue;
        if (std::u16string reason = ProxyAddressProblem(address); !reason.empty()) {
            file.badLines.push_back({number, std::u16string(line), std::move(reason)});
            continue;
        }
        if (seen.emplace(address).second)
            file.addresses.emplace_back(address);
    }
    return file;
}

std::u16string BadProxyLineMessage(const BadProxyLine& line) {
    return Format(u"Line %d: \"%s\" is not a host:port address (%s).", line.number, line.text,
                  line.reason);
}

std::u16string BadProxyLinesMessage(const std::vector<BadProxyLine>& lines, std::size_t shown) {
    std::u16string message;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
        if (!message.empty())
            message += u"\n";
        message += BadProxyLineMessage(lines[i]);
    }
    if (lines.size() > shown) {
        const std::size_t more = lines.size() - shown;
        message += Format(u"\n... and %d more bad line%s.", static_cast<int>(more),
                          more == 1 ? u"" : u"s");
    }
    return message;
}

std::string ProxyTextOf(const ProxyManagerC& manager) {
    std::string text;
    for (int i = 0; i < manager.Count(); ++i) {
        const ProxyC* entry = manager.At(i);
        if (entry && entry->IsLive())
            text += Utf16ToUtf8(entry->GetAddress()) + "\n";
    }
    return text;
}

}  // namespace lumexo
