#include "proxy/http/path_escaping.h"

#include "platform/base/format.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

bool IsKept(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"&+-./:=?@_~").find(c) != std::u16string_view::npos;
}

}  // namespace

std::u16string EscapeRequestPath(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char16_t c = path[i];
        if (IsKept(c)) {
            out.push_back(c);
        } else if (c == u'%' && i + 2 < path.size() && HexDigitValue(path[i + 1]) >= 0 &&
                   HexDigitValue(path[i + 2]) >= 0) {
            out.append(path.substr(i, 3));
            i += 2;
        } else if (c <= 0xFF) {
            out += Format(u"%%%02X", static_cast<unsigned>(c));
        } else {
            // A surrogate pair is one character: escape its UTF-8 form whole.
            size_t length = (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size()) ? 2 : 1;
            for (unsigned char byte : Utf16ToUtf8(path.substr(i, length)))
                out += Format(u"%%%02X", static_cast<unsigned>(byte));
            i += length - 1;
        }
    }
    return out;
}

}  // namespace lumexo
