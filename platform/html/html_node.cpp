#include "platform/html/html_node.h"

#include <algorithm>
#include <iterator>

#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {

HtmlNode::~HtmlNode() {
    for (auto& child : m_children) {
        if (!child)
            continue;
        if (child->m_parent == this)
            child->m_parent = nullptr;
        // A child someone else holds outlives this node and no longer belongs to a document;
        // the others go with this node. So a tree dropped whole needs no walk of its own to
        // part the nodes callers keep from their document.
        if (child.use_count() > 1)
            child->SetDocumentOfSubtree(nullptr);
    }
}

bool HtmlNode::AppendChild(std::shared_ptr<HtmlNode> child) {
    return InsertChild(m_children.size(), std::move(child));
}

bool HtmlNode::InsertChild(std::size_t index, std::shared_ptr<HtmlNode> child) {
    if (!child || m_type != HtmlNodeType::kElement)
        return false;
    for (const HtmlNode* node = this; node; node = node->m_parent) {
        if (node == child.get())
            return false;
    }
    if (HtmlElement* oldParent = child->m_parent) {
        std::size_t oldIndex = child->IndexInParent();
        oldParent->m_children.erase(oldParent->m_children.begin() +
                                    static_cast<std::ptrdiff_t>(oldIndex));
        if (oldParent == this && oldIndex < index)
            --index;
        oldParent->NotifyChanged();
    }
    index = std::min(index, m_children.size());
    child->m_parent = static_cast<HtmlElement*>(this);
    child->SetDocumentOfSubtree(m_document);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    NotifyChanged();
    return true;
}

void HtmlNode::AppendParsedChild(std::shared_ptr<HtmlNode> child) {
    child->m_parent = static_cast<HtmlElement*>(this);
    m_children.push_back(std::move(child));
}

std::shared_ptr<HtmlNode> HtmlNode::RemoveChild(std::size_t index) {
    if (index >= m_children.size())
        return nullptr;
    std::shared_ptr<HtmlNode> child = std::move(m_children[index]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    child->m_parent = nullptr;
    NotifyChanged();
    child->SetDocumentOfSubtree(nullptr);
    return child;
}

void HtmlNode::RemoveAllChildren() {
    if (m_children.empty())
        return;
    // The list keeps its room: refilled (new inner HTML, again and again on a live page) it
    // takes no new memory, which for a parsed node would be its arena's.
    std::vector<std::shared_ptr<HtmlNode>> removed(std::make_move_iterator(m_children.begin()),
                                                   std::make_move_iterator(m_children.end()));
    m_children.clear();
    NotifyChanged();
    for (auto& child : removed) {
        child->m_parent = nullptr;
        child->SetDocumentOfSubtree(nullptr);
    }
}

std::size_t HtmlNode::Depth() const {
    std::size_t depth = 0;
    for (const HtmlNode* node = m_parent; node; node = node->m_parent)
        ++depth;
    return depth;
}

void HtmlNode::NotifyChanged() const {
    if (m_document)
        m_document->ContentChanged(this);
}

void HtmlNode::SetDocumentOfSubtree(HtmlDocument* document) {
    if (m_children.empty()) {
        // A leaf, as every node is when the parser appends it.
        m_document = document;
        return;
    }
    // Iterative: a subtree may be as deep as the parser allows.
    std::vector<HtmlNode*> pending{this};
    while (!pending.empty()) {
        HtmlNode* node = pending.back();
        pending.pop_back();
        if (node->m_document == document && node != this)
            continue;
        node->m_document = document;
        for (auto& child : node->m_children)
            pending.push_back(child.get());
    }
}

std::size_t HtmlNode::IndexInParent() const {
    const auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return i;
    }
    return siblings.size();
}

}  // namespace lumexo
