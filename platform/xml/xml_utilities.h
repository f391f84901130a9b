#pragma once
// The XML document utilities of the toolbar and the options file: thin, failure-tolerant
// wrappers over the platform's XML document that answer "nothing" (a null node, an empty
// string, false) instead of reporting why, and a document as the bytes saving writes.
//
// Documents are owned by the caller (std::unique_ptr); nodes are handles valid while their
// document lives. User-interface thread of the caller; no state between calls.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_document.h"

namespace lumexo {

enum class AsyncLoad { kNo, kYes };

// A new document with `async` as given, validateOnParse and resolveExternals off, XPath as the
// selection language and, when given, `namespaces` ("xmlns:p='uri' ...") as the selection
// namespaces. Null when any step fails.
std::unique_ptr<XmlDocument> CreateXmlDocument(
    AsyncLoad async,
    std::optional<std::u16string_view> namespaces = std::nullopt);

// Loads a path, a "file:" or a "res:" URL; true only when the document was parsed.
[[nodiscard]] bool LoadXmlDocument(XmlDocument& document, std::u16string_view url);

// The first node the XPath selects from the document or the node; null when none.
XmlNode FindNode(const XmlDocument& document, std::u16string_view xpath);
XmlNode FindNode(const XmlNode& node, std::u16string_view xpath);

// The nodes the XPath selects from the element, in document order. Empty when the node is no
// element, the expression fails or it selects nothing (the original answered null for all of
// these, so callers cannot tell them apart).
std::vector<XmlNode> FindNodes(const XmlNode& element, std::u16string_view xpath);

// Node name and text; "" for a null node.
std::u16string ReadNodeName(const XmlNode& node);
std::u16string ReadNodeText(const XmlNode& node);
// The attribute's value; "" when absent or the node is no element.
std::u16string ReadAttribute(const XmlNode& node, std::u16string_view name);
// Sets an attribute of an element; false for any other node.
[[nodiscard]] bool WriteAttribute(const XmlNode& node,
                                  std::u16string_view name,
                                  std::u16string_view value);

// The document as saving it to a file writes it (XmlDocument::Serialize); nothing for an empty
// document or one that cannot be written in its declared encoding.
std::optional<std::string> SaveXmlToBytes(const XmlDocument& document);
// Parses bytes as a document, as loading a file of these bytes would (their declared encoding
// applies).
[[nodiscard]] bool LoadXmlFromBytes(XmlDocument& document, std::string_view bytes);

// "&", "<", ">", the double quote and the apostrophe as entity references, in one pass: an
// inserted reference is never scanned again, so escaping twice differs from escaping once.
std::u16string EscapeXml(std::u16string_view text);

}  // namespace lumexo
