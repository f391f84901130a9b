#pragma once
// Product versions as installer packages write them: "major.minor.build[.revision]", each
// part decimal ("1.2.03" is 1.2.3). Missing parts count as 0, so "1.2.03" equals "1.2.3.0".

#include <array>
#include <compare>
#include <optional>
#include <string_view>

namespace lumexo::installer {

struct ProductVersion {
    std::array<unsigned, 4> parts{};
    friend auto operator<=>(const ProductVersion&, const ProductVersion&) = default;
};

// Nothing for text that is not 1 to 4 dot-separated numbers of at most 5 digits.
std::optional<ProductVersion> ParseProductVersion(std::string_view text);

}  // namespace lumexo::installer
