#pragma once
// Multi-line texts (AutoFill values, cookie lines) are kept with "\r\n" between lines, as the
// platform's edit boxes give them; the toolkit's edit boxes work with "\n".

#include <string>
#include <string_view>

namespace lumexo {

// "\r\n" becomes "\n".
std::u16string EditTextOf(std::u16string_view stored);
// Every "\n" not preceded by "\r" becomes "\r\n".
std::u16string StoredTextOf(std::u16string_view edited);

}  // namespace lumexo
