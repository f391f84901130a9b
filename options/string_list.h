#pragma once
// Lists of strings as options keep them: items in order, none of them empty. An empty item
// ends a list wherever a list is read from (registry data, the page, the options file), so
// "a,,b" is the list with the single item "a".

#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

using StringList = std::vector<std::u16string>;

// The items up to the first empty one.
StringList TruncateAtEmpty(StringList items);

// Cuts at every ",", without trimming spaces; the text after the last "," is an item when it
// is not empty; an empty item ends the list.
StringList SplitCommaList(std::u16string_view text);
// The items joined with "," and no spaces.
std::u16string JoinCommaList(const StringList& items);

// REG_MULTI_SZ text: each item followed by a NUL, then one more NUL (an empty list is a single
// NUL).
std::u16string ToMultiString(const StringList& items);
// The NUL-separated items up to the first empty one; a missing final NUL is tolerated.
StringList FromMultiString(std::u16string_view text);

bool ListContains(const StringList& items, std::u16string_view item);

}  // namespace lumexo
