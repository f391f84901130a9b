/*
 * Gives an element its tag, its attributes and the operations on its content. Attributes sit in a
 * flat list with lower-case names, and the lookups go through one linear search. Attribute writes
 * finish by notifying of the change, which is what lets the document's caches follow. Links are
 * resolved by the document, while visible text, serialising and parsing are handed to helpers. An
 * element may have no document, so the methods that need one test for it first.
 */
#include "platform/html/html_element.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_serializer.h"
#include "platform/html/html_tree_builder.h"
#include "platform/html/visible_text.h"

namespace lumexo {

namespace {

// Whether the lower-case `lower` is `name` in any ASCII case.
bool EqualsLowered(std::u16string_view lower, std::u16string_view name) {
    // Folds `name` alone, so `lower` must be lower case already: "HREF" matches a stored "href".
    // Characters outside ASCII have to be identical.
    if (lower.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

HtmlElement::HtmlElement(HtmlDocument* document, std::u16string_view tagName)
    : HtmlNode(HtmlNodeType::kElement, document), m_tag(KnownTagNamed(AsciiLower(tagName))) {
    // A tag the table does not know gets a description owned by this element, so m_tag is set for
    // the element's whole life.
    if (!m_tag) {
        m_ownTag = std::make_unique<TagInfo>(tagName);
        m_tag = m_ownTag.get();
    }
}

HtmlElement::HtmlElement(ParsedNodeKey,
                         HtmlDocument* document,
                         const TagInfo* knownTag,
                         std::u16string_view otherTagName,
                         std::pmr::memory_resource* memory)
    : HtmlNode(HtmlNodeType::kElement, document, memory), m_tag(knownTag), m_attributes(memory) {
    // The own description comes from the ordinary heap; the attribute list uses `memory`, which
    // must outlive the element.
    if (!m_tag) {
        m_ownTag = std::make_unique<TagInfo>(otherTagName);
        m_tag = m_ownTag.get();
    }
}

const HtmlAttribute* HtmlElement::FindAttribute(std::u16string_view name) const {
    // The pointer returned leads into the list and is good only until an attribute is added or
    // removed.
    for (const auto& attribute : m_attributes) {
        if (EqualsLowered(attribute.name, name))
            return &attribute;
    }
    return nullptr;
}

std::optional<std::u16string> HtmlElement::GetAttribute(std::u16string_view name) const {
    // An attribute that is present but empty gives an empty string, an absent one gives no value.
    if (const HtmlAttribute* attribute = FindAttribute(name))
        return attribute->value.Str();
    return std::nullopt;
}

bool HtmlElement::HasAttribute(std::u16string_view name) const {
    return FindAttribute(name) != nullptr;
}

void HtmlElement::SetAttribute(std::u16string_view name, std::u16string_view value) {
    // An existing attribute keeps its place and changes its value, so a name stays unique in the
    // list. The cast is sound because this method is not const.
    if (auto* attribute = const_cast<HtmlAttribute*>(FindAttribute(name)))
        attribute->value = HtmlString(value);
    else
        m_attributes.push_back({HtmlString(AsciiLower(name)), HtmlString(value)});
    // Comes after the write, so whoever is told reads the new value. It is sent even if the value
    // is the same as before.
    NotifyChanged();
}

void HtmlElement::RemoveAttribute(std::u16string_view name) {
    // A copy: `name` may be the text of an attribute that the removal moves.
    std::u16string lower = AsciiLower(name);
    auto it = std::remove_if(m_attributes.begin(), m_attributes.end(),
                             [&](const HtmlAttribute& a) { return a.name == lower; });
    // Nothing matched, so nothing is announced and caches built on the content stay valid.
    if (it == m_attributes.end())
        return;
    m_attributes.erase(it, m_attributes.end());
    NotifyChanged();
}

std::u16string HtmlElement::Id() const {
    return GetAttribute(u"id").value_or(u"");
}

std::u16string HtmlElement::Name() const {
    return GetAttribute(u"name").value_or(u"");
}

std::vector<HtmlElement*> HtmlElement::Children() const {
    // A fresh list on each call, so a caller may add or remove children while going through it.
    std::vector<HtmlElement*> children;
    for (const auto& child : ChildNodes()) {
        if (HtmlElement* element = child->AsElement())
            children.push_back(element);
    }
    return children;
}

HtmlElementCollection HtmlElement::GetElementsByTagName(std::u16string_view tagName) const {
    return HtmlElementCollection(Document(), this, tagName);
}

bool HtmlElement::IsTextElement() const {
    return m_tag->IsTextElement();
}

bool HtmlElement::IsFrameBase() const {
    return Kind() == ElementKind::kFrame || Kind() == ElementKind::kIFrame;
}

std::optional<std::u16string> HtmlElement::Href() const {
    if (Kind() != ElementKind::kAnchor && Kind() != ElementKind::kArea)
        return std::nullopt;
    const HtmlAttribute* href = FindAttribute(u"href");
    if (!href)
        return std::nullopt;
    // Without a document there is no base to resolve against, so the link is given as written.
    if (!Document())
        return href->value.Str();
    return Document()->ResolveUrl(href->value);
}

std::optional<std::u16string> HtmlElement::Src() const {
    switch (Kind()) {
        case ElementKind::kImage: {
            const HtmlAttribute* src = FindAttribute(u"src");
            if (!src)
                return std::nullopt;
            if (!Document())
                return src->value.Str();
            return Document()->ResolveUrl(src->value);
        }
        case ElementKind::kEmbed:
        case ElementKind::kFrame:
        case ElementKind::kIFrame:
            // Given as written, unlike an image's source: for "a.htm" the caller gets "a.htm" in
            // both document modes.
            return GetAttribute(u"src");
        default:
            return std::nullopt;
    }
}

std::u16string HtmlElement::InnerText() const {
    return VisibleText(*this);
}

std::u16string HtmlElement::InnerHtml() const {
    return SerializeChildren(*this);
}

bool HtmlElement::SetInnerHtml(std::u16string_view html) {
    if (IsVoidElement(TagName()) || !Document())
        return false;
    bool ok = false;
    // Parsed before the old children go, so a failed parse leaves the content untouched.
    auto nodes = ParseHtmlFragment(*this, html, &ok);
    if (!ok)
        return false;
    RemoveAllChildren();
    for (auto& node : nodes) {
        // A refusal here comes after the old content has been removed; the nodes appended so far
        // stay.
        if (!AppendChild(std::move(node)))
            return false;
    }
    return true;
}

std::optional<HtmlTextRange> HtmlElement::CreateTextRange() const {
    if (!Document() || Document()->Body() != this)
        return std::nullopt;
    // Covers the text as it is now: a body that reads "Hi" gives 0 to 2.
    return HtmlTextRange(Document(), 0, Document()->Text().size());
}

void HtmlElement::Focus() {
    if (Document())
        Document()->SetFocusedElement(this);
}

bool HtmlElement::FireEvent(std::u16string_view eventAttribute) {
    HtmlDocument* document = Document();
    if (!document || !document->m_eventHandler)
        return false;
    // A copy: the handler may replace itself (a script that navigates).
    HtmlDocument::ElementEventHandler handler = document->m_eventHandler;
    // The handler may change the page or replace its tree, so nothing of the element or document
    // is used after it returns.
    return handler(*this, eventAttribute);
}

}  // namespace lumexo
