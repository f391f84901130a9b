#pragma once
// An element of the HTML document model with the properties the toolbar reads and writes:
// links and sources, id and name, inner text and HTML, and the state of form controls.
//
// Reads and writes act on the document at once: after SetInnerHtml or a new option the
// document's collections and text follow. Called on the document's thread only.

#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/element_kind.h"
#include "platform/html/html_collection.h"
#include "platform/html/html_node.h"
#include "platform/html/html_string.h"
#include "platform/html/html_text_range.h"

namespace lumexo {

struct HtmlAttribute {
    HtmlString name;  // lower case
    HtmlString value;
};
// An element's attributes; a parsed element keeps them in its parse's arena.
using HtmlAttributeList = std::pmr::vector<HtmlAttribute>;

class HtmlElement final : public HtmlNode {
  public:
    // `tagName` is lower-cased.
    HtmlElement(HtmlDocument* document, std::u16string_view tagName);
    // A parsed element: `knownTag` is one of the parser's tags, which last as long as the
    // process; without one the element keeps a tag of its own for `otherTagName`. Its
    // containers live in `memory`.
    HtmlElement(ParsedNodeKey,
                HtmlDocument* document,
                const TagInfo* knownTag,
                std::u16string_view otherTagName,
                std::pmr::memory_resource* memory);

    const std::u16string& TagName() const { return m_tag->Name(); }
    ElementKind Kind() const { return m_tag->Kind(); }
    // What its tag says of how its content shows as text.
    const TagInfo& Tag() const { return *m_tag; }

    // Attributes; names compare without regard to ASCII case.
    std::optional<std::u16string> GetAttribute(std::u16string_view name) const;
    bool HasAttribute(std::u16string_view name) const;
    void SetAttribute(std::u16string_view name, std::u16string_view value);
    void RemoveAttribute(std::u16string_view name);
    const HtmlAttributeList& Attributes() const { return m_attributes; }

    // The "id" and "name" attributes, empty when absent.
    std::u16string Id() const;
    std::u16string Name() const;

    // The element children, in order.
    std::vector<HtmlElement*> Children() const;
    // Descendant elements with that tag name (any case; "*" for all), in document order.
    HtmlElementCollection GetElementsByTagName(std::u16string_view tagName) const;

    // An inline element whose content is text (a, span, font, b, ...).
    bool IsTextElement() const;
    // A frame or an inline frame.
    bool IsFrameBase() const;

    // The link of an anchor or area: absolute against the document's URL (see
    // HtmlDocument::ResolveUrl). Null for other elements and when there is no "href".
    std::optional<std::u16string> Href() const;
    // The source of an image (made absolute like Href), of an embed, frame or inline frame
    // (as written in the page). Null for other elements and when there is no "src".
    std::optional<std::u16string> Src() const;

    // The visible text: no script, style or head content; white space collapsed; blocks and
    // line breaks give "\r\n", table cells a tab.
    std::u16string InnerText() const;
    // The content serialised as HTML.
    std::u16string InnerHtml() const;
    // Replaces the content by the parsed fragment. False for elements that cannot hold
    // content ("img", "input", ...) and for elements outside a document.
    [[nodiscard]] bool SetInnerHtml(std::u16string_view html);

    // A range over the whole document text; only the body (or frameset) has one.
    std::optional<HtmlTextRange> CreateTextRange() const;

    // Makes this the document's focused element.
    void Focus();
    // Raises the event of a handler attribute ("onclick") as the page's scripts would see it;
    // false when nothing ran (no script engine, or no such handler).
    bool FireEvent(std::u16string_view eventAttribute);

    // Form controls.
    //
    // The lower-case "type" of an input, "text" when absent.
    std::u16string InputType() const;
    // An input that takes typed text: text, password, search, email, url, tel, number and
    // unknown types.
    bool IsTextInput() const;
    // Input: its value (check boxes and radio buttons "on" without one); text area: its
    // text; select: the value of the selected option; option: its value or else its text.
    // Null for other elements.
    std::optional<std::u16string> Value() const;
    // False for elements without a value.
    [[nodiscard]] bool SetValue(std::u16string_view value);
    // Check boxes and radio buttons.
    bool Checked() const;
    // Checking a radio button clears the others of its group (same name, same form).
    // False for other elements.
    [[nodiscard]] bool SetChecked(bool checked);

    // A select's options, in order, inside option groups too.
    std::vector<HtmlElement*> Options() const;
    // Adds an "option" element before the option at `before`, or at the end for -1 or an
    // index past the end. False for other elements or a non-option.
    [[nodiscard]] bool AddOption(std::shared_ptr<HtmlElement> option, int before = -1);
    [[nodiscard]] bool RemoveOption(int index);
    // The selected option's index, -1 when none.
    int SelectedIndex() const;
    // Selects the option at `index` (-1 selects none). False outside the options.
    [[nodiscard]] bool SetSelectedIndex(int index);
    // An option's text (white space collapsed); empty for other elements.
    std::u16string Text() const;
    bool Selected() const;

  private:
    friend class HtmlTreeBuilder;
    const HtmlAttribute* FindAttribute(std::u16string_view name) const;
    HtmlElement* Form() const;

    // Not owned when it is a known tag; else m_ownTag.
    const TagInfo* m_tag;
    std::unique_ptr<TagInfo> m_ownTag;
    HtmlAttributeList m_attributes;
};

inline HtmlElement* HtmlNode::AsElement() {
    return m_type == HtmlNodeType::kElement ? static_cast<HtmlElement*>(this) : nullptr;
}

inline const HtmlElement* HtmlNode::AsElement() const {
    return m_type == HtmlNodeType::kElement ? static_cast<const HtmlElement*>(this) : nullptr;
}

}  // namespace lumexo
