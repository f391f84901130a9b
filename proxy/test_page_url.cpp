#include "proxy/test_page_url.h"

#include "platform/base/text.h"

namespace lumexo {

std::optional<TestPageUrl> SplitTestPageUrl(std::u16string_view url) {
    std::u16string_view rest;
    if (StartsWithIgnoreCase(url, u"http://"))
        rest = url.substr(7);
    else if (StartsWithIgnoreCase(url, u"https://"))
        rest = url.substr(8);
    else
        return std::nullopt;
    TestPageUrl split;
    const size_t slash = rest.find(u'/');
    split.host = std::u16string(rest.substr(0, slash));
    if (slash != std::u16string_view::npos) {
        std::u16string_view path = rest.substr(slash + 1);
        split.path = std::u16string(path.substr(0, path.find(u'?')));
    }
    if (split.host.empty())
        return std::nullopt;
    return split;
}

}  // namespace lumexo
