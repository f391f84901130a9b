#pragma once
// The lines of the Page Details combo box: the summary, and link and field lines whose second
// column is lined up in pixels with spaces and hair spaces (U+200A) measured in the combo
// box's font. Pure functions of their inputs and the font's widths.

#include <functional>
#include <string>
#include <string_view>

namespace lumexo {

inline constexpr std::u16string_view kDetailSeparatorLine = u"- - -";
inline constexpr std::u16string_view kAutoFillLine = u"AutoFill";
inline constexpr std::u16string_view kNoAutoFillValue = u"[No AutoFill value selected]";
inline constexpr char16_t kHairSpace = u'\u200A';

// Widths in pixels of texts in the combo box's font.
struct ColumnFont {
    std::function<int(std::u16string_view)> width;
    int space = 0;      // one space
    int hairSpace = 0;  // one hair space
};

// `text` followed by spaces and hair spaces, so that the `separator` begins at (column + 1)
// space widths when hair spaces are 1 or 2 pixels wide and the text is narrower than `column`
// spaces; a text as wide or wider is followed by the separator directly.
std::u16string AlignToColumn(std::u16string_view text,
                             int column,
                             std::u16string_view separator,
                             const ColumnFont& font);

// "1 link on page:" / "%d links on page:", "1 form on page:" / "%d forms on page:".
std::u16string LinkSummary(std::size_t links);
std::u16string FieldSummary(std::size_t fields);

// A link's line: its trimmed text at column 70, "   [", the trimmed URL (cut to 100 characters
// and "..."), "]"; every "&" doubled, since the combo box draws "&" as a mnemonic marker.
std::u16string LinkLine(std::u16string_view url, std::u16string_view text, const ColumnFont& font);

// A field's line: the trimmed name at column 30, "   =  ", the value (line breaks as spaces,
// trimmed, cut to 40 characters and "..."), at column 130 the stored AutoFill text in brackets
// (line feeds as spaces) or "[No AutoFill value selected]"; every "&" doubled.
std::u16string FieldLine(std::u16string_view name,
                         std::u16string_view value,
                         std::u16string_view autoFill,
                         const ColumnFont& font);

}  // namespace lumexo
