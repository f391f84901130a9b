// Parses arbitrary text as cookie data and as a cookie date.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/text.h"
#include "platform/inet/cookie_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumexo;
    std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    if (std::optional<inet::ParsedCookie> cookie = inet::ParseCookieData(text)) {
        if (cookie->name.empty() && cookie->value.empty())
            __builtin_trap();
        if (cookie->path && !cookie->path->starts_with(u'/'))
            __builtin_trap();
    }
    inet::ParseCookieDate(text);
    return 0;
}
