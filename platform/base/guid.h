#pragma once
// GUIDs with their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend auto operator<=>(const Guid&, const Guid&) = default;

    // The braced, upper-case text form (38 characters).
    std::u16string ToString() const;
    // Accepts the braced form in any case; anything else gives nothing.
    static std::optional<Guid> Parse(std::u16string_view text);
    static std::optional<Guid> Parse(std::string_view text);
    // A new random (version 4) GUID.
    static Guid Create();

    bool IsNull() const { return *this == Guid{}; }
};

}  // namespace lumexo
