#pragma once
// A live collection of elements in document order: every element of a document (its "all"
// collection), or the descendants of one element, optionally only those of one tag name.
//
// The collection follows the document: a read after a change of the page sees the change.
// Elements handed out are borrowed; they stay valid while the document holds them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

class HtmlDocument;
class HtmlElement;

class HtmlElementCollection {
  public:
    // `root` null: the whole document. `tagName` empty or "*": every element.
    HtmlElementCollection(const HtmlDocument* document,
                          const HtmlElement* root,
                          std::u16string_view tagName);

    std::size_t Length() const;
    HtmlElement* Item(std::size_t index) const;
    // The index-th element whose id or name equals `name` (exact, case-sensitive); null when
    // there are not that many.
    HtmlElement* Item(std::u16string_view name, std::size_t index = 0) const;
    // Every element, in order. A temporary collection hands out a copy, so that a loop over
    // GetElementsByTagName(...).Elements() is safe.
    const std::vector<HtmlElement*>& Elements() const&;
    std::vector<HtmlElement*> Elements() const&& { return Elements(); }

  private:
    const std::vector<HtmlElement*>& Filled() const;

    const HtmlDocument* m_document;
    const HtmlElement* m_root;
    std::u16string m_tagName;  // lower case, empty for all
    mutable std::vector<HtmlElement*> m_elements;
    mutable std::uint64_t m_version = 0;
    mutable bool m_filled = false;
};

}  // namespace lumexo
