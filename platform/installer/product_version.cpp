#include "platform/installer/product_version.h"

namespace lumexo::installer {

std::optional<ProductVersion> ParseProductVersion(std::string_view text) {
    ProductVersion version;
    std::size_t part = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || ++part == version.parts.size())
                return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            version.parts[part] = version.parts[part] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return version;
}

}  // namespace lumexo::installer
