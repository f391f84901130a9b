#include "options/string_list.h"

#include <algorithm>

namespace lumexo {

StringList TruncateAtEmpty(StringList items) {
    const auto firstEmpty =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.empty(); });
    items.erase(firstEmpty, items.end());
    return items;
}

namespace {

StringList SplitAt(std::u16string_view text, char16_t separator) {
    StringList items;
    while (!text.empty()) {
        const size_t cut = text.find(separator);
        const std::u16string_view item = text.substr(0, cut);
        if (item.empty())
            break;
        items.emplace_back(item);
        if (cut == std::u16string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
    return items;
}

}  // namespace

StringList SplitCommaList(std::u16string_view text) {
    return SplitAt(text, u',');
}

std::u16string JoinCommaList(const StringList& items) {
    std::u16string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += u',';
        text += item;
    }
    return text;
}

std::u16string ToMultiString(const StringList& items) {
    std::u16string text;
    for (const auto& item : items) {
        text += item;
        text += u'\0';
    }
    text += u'\0';
    return text;
}

StringList FromMultiString(std::u16string_view text) {
    return SplitAt(text, u'\0');
}

bool ListContains(const StringList& items, std::u16string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace lumexo
