#include "platform/url/url_escape.h"

#include "platform/base/text.h"

namespace lumexo::inet {
namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// True when the bytes are one or more complete, well-formed UTF-8 sequences.
bool IsValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2)
                return false;
        }
        if (length == 2 && lead < 0xC2)
            return false;
        i += length;
    }
    return true;
}

void FlushBytes(std::string& bytes, std::u16string& out) {
    if (bytes.empty())
        return;
    if (IsValidUtf8(bytes)) {
        out += Utf8ToUtf16(bytes);
    } else {
        for (char byte : bytes)
            out += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    bytes.clear();
}

bool IsUnsafe(char16_t c) {
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
        case u'"':
        case u'<':
        case u'>':
        case u'\\':
        case u'^':
        case u'`':
        case u'{':
        case u'|':
        case u'}':
            return true;
        default:
            return false;
    }
}

template <typename Out>
void AppendEscaped(std::u16string_view text, Out& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (!IsUnsafe(c)) {
            out += static_cast<typename Out::value_type>(c);
            ++i;
            continue;
        }
        // One character, a surrogate pair included, as its UTF-8 bytes.
        std::size_t length = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            length = 2;
        for (unsigned char byte : Utf16ToUtf8(text.substr(i, length))) {
            out += static_cast<typename Out::value_type>('%');
            out += static_cast<typename Out::value_type>(kHex[byte >> 4]);
            out += static_cast<typename Out::value_type>(kHex[byte & 15]);
        }
        i += length;
    }
}

}  // namespace

std::u16string PercentDecode(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        FlushBytes(bytes, out);
        out += text[i];
    }
    FlushBytes(bytes, out);
    return out;
}

std::u16string PercentEncodeUnsafe(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    AppendEscaped(text, out);
    return out;
}

std::string EncodeForWire(std::u16string_view url) {
    std::string out;
    out.reserve(url.size());
    AppendEscaped(url, out);
    return out;
}

}  // namespace lumexo::inet
