#pragma once
// UTF-16 text and its conversions. The product's wide strings are std::u16string; conversion
// happens only at the edges (file names, the network, the UI toolkit, command lines).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumexo {

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same into memory of the caller's: `out` has room for utf8.size() code units (never
// fewer units than bytes are needed); the result is how many were written.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);

// The same, lossless for any UTF-16: an unpaired surrogate is kept as its own three-byte
// sequence (the "WTF-8" form), so stores that must give back exactly the names they were given
// can keep them as 8-bit text. Well-formed text is plain UTF-8.
std::u16string Wtf8ToUtf16(std::string_view wtf8);
std::string Utf16ToWtf8(std::u16string_view utf16);

// The ANSI code page of this platform is Windows-1252. Characters outside it become "?".
std::string Utf16ToAnsi(std::u16string_view utf16);
std::u16string AnsiToUtf16(std::string_view ansi);

// Case folding for the case-insensitive names of the platform (registry keys and values,
// resource names, file names on the original platform): upper case of the Latin, Greek and
// Cyrillic letters of the Basic Multilingual Plane; every other code unit is unchanged.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// Whether `text` begins / ends with `affix`, compared as EqualsIgnoreCase does.
bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view affix);
bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view affix);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char16_t c);

// Escapes text for markup: & < > and " become entity references, and ' too when asked.
enum class EscapeApostrophe { kNo, kYes };
std::u16string EscapeMarkup(std::u16string_view text, EscapeApostrophe apostrophe);

// ASCII-only lower case, as the product uses for the URLs it builds; the 8-bit form for protocol
// and switch names. Every other code unit is unchanged.
std::u16string AsciiLower(std::u16string_view text);
std::string AsciiLower(std::string_view text);
// 8-bit text compared with ASCII letters folded (header names, command-line switches).
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The white space of the C locale: space, tab, line feed, vertical tab, form feed, return.
inline constexpr std::u16string_view kAsciiWhiteSpace = u" \t\n\v\f\r";
inline constexpr std::string_view kAsciiWhiteSpace8 = " \t\n\v\f\r";

// `text` without the code units of `characters` at its start and end.
std::u16string_view Trim(std::u16string_view text,
                         std::u16string_view characters = kAsciiWhiteSpace);
std::string_view Trim(std::string_view text, std::string_view characters = kAsciiWhiteSpace8);

// The integer of a text: optional leading white space, an optional sign, the decimal digits
// that follow (0 when none); the rest is ignored. A value beyond the int range saturates.
int IntegerOfText(std::u16string_view text);
int IntegerOfText(std::string_view text);

// Convenience for literals and comparisons in tests and logs.
inline std::u16string U16(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}
inline std::string U8(std::u16string_view utf16) {
    return Utf16ToUtf8(utf16);
}

}  // namespace lumexo
