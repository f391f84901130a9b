#pragma once
// The escaping of a request's object path: letters, digits, "%" followed by two hexadecimal
// digits, and & + - . / : = ? @ _ ~ stay; every other character up to 0xFF becomes "%" and two
// upper-case hexadecimal digits of its code; a character above 0xFF becomes the escapes of
// its UTF-8 bytes.

#include <string>
#include <string_view>

namespace lumexo {

std::u16string EscapeRequestPath(std::u16string_view path);

}  // namespace lumexo
