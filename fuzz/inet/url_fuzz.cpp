// Cracks and combines URLs of arbitrary text. The input is split at its first NUL byte into a
// base and a relative URL (UTF-8, malformed bytes included).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/text.h"
#include "platform/url/url_combine.h"
#include "platform/url/url_crack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumexo;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t cut = input.find('\0');
    std::u16string base = Utf8ToUtf16(input.substr(0, cut));
    std::u16string relative =
        cut == std::string_view::npos ? std::u16string() : Utf8ToUtf16(input.substr(cut + 1));

    for (DWORD flags : {DWORD{0}, ICU_DECODE}) {
        URL_COMPONENTS parts;
        parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = MAX_PATH;
        parts.dwExtraInfoLength = parts.dwUserNameLength = parts.dwPasswordLength = MAX_PATH;
        if (InternetCrackUrl(base, flags, parts)) {
            // What fits the buffers fits them with the terminator.
            if (parts.hostName.size() >= MAX_PATH || parts.urlPath.size() >= MAX_PATH)
                __builtin_trap();
        }
    }
    for (DWORD flags : {ICU_NO_ENCODE, DWORD{0}, ICU_DECODE}) {
        std::u16string combined;
        DWORD capacity = 1u << 20;
        if (InternetCombineUrl(base, relative, combined, &capacity, flags) &&
            capacity != combined.size())
            __builtin_trap();
    }
    return 0;
}
