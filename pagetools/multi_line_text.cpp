#include "pagetools/multi_line_text.h"

namespace lumexo {

std::u16string EditTextOf(std::u16string_view stored) {
    std::u16string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == u'\r' && i + 1 < stored.size() && stored[i + 1] == u'\n')
            continue;
        text += stored[i];
    }
    return text;
}

std::u16string StoredTextOf(std::u16string_view edited) {
    std::u16string text;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        if (edited[i] == u'\n' && (i == 0 || edited[i - 1] != u'\r'))
            text += u'\r';
        text += edited[i];
    }
    return text;
}

}  // namespace lumexo
