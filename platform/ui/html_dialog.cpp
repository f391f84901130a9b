#include "platform/ui/html_dialog.h"

#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kBlanks = u" \t";

std::optional<int> Pixels(std::u16string_view value) {
    value = Trim(value, kBlanks);
    std::u16string lower = AsciiLower(value);
    if (lower.ends_with(u"px"))
        value.remove_suffix(2);
    if (value.empty() || value.find_first_not_of(u"0123456789") != std::u16string_view::npos)
        return std::nullopt;
    int pixels = IntegerOfText(value);
    return pixels > 0 ? std::optional<int>(pixels) : std::nullopt;
}

}  // namespace

DialogFeatures ParseDialogFeatures(std::u16string_view features) {
    DialogFeatures result;
    while (!features.empty()) {
        size_t end = features.find(u';');
        std::u16string_view item = features.substr(0, end);
        features =
            end == std::u16string_view::npos ? std::u16string_view() : features.substr(end + 1);
        size_t separator = item.find_first_of(u":=");
        if (separator == std::u16string_view::npos)
            continue;
        std::u16string name = AsciiLower(Trim(item.substr(0, separator), kBlanks));
        std::u16string_view value = item.substr(separator + 1);
        if (name == u"dialogwidth")
            result.widthPx = Pixels(value);
        else if (name == u"dialogheight")
            result.heightPx = Pixels(value);
    }
    return result;
}

}  // namespace lumexo
