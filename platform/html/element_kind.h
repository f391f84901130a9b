#pragma once
// What an element is, decided once from its tag name. The document model and its users ask
// for a kind instead of comparing tag names everywhere.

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

}  // namespace lumexo
