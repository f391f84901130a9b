#include "pagetools/page_details/detail_lines.h"

#include "platform/base/format.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr int kLinkColumn = 70;
constexpr int kFieldNameColumn = 30;
constexpr int kAutoFillColumn = 130;
constexpr std::size_t kUrlShown = 100;
constexpr std::size_t kValueShown = 40;
constexpr std::u16string_view kLinkSeparator = u"   [";
constexpr std::u16string_view kValueSeparator = u"   =  ";
constexpr std::u16string_view kAutoFillSeparator = u"      ";
constexpr std::u16string_view kEllipsis = u"...";

std::u16string Cut(std::u16string_view text, std::size_t shown) {
    if (text.size() <= shown)
        return std::u16string(text);
    return std::u16string(text.substr(0, shown)) + std::u16string(kEllipsis);
}

std::u16string DoubleAmpersands(std::u16string_view text) {
    std::u16string doubled;
    for (char16_t c : text) {
        doubled += c;
        if (c == u'&')
            doubled += u'&';
    }
    return doubled;
}

std::u16string ReplaceAll(std::u16string_view text,
                          std::u16string_view what,
                          std::u16string_view with) {
    std::u16string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(what, start)) != std::u16string_view::npos;) {
        result.append(text.substr(start, found - start));
        result.append(with);
        start = found + what.size();
    }
    result.append(text.substr(start));
    return result;
}

}  // namespace

std::u16string AlignToColumn(std::u16string_view text,
                             int column,
                             std::u16string_view separator,
                             const ColumnFont& font) {
    const int measured = font.width(text);
    // A font without a space width cannot line anything up.
    const int space = font.space > 0 ? font.space : 1;
    const int spaces = measured / space;
    int pad = column - spaces;
    int fine = 0;
    if (font.hairSpace == 1 || font.hairSpace == 2) {
        fine = (space * (spaces + 1) - measured) / font.hairSpace;
        if (fine * font.hairSpace == space) {
            fine = 0;
            ++pad;
        }
    }
    std::u16string aligned(text);
    if (pad >= 1) {
        aligned.append(static_cast<std::size_t>(pad), u' ');
        if (fine == 1 || fine == 2)
            aligned.append(static_cast<std::size_t>(fine), kHairSpace);
    }
    aligned.append(separator);
    return aligned;
}

std::u16string LinkSummary(std::size_t links) {
    if (links == 1)
        return u"1 link on page:";
    return Format(u"%d links on page:", static_cast<int>(links));
}

std::u16string FieldSummary(std::size_t fields) {
    if (fields == 1)
        return u"1 form on page:";
    return Format(u"%d forms on page:", static_cast<int>(fields));
}

std::u16string LinkLine(std::u16string_view url, std::u16string_view text, const ColumnFont& font) {
    const std::u16string shownUrl = Cut(Trim(url), kUrlShown);
    // Widths are measured on the text as drawn, before "&" is doubled.
    const std::u16string_view trimmedText = Trim(text);
    const std::u16string aligned = AlignToColumn(trimmedText, kLinkColumn, kLinkSeparator, font);
    return DoubleAmpersands(aligned) + DoubleAmpersands(shownUrl) + u"]";
}

std::u16string FieldLine(std::u16string_view name,
                         std::u16string_view value,
                         std::u16string_view autoFill,
                         const ColumnFont& font) {
    const std::u16string oneLine = ReplaceAll(value, u"\r\n", u" ");
    const std::u16string first =
        AlignToColumn(Trim(name), kFieldNameColumn, kValueSeparator, font) +
        Cut(Trim(oneLine), kValueShown);
    const std::u16string autoFillPart = autoFill.empty()
                                            ? std::u16string(kNoAutoFillValue)
                                            : u"[" + ReplaceAll(autoFill, u"\n", u" ") + u"]";
    return DoubleAmpersands(AlignToColumn(first, kAutoFillColumn, kAutoFillSeparator, font) +
                            autoFillPart);
}

}  // namespace lumexo
