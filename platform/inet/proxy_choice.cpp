#include "platform/inet/proxy_choice.h"

#include <vector>

#include "platform/base/text.h"
#include "platform/inet/proxy_settings.h"

namespace lumexo::inet {
namespace {

std::vector<std::u16string_view> SplitList(std::u16string_view text) {
    std::vector<std::u16string_view> items;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(u"; ,\t\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
    std::size_t t = 0, p = 0, star = std::u16string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = t;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

ProxyConfig ReadPreconfiguredProxy() {
    PerConnOptionList list{u"",
                           {{INTERNET_PER_CONN_FLAGS, 0, {}},
                            {INTERNET_PER_CONN_PROXY_SERVER, 0, {}},
                            {INTERNET_PER_CONN_PROXY_BYPASS, 0, {}}}};
    ProxyConfig config;
    if (!QueryPerConnectionOptions(list))
        return config;
    config.enabled = (list.options[0].number & PROXY_TYPE_PROXY) != 0;
    config.server = list.options[1].text.value_or(u"");
    config.bypass = list.options[2].text.value_or(u"");
    return config;
}

bool MatchesBypassPattern(std::u16string_view host, std::u16string_view pattern) {
    std::u16string lowerHost = AsciiLower(host);
    std::u16string lowerPattern = AsciiLower(pattern);
    if (lowerPattern == u"<local>")
        return lowerHost.find(u'.') == std::u16string::npos;
    return WildcardMatch(lowerHost, lowerPattern);
}

std::optional<std::u16string> ChooseProxy(const ProxyConfig& config,
                                          std::u16string_view scheme,
                                          std::u16string_view host) {
    if (!config.enabled || config.server.empty())
        return std::nullopt;
    for (std::u16string_view pattern : SplitList(config.bypass)) {
        if (MatchesBypassPattern(host, pattern))
            return std::nullopt;
    }
    std::u16string_view server = config.server;
    if (server.find(u'=') == std::u16string_view::npos) {
        // One proxy for every scheme; a "http://" prefix is tolerated.
        if (server.starts_with(u"http://"))
            server.remove_prefix(7);
        return std::u16string(server);
    }
    for (std::u16string_view item : SplitList(server)) {
        std::size_t equals = item.find(u'=');
        if (equals != std::u16string_view::npos &&
            AsciiLower(item.substr(0, equals)) == AsciiLower(scheme) && equals + 1 < item.size())
            return std::u16string(item.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace lumexo::inet
