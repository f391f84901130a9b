/*
 * Converts 128-bit identifiers to braced hex text and back, and makes random ones. Parsing checks
 * the length and the fixed punctuation first, then reads the hex fields through a helper that
 * indexes the text unchecked, so that order must stay. UTF-8 input is converted to UTF-16 and
 * takes the same path.
 */
#include "platform/base/guid.h"

#include <random>

#include "platform/base/format.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

// Reads `digits` hex digits at `pos`; false on any non-hex character.
bool ReadHex(std::u16string_view text, size_t pos, int digits, std::uint64_t& out) {
    // The caller guarantees that pos + digits stays within the text. After a false result, out may
    // hold a partial value.
    out = 0;
    for (int i = 0; i < digits; ++i) {
        int v = HexDigitValue(text[pos + i]);
        if (v < 0)
            return false;
        out = out * 16 + static_cast<std::uint64_t>(v);
    }
    return true;
}

}  // namespace

std::u16string Guid::ToString() const {
    return Format(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
}

std::optional<Guid> Guid::Parse(std::u16string_view text) {
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return std::nullopt;
    Guid g;
    std::uint64_t v;
    if (!ReadHex(text, 1, 8, v))
        return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    if (!ReadHex(text, 10, 4, v))
        return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 15, 4, v))
        return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    // Where each two-digit byte starts; the step from 22 to 25 jumps the "-" at 24.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteAt[i], 2, v))
            return std::nullopt;
        g.data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    return Parse(Utf8ToUtf16(text));
}

Guid Guid::Create() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi = engine();
    std::uint64_t lo = engine();
    Guid g;
    g.data1 = static_cast<std::uint32_t>(hi >> 32);
    g.data2 = static_cast<std::uint16_t>(hi >> 16);
    // The low 12 bits stay random while the top hex digit is forced to 4, the version.
    g.data3 = static_cast<std::uint16_t>((hi & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = static_cast<std::uint8_t>(lo >> (56 - 8 * i));
    // The top two bits become binary 10, the variant mark, so this byte lies in 0x80..0xBF.
    g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);
    return g;
}

}  // namespace lumexo
