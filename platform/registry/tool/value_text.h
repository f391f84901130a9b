#pragma once
// Value data as lumexo-reg shows it and reads it on the command line:
//   REG_SZ, REG_EXPAND_SZ  the text (up to its terminator)
//   REG_MULTI_SZ           the items joined by the two characters "\0"
//   REG_DWORD              0x and lower-case hexadecimal ("0x1f"); read as decimal or 0x hex
//   REG_BINARY, REG_NONE   upper-case hexadecimal pairs without spaces ("0A1B"); read the same
//                          way (either case)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo::reg_tool {

using Bytes = std::vector<std::uint8_t>;

// The UTF-16LE code units of `data` (a final odd byte is ignored).
std::u16string CodeUnitsOf(const Bytes& data);

// `data` as "0A1B..".
std::string HexPairs(const Bytes& data);

std::u16string FormatValueData(DWORD type, const Bytes& data);

// The bytes for `text` as data of `type`; false with a sentence in `error` when the text does
// not fit the type.
bool ParseValueData(DWORD type, std::u16string_view text, Bytes* data, std::string* error);

}  // namespace lumexo::reg_tool
