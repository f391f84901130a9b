#pragma once
// A node of the HTML document model: an element, a run of text or a comment.
//
// Nodes are shared: the tree holds its children by shared pointer, and a caller that keeps an
// element beyond the next change of the page (a form field remembered between two refreshes)
// holds one too. A node removed from its document keeps its subtree but no longer belongs to a
// document. Called on the thread that owns the document only.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace lumexo {

class HtmlDocument;
class HtmlElement;

enum class HtmlNodeType { kElement, kText, kComment };

class HtmlNode;

// Opens the constructors that take their text and tag from a parse's arena: the parser alone
// makes nodes whose memory it vouches for.
class ParsedNodeKey {
  private:
    friend class HtmlTreeBuilder;
    ParsedNodeKey() = default;
};

// A node's children. A parsed node keeps the list in its parse's arena, any other node on
// the heap.
using HtmlNodeList = std::pmr::vector<std::shared_ptr<HtmlNode>>;

class HtmlNode : public std::enable_shared_from_this<HtmlNode> {
  public:
    virtual ~HtmlNode();
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;

    HtmlNodeType Type() const { return m_type; }
    HtmlElement* Parent() const { return m_parent; }
    // Null once the node has been removed from its document.
    HtmlDocument* Document() const { return m_document; }
    const HtmlNodeList& ChildNodes() const { return m_children; }

    // Defined in html_element.h, where the element type is complete.
    inline HtmlElement* AsElement();
    inline const HtmlElement* AsElement() const;

    // Tree edits. A node taken from elsewhere is removed from its old parent first; the
    // subtree joins this node's document. False, and nothing changes, for a null child, for a
    // child that is this node or one of its ancestors, or for a node that is not an element.
    [[nodiscard]] bool AppendChild(std::shared_ptr<HtmlNode> child);
    [[nodiscard]] bool InsertChild(std::size_t index, std::shared_ptr<HtmlNode> child);
    std::shared_ptr<HtmlNode> RemoveChild(std::size_t index);
    void RemoveAllChildren();

    // How many elements enclose this node.
    std::size_t Depth() const;

  protected:
    // `memory`: where the node's containers live (the arena of a parse, else the heap).
    HtmlNode(HtmlNodeType type,
             HtmlDocument* document,
             std::pmr::memory_resource* memory = std::pmr::new_delete_resource())
        : m_type(type), m_document(document), m_children(memory) {}
    // Tells the document that its content changed, so that its collections and text follow.
    void NotifyChanged() const;

  private:
    friend class HtmlDocument;
    friend class HtmlTextRange;
    friend class HtmlTreeBuilder;
    void SetDocumentOfSubtree(HtmlDocument* document);
    // Appends a node the parser has just made in this node's document (no parent, no children
    // yet), telling no one: the parse tells the document once, when the whole tree is in place.
    void AppendParsedChild(std::shared_ptr<HtmlNode> child);
    std::size_t IndexInParent() const;

    HtmlNodeType m_type;
    HtmlDocument* m_document;
    HtmlElement* m_parent = nullptr;
    HtmlNodeList m_children;

    // Where the node's text lies in the document's text, as of the document's last layout
    // (kept here so that a range over an element costs no search).
    std::size_t m_textStart = 0;
    std::size_t m_textEnd = 0;
};

}  // namespace lumexo
