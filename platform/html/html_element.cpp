#include "platform/html/html_element.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_serializer.h"
#include "platform/html/html_tree_builder.h"
#include "platform/html/visible_text.h"

namespace lumexo {

HtmlElement::HtmlElement(HtmlDocument* document, std::u16string_view tagName)
    : HtmlElement(document, TagInfo(tagName)) {}

HtmlElement::HtmlElement(HtmlDocument* document, const TagInfo& tag)
    : HtmlNode(HtmlNodeType::kElement, document), m_tag(tag) {}

const HtmlAttribute* HtmlElement::FindAttribute(std::u16string_view name) const {
    std::u16string lower = AsciiLower(name);
    for (const auto& attribute : m_attributes) {
        if (attribute.name == lower)
            return &attribute;
    }
    return nullptr;
}

std::optional<std::u16string> HtmlElement::GetAttribute(std::u16string_view name) const {
    if (const HtmlAttribute* attribute = FindAttribute(name))
        return attribute->value;
    return std::nullopt;
}

bool HtmlElement::HasAttribute(std::u16string_view name) const {
    return FindAttribute(name) != nullptr;
}

void HtmlElement::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (auto* attribute = const_cast<HtmlAttribute*>(FindAttribute(name)))
        attribute->value = std::u16string(value);
    else
        m_attributes.push_back({AsciiLower(name), std::u16string(value)});
    NotifyChanged();
}

void HtmlElement::RemoveAttribute(std::u16string_view name) {
    std::u16string lower = AsciiLower(name);
    auto it = std::remove_if(m_attributes.begin(), m_attributes.end(),
                             [&](const HtmlAttribute& a) { return a.name == lower; });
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
    return lumexo::IsTextElement(TagName());
}

bool HtmlElement::IsFrameBase() const {
    return Kind() == ElementKind::kFrame || Kind() == ElementKind::kIFrame;
}

std::optional<std::u16string> HtmlElement::Href() const {
    if (Kind() != ElementKind::kAnchor && Kind() != ElementKind::kArea)
        return std::nullopt;
    auto href = GetAttribute(u"href");
    if (!href || !Document())
        return href;
    return Document()->ResolveUrl(*href);
}

std::optional<std::u16string> HtmlElement::Src() const {
    switch (Kind()) {
        case ElementKind::kImage: {
            auto src = GetAttribute(u"src");
            if (!src || !Document())
                return src;
            return Document()->ResolveUrl(*src);
        }
        case ElementKind::kEmbed:
        case ElementKind::kFrame:
        case ElementKind::kIFrame:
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
    auto nodes = ParseHtmlFragment(*this, html, &ok);
    if (!ok)
        return false;
    RemoveAllChildren();
    for (auto& node : nodes) {
        if (!AppendChild(std::move(node)))
            return false;
    }
    return true;
}

std::optional<HtmlTextRange> HtmlElement::CreateTextRange() const {
    if (!Document() || Document()->Body() != this)
        return std::nullopt;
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
    return handler(*this, eventAttribute);
}

}  // namespace lumexo
