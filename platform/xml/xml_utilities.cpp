#include "platform/xml/xml_utilities.h"

#include "platform/base/text.h"

namespace lumexo {

std::unique_ptr<XmlDocument> CreateXmlDocument(AsyncLoad async,
                                               std::optional<std::u16string_view> namespaces) {
    std::unique_ptr<XmlDocument> document = XmlDocument::Create();
    if (!document)
        return nullptr;
    document->SetAsync(async == AsyncLoad::kYes);
    document->SetValidateOnParse(false);
    document->SetResolveExternals(false);
    if (!document->SetProperty(u"SelectionLanguage", u"XPath"))
        return nullptr;
    if (namespaces && !document->SetProperty(u"SelectionNamespaces", *namespaces))
        return nullptr;
    return document;
}

bool LoadXmlDocument(XmlDocument& document, std::u16string_view url) {
    return document.Load(url);
}

XmlNode FindNode(const XmlDocument& document, std::u16string_view xpath) {
    return document.SelectSingleNode(xpath);
}

XmlNode FindNode(const XmlNode& node, std::u16string_view xpath) {
    return node.SelectSingleNode(xpath);
}

std::vector<XmlNode> FindNodes(const XmlNode& element, std::u16string_view xpath) {
    if (element.type() != XmlNodeType::kElement)
        return {};
    std::optional<std::vector<XmlNode>> nodes = element.SelectNodes(xpath);
    if (!nodes)
        return {};
    return std::move(*nodes);
}

std::u16string ReadNodeName(const XmlNode& node) {
    return node.Name();
}

std::u16string ReadNodeText(const XmlNode& node) {
    return node.Text();
}

std::u16string ReadAttribute(const XmlNode& node, std::u16string_view name) {
    return node.GetAttribute(name).value_or(std::u16string());
}

bool WriteAttribute(const XmlNode& node, std::u16string_view name, std::u16string_view value) {
    XmlNode element = node;
    return element.SetAttribute(name, value);
}

std::optional<std::string> SaveXmlToBytes(const XmlDocument& document) {
    // The bytes a save would write, straight from memory: a temporary file, written and read
    // back, would change nothing but the time it takes.
    return document.Serialize();
}

bool LoadXmlFromBytes(XmlDocument& document, std::string_view bytes) {
    // Parsed as a file of these bytes would be (their declared encoding applies), straight
    // from memory: a temporary file would change nothing but the time it takes.
    return document.LoadBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), u"");
}

std::u16string EscapeXml(std::u16string_view text) {
    return EscapeMarkup(text, EscapeApostrophe::kYes);
}

}  // namespace lumexo
