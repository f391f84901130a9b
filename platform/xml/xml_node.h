#pragma once
// A node of an XmlDocument: a small handle, valid while its document lives and keeps the node
// (loading another document into it ends every handle of the old one). A default-constructed
// handle is null and answers every question with "nothing".
//
// Names are qualified names ("prefix:local"); other nodes are named as in the DOM ("#text",
// "#comment", "#cdata-section", "#document", a processing instruction's target). Text is the
// character data of the node and its descendants in document order, references to entities
// declared in the document expanded, whitespace kept as it is in the document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace lumexo {

class XmlDocument;

// The DOM's node type numbers.
enum class XmlNodeType {
    kOther = 0,
    kElement = 1,
    kAttribute = 2,
    kText = 3,
    kCData = 4,
    kEntityReference = 5,
    kEntity = 6,
    kProcessingInstruction = 7,
    kComment = 8,
    kDocument = 9,
    kDocumentType = 10,
    kDocumentFragment = 11,
    kNotation = 12,
};

class XmlNode {
  public:
    XmlNode() = default;

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }

    XmlNodeType type() const;
    std::u16string Name() const;
    // Elements and attributes only (empty for any other node): the name without its prefix,
    // and the namespace it is in (empty when none).
    std::u16string LocalName() const;
    std::u16string NamespaceUri() const;
    std::u16string Text() const;

    // Elements only. The value of the attribute of that qualified name ("xmlns" and
    // "xmlns:prefix" answer the namespace declarations); nothing when it is absent or this is
    // no element.
    std::optional<std::u16string> GetAttribute(std::u16string_view name) const;
    // The same value as UTF-8, for a name in UTF-8, without converting either: a view of the
    // text where the document keeps it (valid while the attribute is unchanged), or of
    // `buffer` where the value has to be put together (entity references in it).
    std::optional<std::string_view> GetAttributeUtf8(std::string_view name,
                                                     std::string& buffer) const;
    // Elements only. Sets the attribute's value, creating it when absent; the value is text
    // (serialization escapes it). False for a node that is no element, a name that is not a
    // qualified XML name, a prefix that no namespace declaration in scope binds, or an
    // "xmlns" declaration.
    [[nodiscard]] bool SetAttribute(std::u16string_view name, std::u16string_view value);

    // XPath 1.0 with this node as the context node and the document's selection namespaces.
    // Null / nothing when the expression is invalid or does not give a node set; a node set
    // may be empty. Namespace nodes are left out of results.
    XmlNode SelectSingleNode(std::u16string_view xpath) const;
    std::optional<std::vector<XmlNode>> SelectNodes(std::u16string_view xpath) const;
    // The element children in document order, as SelectNodes("child::*") gives them, without
    // running an expression; empty for any node but an element or the document.
    std::vector<XmlNode> ChildElements() const;
    // The same children one at a time: the first element child (null when there is none or
    // this is neither an element nor the document), and the element after this one among its
    // siblings (null after the last, and for attributes and the document).
    XmlNode FirstChildElement() const;
    XmlNode NextSiblingElement() const;

    const XmlDocument* document() const { return m_document; }

  private:
    friend class XmlDocument;
    XmlNode(const XmlDocument* document, _xmlNode* node) : m_document(document), m_node(node) {}

    const XmlDocument* m_document = nullptr;
    _xmlNode* m_node = nullptr;
};

}  // namespace lumexo
