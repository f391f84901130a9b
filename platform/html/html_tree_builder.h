#pragma once
// Turns HTML text into nodes of the document model, through the HTML5 parsing algorithm
// (gumbo). Any text parses; the parser repairs markup as browsers do.
//
// Nesting deeper than kMaxTreeDepth elements is flattened: content below that depth is
// attached to the element at the limit, so that every walk over the tree stays within a
// bounded stack.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace lumexo {

class HtmlDocument;
class HtmlElement;
class HtmlNode;

inline constexpr std::size_t kMaxTreeDepth = 256;

// The "html" element of the whole document, or null when the parser fails.
std::shared_ptr<HtmlElement> ParseHtmlDocument(HtmlDocument* document, std::u16string_view html);

// The nodes of a fragment parsed as the content of `context` (innerHTML). Empty for empty
// text; `ok` false when the parser fails.
std::vector<std::shared_ptr<HtmlNode>> ParseHtmlFragment(const HtmlElement& context,
                                                         std::u16string_view html,
                                                         bool* ok);

}  // namespace lumexo
