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
class NodeArena;
class TagInfo;

inline constexpr std::size_t kMaxTreeDepth = 256;

// The parser's own entry for a lower-case tag name, which lasts as long as the process; null
// for a name the parser does not know.
const TagInfo* KnownTagNamed(std::u16string_view lowerTagName);

// The "html" element of the whole document, or null when the parser fails. The nodes come
// from `arena`: one handed in (reset, no longer used by any node) is taken, else a new one is
// made and handed back. `elements` gets every element in document order (the order they are
// made in).
std::shared_ptr<HtmlElement> ParseHtmlDocument(HtmlDocument* document,
                                               std::u16string_view html,
                                               std::shared_ptr<NodeArena>& arena,
                                               std::vector<HtmlElement*>& elements);

// The nodes of a fragment parsed as the content of `context` (innerHTML). Empty for empty
// text; `ok` false when the parser fails.
std::vector<std::shared_ptr<HtmlNode>> ParseHtmlFragment(const HtmlElement& context,
                                                         std::u16string_view html,
                                                         bool* ok);

}  // namespace lumexo
