#pragma once
// The type or the name of a module resource: an integer from 0 to 65535 (written "#215") or a
// string compared without case. Text of the form "#<decimal>" names the integer, as on the
// original platform, so u"#215" and 215 are the same id.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumexo {

// The original platform's resource types.
inline constexpr std::uint16_t RT_CURSOR = 1;
inline constexpr std::uint16_t RT_BITMAP = 2;
inline constexpr std::uint16_t RT_ICON = 3;
inline constexpr std::uint16_t RT_MENU = 4;
inline constexpr std::uint16_t RT_DIALOG = 5;
inline constexpr std::uint16_t RT_STRING = 6;
inline constexpr std::uint16_t RT_ACCELERATOR = 9;
inline constexpr std::uint16_t RT_RCDATA = 10;
inline constexpr std::uint16_t RT_GROUP_CURSOR = 12;
inline constexpr std::uint16_t RT_GROUP_ICON = 14;
inline constexpr std::uint16_t RT_VERSION = 16;
inline constexpr std::uint16_t RT_HTML = 23;
inline constexpr std::uint16_t RT_MANIFEST = 24;

class ResourceId {
  public:
    ResourceId(std::uint16_t id) : m_isInteger(true), m_integer(id) {}
    ResourceId(int id) : ResourceId(static_cast<std::uint16_t>(id)) {}
    ResourceId(std::u16string_view text);
    ResourceId(const char16_t* text) : ResourceId(std::u16string_view(text)) {}
    ResourceId(const std::u16string& text) : ResourceId(std::u16string_view(text)) {}

    bool IsInteger() const { return m_isInteger; }
    std::uint16_t integer() const { return m_integer; }
    const std::u16string& name() const { return m_name; }

    // Same integer, or names equal without case.
    bool Matches(const ResourceId& other) const;
    bool MatchesName(std::u16string_view name) const;

    // "#215" or the name.
    std::u16string ToString() const;

  private:
    bool m_isInteger = false;
    std::uint16_t m_integer = 0;
    std::u16string m_name;
};

}  // namespace lumexo
