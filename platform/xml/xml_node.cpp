/*
 * Reads, queries and edits the nodes of a libxml2 tree through small handles that pair a document
 * with a raw node pointer. The tree holds UTF-8, so the public methods convert to and from UTF-16,
 * while GetAttributeUtf8 gives a path without conversion. Element text and composite attribute
 * values go through one recursive walker that expands internal entities and gives up past a size
 * or depth limit. XPath queries borrow the context and compiled expressions the document caches,
 * so queries on one document share state. A handle without a node answers with a neutral value
 * instead of failing.
 */
#include "platform/xml/xml_node.h"

#include <libxml/entities.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <memory>

#include "platform/base/text.h"
#include "platform/xml/libxml_session.h"
#include "platform/xml/xml_document.h"

namespace lumexo {
namespace {

// Text gathered from a node stops here: a document that declares entities expanding to more
// than this (the "billion laughs") reads as having no text instead of exhausting memory.
constexpr size_t kTextLimit = 64 * 1024 * 1024;
// Counts entities nested in entities, not element nesting. An entity that leads back to itself
// adds no text while it recurses, so the size limit alone would not end it.
constexpr int kEntityDepthLimit = 40;

const char* Chars(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}
// The pointer reaches into `text`, so the string must outlive every use of the result; callers
// pass named strings.
const xmlChar* XmlChars(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string QualifiedName(const xmlChar* name, const xmlNs* ns) {
    std::string result;
    if (ns && ns->prefix) {
        result = Chars(ns->prefix);
        result.push_back(':');
    }
    if (name)
        result += Chars(name);
    return result;
}

// Appends the character data below `node` (the node itself for text), false when the limit
// or the entity depth is exceeded.
bool AppendText(const xmlNode* node, std::string& out, int entityDepth) {
    // Walks `node` and all its following siblings, so handing over a first child covers the whole
    // child list. A null start is an empty list and succeeds.
    for (; node; node = node->next) {
        switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (node->content)
                    out += Chars(node->content);
                break;
            case XML_ELEMENT_NODE:
                if (!AppendText(node->children, out, entityDepth))
                    return false;
                break;
            case XML_ENTITY_REF_NODE: {
                if (entityDepth >= kEntityDepthLimit)
                    return false;
                // The entity is looked up by name in the node's document. An undeclared or
                // external one adds nothing and is not an error.
                const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
                if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
                    // Parsed children are preferred because references nested in them are followed
                    // in turn, one level deeper; without children the content string is added as
                    // it stands.
                    if (entity->children) {
                        if (!AppendText(entity->children, out, entityDepth + 1))
                            return false;
                    } else if (entity->content) {
                        out += Chars(entity->content);
                    }
                }
                break;
            }
            default:
                break;  // comments and processing instructions hold no element text
        }
        // Checked after each sibling at every level, in bytes of UTF-8: exactly 67,108,864 bytes
        // pass, one more fails. The false then travels up through all the callers.
        if (out.size() > kTextLimit)
            return false;
    }
    return true;
}

std::string TextOf(const xmlNode* node) {
    std::string out;
    bool complete = true;
    switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            if (node->content)
                out = Chars(node->content);
            break;
        case XML_DOCUMENT_NODE:
            // Starts below the root element, so comments and processing instructions beside the
            // root add nothing, and a document without a root gives an empty string.
            if (const xmlNode* root = xmlDocGetRootElement(reinterpret_cast<const xmlDoc*>(node)))
                complete = AppendText(root->children, out, 0);
            break;
        case XML_ENTITY_REF_NODE: {
            // AppendText would go on to the siblings: for the reference in "&a;tail" it would also
            // return "tail". Cutting `next` on a shallow copy confines the walk to this node and
            // leaves the tree untouched.
            xmlNode copy = *node;
            copy.next = nullptr;
            complete = AppendText(&copy, out, 0);
            break;
        }
        default:
            complete = AppendText(node->children, out, 0);
            break;
    }
    // Text cut short by a limit is dropped whole, so a caller never takes a fragment for the full
    // value.
    return complete ? out : std::string();
}

// Whether the zero-terminated `text` is exactly `name`, compared in place: attribute names are
// asked of every element the toolbar compares, and most differ in their first character.
bool IsName(const xmlChar* text, std::string_view name) {
    if (!text)
        return false;
    for (char c : name) {
        // A zero inside `name` can match nothing, and stops the walk at the end of `text`.
        if (c == '\0' || *text != static_cast<xmlChar>(c))
            return false;
        ++text;
    }
    // The text must end here too: for the name "id", the text "idx" matches both characters but
    // stops at 'x' and is refused.
    return *text == 0;
}

// The attribute whose qualified name ("prefix:local", or "local" without a prefix) is `name`.
const xmlAttr* FindAttribute(const xmlNode* element, std::string_view name) {
    // "a:b" splits into prefix "a" and local name "b". The prefix is compared as written, not by
    // its namespace URI, so the same namespace under another prefix does not match.
    const size_t colon = name.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const xmlChar* attributePrefix =
            attribute->ns && attribute->ns->prefix ? attribute->ns->prefix : nullptr;
        // Both sides must have a prefix or both must lack one: "b" does not find "a:b", nor the
        // reverse.
        const bool prefixMatches =
            attributePrefix ? colon != std::string_view::npos && IsName(attributePrefix, prefix)
                            : colon == std::string_view::npos;
        if (prefixMatches && IsName(attribute->name, local))
            return attribute;
    }
    return nullptr;
}

// An attribute name as libxml2 keeps it. Names are nearly always ASCII, which narrows as it
// is; the toolbar asks a dozen of every element it compares.
std::string NameInUtf8(std::u16string_view name) {
    std::string narrow(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) {
        // The first character outside ASCII abandons the narrowed copy, and the whole name is
        // converted instead.
        if (name[i] >= 0x80)
            return U8(name);
        narrow[i] = static_cast<char>(name[i]);
    }
    return narrow;
}

// Frees the result object and its node array; the tree nodes the array points to belong to the
// document and stay valid.
struct XPathObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

}  // namespace

XmlNodeType XmlNode::type() const {
    if (!m_node)
        return XmlNodeType::kOther;
    switch (m_node->type) {
        case XML_ELEMENT_NODE:
            return XmlNodeType::kElement;
        case XML_ATTRIBUTE_NODE:
            return XmlNodeType::kAttribute;
        case XML_TEXT_NODE:
            return XmlNodeType::kText;
        case XML_CDATA_SECTION_NODE:
            return XmlNodeType::kCData;
        case XML_ENTITY_REF_NODE:
            return XmlNodeType::kEntityReference;
        case XML_ENTITY_DECL:
            return XmlNodeType::kEntity;
        case XML_PI_NODE:
            return XmlNodeType::kProcessingInstruction;
        case XML_COMMENT_NODE:
            return XmlNodeType::kComment;
        case XML_DOCUMENT_NODE:
            return XmlNodeType::kDocument;
        case XML_DTD_NODE:
        case XML_DOCUMENT_TYPE_NODE:
            return XmlNodeType::kDocumentType;
        case XML_DOCUMENT_FRAG_NODE:
            return XmlNodeType::kDocumentFragment;
        case XML_NOTATION_NODE:
            return XmlNodeType::kNotation;
        default:
            return XmlNodeType::kOther;
    }
}

std::u16string XmlNode::Name() const {
    if (!m_node)
        return {};
    switch (m_node->type) {
        case XML_ELEMENT_NODE:
        // Elements and attributes share the layout of the `ns` field in libxml2; other node types
        // may keep something else there, so it is read for these two alone.
        case XML_ATTRIBUTE_NODE:
            return U16(QualifiedName(m_node->name, m_node->ns));
        case XML_TEXT_NODE:
            return u"#text";
        case XML_CDATA_SECTION_NODE:
            return u"#cdata-section";
        case XML_COMMENT_NODE:
            return u"#comment";
        case XML_DOCUMENT_NODE:
            return u"#document";
        case XML_DOCUMENT_FRAG_NODE:
            return u"#document-fragment";
        default:
            // What remains goes by its stored name, such as the target of a processing instruction
            // or the name of an entity reference.
            return m_node->name ? U16(Chars(m_node->name)) : std::u16string();
    }
}

std::u16string XmlNode::LocalName() const {
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) ||
        !m_node->name)
        return {};
    return U16(Chars(m_node->name));
}

std::u16string XmlNode::NamespaceUri() const {
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) ||
        !m_node->ns || !m_node->ns->href)
        return {};
    return U16(Chars(m_node->ns->href));
}

std::u16string XmlNode::Text() const {
    if (!m_node)
        return {};
    return U16(TextOf(m_node));
}

// An absent attribute gives nullopt, while a present but empty one gives an empty string. `buffer`
// has to live until U16 has copied the view.
std::optional<std::u16string> XmlNode::GetAttribute(std::u16string_view name) const {
    std::string buffer;
    std::optional<std::string_view> value = GetAttributeUtf8(NameInUtf8(name), buffer);
    if (!value)
        return std::nullopt;
    return U16(*value);
}

// The view points into the document, into `buffer` or at a literal, so it holds only until the
// attribute changes, the document goes away or `buffer` is reused.
std::optional<std::string_view> XmlNode::GetAttributeUtf8(std::string_view name,
                                                          std::string& buffer) const {
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    // libxml2 keeps namespace declarations in `nsDef`, apart from the attributes, so FindAttribute
    // would miss them. Only those written on this element are searched, not the ones it inherits.
    if (name == "xmlns" || name.starts_with("xmlns:")) {
        // "xmlns:p" gives "p". Plain "xmlns" has 5 characters, so substr(6) would throw; it gives
        // the empty prefix, which matches the default declaration.
        const std::string_view prefix = name.size() > 6 ? name.substr(6) : std::string_view();
        for (const xmlNs* ns = m_node->nsDef; ns; ns = ns->next) {
            const std::string_view declared = ns->prefix ? Chars(ns->prefix) : "";
            if (declared == prefix)
                return std::string_view(ns->href ? Chars(ns->href) : "");
        }
        return std::nullopt;
    }
    const xmlAttr* attribute = FindAttribute(m_node, name);
    if (!attribute)
        return std::nullopt;
    // The usual value is one run of text, read where the document keeps it.
    if (const xmlNode* text = attribute->children;
        text && !text->next && text->type == XML_TEXT_NODE && text->content)
        return std::string_view(Chars(text->content));
    // Reached when the value is empty or made of several nodes, such as text around an entity
    // reference. The pieces are joined in the caller's buffer, which the returned view then needs.
    buffer.clear();
    if (!AppendText(attribute->children, buffer, 0))
        buffer.clear();
    return std::string_view(buffer);
}

bool XmlNode::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return false;
    xml::ErrorCapture errors;
    const std::string qualified = U8(name);
    // Runs before the split below: a valid qualified name has at most one colon with a name on
    // each side, so neither part can come out empty.
    if (xmlValidateQName(XmlChars(qualified), 0) != 0)
        return false;
    // These pass the check above, but a declaration stored as an ordinary attribute would not bind
    // a prefix in the tree.
    if (qualified == "xmlns" || qualified.starts_with("xmlns:"))
        return false;
    const std::string text = U8(value);
    xmlNs* ns = nullptr;
    std::string local = qualified;
    if (size_t colon = qualified.find(':'); colon != std::string::npos) {
        const std::string prefix = qualified.substr(0, colon);
        local = qualified.substr(colon + 1);
        // The prefix must already be declared on this element or an ancestor; an unknown one fails
        // the call before anything is changed.
        ns = xmlSearchNs(m_node->doc, m_node, XmlChars(prefix));
        if (!ns)
            return false;
    }
    // Replaces the value when the attribute exists and adds it otherwise. Replacing frees the old
    // value nodes, which ends any view GetAttributeUtf8 gave of them.
    return xmlSetNsProp(m_node, ns, XmlChars(local), XmlChars(text)) != nullptr;
}

std::optional<std::vector<XmlNode>> XmlNode::SelectNodes(std::u16string_view xpath) const {
    if (!m_node || !m_node->doc || !m_document)
        return std::nullopt;
    // Created before the context and the expression are obtained, because HasError is consulted
    // once evaluation is over.
    xml::ErrorCapture errors;
    xmlXPathContext* context = m_document->XPathContext();
    if (!context || context->doc != m_node->doc)
        return std::nullopt;
    // The context is reused between queries and still holds the node of the last one, so it must
    // be set each time for relative paths to start here.
    context->node = m_node;
    const std::string expression = U8(xpath);
    xmlXPathCompExpr* compiled = m_document->CompiledXPath(expression);
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(
        compiled ? xmlXPathCompiledEval(compiled, context)
                 : xmlXPathEvalExpression(XmlChars(expression), context));
    // An expression that yields no node set, such as "count(item)", gives nullopt; "item" without
    // a match gives an empty vector.
    if (!result || result->type != XPATH_NODESET || errors.HasError())
        return std::nullopt;
    std::vector<XmlNode> nodes;
    if (const xmlNodeSet* set = result->nodesetval) {
        nodes.reserve(static_cast<size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNode* node = set->nodeTab[i];
            // "namespace::*" puts xmlNs records in the array, cast to xmlNode. They lack the
            // fields of a node and are freed with the result, so no handle may be made from them.
            if (node && node->type != XML_NAMESPACE_DECL)
                nodes.push_back(XmlNode(m_document, node));
        }
    }
    return nodes;
}

std::vector<XmlNode> XmlNode::ChildElements() const {
    std::vector<XmlNode> children;
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_DOCUMENT_NODE))
        return children;
    for (xmlNode* child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(XmlNode(m_document, child));
    }
    return children;
}

// Together with NextSiblingElement this walks the child elements without building a vector; a
// handle without a node marks the end.
XmlNode XmlNode::FirstChildElement() const {
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_DOCUMENT_NODE))
        return {};
    for (xmlNode* child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return XmlNode(m_document, child);
    }
    return {};
}

XmlNode XmlNode::NextSiblingElement() const {
    // An attribute's siblings are attributes, and the document has none.
    if (!m_node || m_node->type == XML_ATTRIBUTE_NODE || m_node->type == XML_DOCUMENT_NODE)
        return {};
    // The start need not be an element: from a text node this moves on to the next element after
    // it.
    for (xmlNode* sibling = m_node->next; sibling; sibling = sibling->next) {
        if (sibling->type == XML_ELEMENT_NODE)
            return XmlNode(m_document, sibling);
    }
    return {};
}

// Runs the whole query and keeps the first node. A failed query and one without a match look the
// same here; SelectNodes tells them apart.
XmlNode XmlNode::SelectSingleNode(std::u16string_view xpath) const {
    std::optional<std::vector<XmlNode>> nodes = SelectNodes(xpath);
    if (!nodes || nodes->empty())
        return {};
    return nodes->front();
}

}  // namespace lumexo
