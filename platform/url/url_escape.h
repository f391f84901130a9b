#pragma once
// Percent escapes in URLs, shared by cracking, combining and the HTTP request line.

#include <string>
#include <string_view>

namespace lumexo::inet {

// Decodes every "%" followed by two hexadecimal digits. Runs of decoded bytes that form valid
// UTF-8 become those characters; other bytes become the code unit of the same value (the
// original decodes escapes byte for byte). A "%" without two hex digits stays as it is.
std::u16string PercentDecode(std::u16string_view text);

// Escapes, as "%" and two upper-case hex digits of each UTF-8 byte, every character that
// cannot appear in a URL as it is: controls, space, non-ASCII and the characters " < > \ ^ `
// { | }. Existing escapes and every other character stay unchanged.
std::u16string PercentEncodeUnsafe(std::u16string_view text);

// The same for the 8-bit request line sent on the wire.
std::string EncodeForWire(std::u16string_view url);

}  // namespace lumexo::inet
