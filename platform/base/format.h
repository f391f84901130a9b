#pragma once
// printf-style formatting over UTF-16. For the same format and arguments the output equals
// C printf's: flags, width, precision ("*" included) and the conversions d i u x X o c s f F e
// E g G and %%. "%s" takes UTF-16 text (or UTF-8 text, converted); "%c" a UTF-16 code unit.
// Length modifiers h, l, ll, L, j, z, t and I64 are accepted; without ll/I64/j/z/t an integer
// is taken as the 32-bit int of C's default promotion, exactly as the C call would.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lumexo {

class FormatArg {
  public:
    template <std::signed_integral T>
    FormatArg(T v) : m_value(static_cast<long long>(v)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>)
        FormatArg(T v)
        : m_value(static_cast<unsigned long long>(v)) {}
    FormatArg(bool v) : m_value(static_cast<long long>(v)) {}
    FormatArg(char16_t v) : m_value(static_cast<long long>(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(float v) : m_value(static_cast<double>(v)) {}
    FormatArg(const char16_t* v) : m_value(Text{v ? std::u16string_view(v) : u"(null)"}) {}
    FormatArg(std::u16string_view v) : m_value(Text{v}) {}
    FormatArg(const std::u16string& v) : m_value(Text{v}) {}
    FormatArg(const char* v) : m_value(Narrow{v ? std::string_view(v) : "(null)"}) {}
    FormatArg(std::string_view v) : m_value(Narrow{v}) {}
    FormatArg(const std::string& v) : m_value(Narrow{v}) {}

    struct Text {
        std::u16string_view text;
    };
    struct Narrow {
        std::string_view text;
    };
    using Value = std::variant<long long, unsigned long long, double, Text, Narrow>;
    const Value& value() const { return m_value; }

  private:
    Value m_value;
};

std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace lumexo
