#pragma once
// A range over the document's text (HtmlDocument::Text): the body's text, or an element's, or
// the user's selection. Ranges compare by their end points, which is how the page reader tells
// whether an element lies inside the selection.
//
// A range is a value that refers to its document; it is valid while the document lives. When
// the content changes, its offsets stay and are clamped to the new text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

class HtmlDocument;
class HtmlElement;

class HtmlTextRange {
  public:
    HtmlTextRange(const HtmlDocument* document, std::size_t start, std::size_t end);

    const HtmlDocument* Document() const { return m_document; }
    std::size_t Start() const;
    std::size_t End() const;
    bool IsEmpty() const { return Start() == End(); }
    std::u16string Text() const;

    // Moves the range onto the text of `element`. False, and the range is unchanged, for an
    // element of another document or outside the body.
    [[nodiscard]] bool MoveToElementText(const HtmlElement& element);
    // Narrows the range to the first occurrence of `text` inside it (exact comparison). False,
    // and the range is unchanged, when there is none or `text` is empty.
    [[nodiscard]] bool FindText(std::u16string_view text);

    // Compares an end point of this range with one of `other`: `how` is "StartToEnd",
    // "StartToStart", "EndToStart" or "EndToEnd" (this range's point first). -1, 0 or 1 as
    // this range's point lies before, at or after the other's. Nothing for another `how` or
    // ranges of two documents.
    std::optional<int> CompareEndPoints(std::u16string_view how, const HtmlTextRange& other) const;

  private:
    std::size_t TextLength() const;

    const HtmlDocument* m_document;
    std::size_t m_start;
    std::size_t m_end;
};

}  // namespace lumexo
