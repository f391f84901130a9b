#pragma once
// What an element is, decided once from its tag name. The document model and its users ask
// for a kind instead of comparing tag names everywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumexo {

enum class ElementKind {
    kOther,
    kAnchor,    // a
    kArea,      // area
    kImage,     // img
    kEmbed,     // embed
    kFrame,     // frame
    kIFrame,    // iframe
    kInput,     // input, every type
    kTextArea,  // textarea
    kSelect,    // select
    kOption,    // option
    kDiv,       // div
    kBody,      // body
    kFrameSet,  // frameset
    kScript,    // script
    kStyle,     // style
    kHead,      // head
    kBase,      // base
    kBr,        // br
};

// The kind of a lower-case tag name.
ElementKind KindOfTag(std::u16string_view lowerTagName);

// Elements that hold nothing and have no end tag ("br", "img", "input", ...).
bool IsVoidElement(std::u16string_view lowerTagName);

// Elements that start and end a line of visible text ("div", "p", "li", "tr", ...).
bool IsBlockElement(std::u16string_view lowerTagName);

// Inline elements whose content is text ("a", "span", "font", "b", ...): the model's text
// elements. The redirect marker of the download engine is the inner text of such an element.
bool IsTextElement(std::u16string_view lowerTagName);

// Elements whose content never shows as text ("script", "style", "head", ...).
bool IsHiddenTextContainer(std::u16string_view lowerTagName);

// Elements whose text content is written without escaping ("script", "style", ...).
bool IsRawTextElement(std::u16string_view lowerTagName);

// A tag name in lower case with what the model decides from it, worked out once: an element
// made from it asks no list again (the parser's known tags are worked out once per process).
class TagInfo {
  public:
    // `tagName` in any case.
    explicit TagInfo(std::u16string_view tagName);

    const std::u16string& Name() const { return m_name; }
    ElementKind Kind() const { return m_kind; }
    // IsBlockElement, IsHiddenTextContainer, and the elements whose white space shows as
    // written ("pre", "textarea", ...), and table cells ("td", "th").
    bool IsBlock() const { return m_flags & kBlock; }
    bool HidesText() const { return m_flags & kHidesText; }
    bool KeepsWhiteSpace() const { return m_flags & kKeepsWhiteSpace; }
    bool IsTableCell() const { return m_flags & kTableCell; }
    // IsTextElement.
    bool IsTextElement() const { return m_flags & kTextElement; }

  private:
    enum Flag : std::uint8_t {
        kBlock = 1,
        kHidesText = 2,
        kKeepsWhiteSpace = 4,
        kTableCell = 8,
        kTextElement = 16,
    };

    std::u16string m_name;
    ElementKind m_kind;
    std::uint8_t m_flags = 0;
};

}  // namespace lumexo
