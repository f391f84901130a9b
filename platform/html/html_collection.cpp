/*
 * Answers element queries from a cached list that is rebuilt when the document's version number
 * has changed. Every read goes through Filled, which filters the document's full element list by
 * root and tag name. A returned list reference points into the cache, so a read after a page
 * change can alter it under a caller still looping.
 */
#include "platform/html/html_collection.h"

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {

HtmlElementCollection::HtmlElementCollection(const HtmlDocument* document,
                                             const HtmlElement* root,
                                             std::u16string_view tagName)
    : m_document(document), m_root(root), m_tagName(AsciiLower(tagName)) {
    if (m_tagName == u"*")
        m_tagName.clear();
}

const std::vector<HtmlElement*>& HtmlElementCollection::Elements() const& {
    return Filled();
}

const std::vector<HtmlElement*>& HtmlElementCollection::Filled() const {
    static const std::vector<HtmlElement*> kNone;
    if (!m_document)
        return kNone;
    // m_filled covers the first read: m_version starts at 0 and could equal the document's version
    // before anything was collected.
    if (m_filled && m_version == m_document->Version())
        return m_elements;
    const std::vector<HtmlElement*>& all = m_document->AllElements();
    m_elements.clear();
    // The document's list is in document order; a root's descendants are the run of elements
    // after it whose ancestors include it.
    bool inside = m_root == nullptr;
    // With the order body, div, p, b, ul and root div, p and b (inside p) are kept, and ul, a
    // child of body, ends the loop. A root that is not in the list gives an empty result.
    for (HtmlElement* element : all) {
        if (m_root) {
            if (element == m_root) {
                inside = true;
                continue;
            }
            if (!inside)
                continue;
            bool below = false;
            for (const HtmlElement* parent = element->Parent(); parent; parent = parent->Parent()) {
                if (parent == m_root) {
                    below = true;
                    break;
                }
            }
            // Descendants are contiguous in document order, so the first element outside the root
            // means no more can follow.
            if (!below)
                break;
        }
        if (m_tagName.empty() || element->TagName() == m_tagName)
            m_elements.push_back(element);
    }
    m_version = m_document->Version();
    m_filled = true;
    return m_elements;
}

std::size_t HtmlElementCollection::Length() const {
    return Elements().size();
}

HtmlElement* HtmlElementCollection::Item(std::size_t index) const {
    const auto& elements = Filled();
    return index < elements.size() ? elements[index] : nullptr;
}

HtmlElement* HtmlElementCollection::Item(std::u16string_view name, std::size_t index) const {
    for (HtmlElement* element : Filled()) {
        auto id = element->GetAttribute(u"id");
        auto elementName = element->GetAttribute(u"name");
        // An element whose id and name both match counts once towards `index`.
        if ((id && *id == name) || (elementName && *elementName == name)) {
            if (index == 0)
                return element;
            --index;
        }
    }
    return nullptr;
}

}  // namespace lumexo
