#pragma once
// How a test page URL is split for a request: "http://" or "https://" (any case), the host up
// to the first "/" (a port written there stays part of the host text, and the engine connects
// to it), and the path after that "/" up to a "?" (the query is not sent). The request itself
// is always plain HTTP.

#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

struct TestPageUrl {
    std::u16string host;
    std::u16string path;  // without its leading "/"
};

// Nothing when the URL has another scheme or no host.
std::optional<TestPageUrl> SplitTestPageUrl(std::u16string_view url);

}  // namespace lumexo
