#include "toolband/xml_document.h"

#include "broker/temp_files.h"
#include "platform/base/text.h"
#include "platform/system/file_operations.h"
#include "toolband/layout_document.h"

namespace lumexo {
namespace {

// Removes a temporary file when the operation that made it ends, on every path.
class TempFileRemover {
  public:
    explicit TempFileRemover(std::u16string path) : m_path(std::move(path)) {}
    ~TempFileRemover() {
        // Nothing more to do when it is already gone; a leftover is only a stray temp file.
        (void)DeleteFile(m_path);
    }
    TempFileRemover(const TempFileRemover&) = delete;
    TempFileRemover& operator=(const TempFileRemover&) = delete;

  private:
    std::u16string m_path;
};

}  // namespace

std::unique_ptr<XmlDocument> CreateXmlDocument(AsyncLoad async,
                                               std::optional<std::u16string_view> namespaces) {
    std::unique_ptr<XmlDocument> document = XmlDocument::Create();
    if (!document)
        return nullptr;
    document->SetAsync(async == AsyncLoad::Yes);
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
    if (element.type() != XmlNodeType::Element)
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
    std::optional<std::u16string> path = MakeTempFileName(u"xml");
    if (!path)
        return std::nullopt;
    TempFileRemover remover(*path);
    if (!document.Save(*path))
        return std::nullopt;
    return ReadWholeFile(*path);
}

bool LoadXmlFromBytes(XmlDocument& document, std::string_view bytes) {
    // Parsed as a file of these bytes would be (their declared encoding applies), straight
    // from memory: a temporary file would change nothing but the time it takes.
    return document.LoadBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), u"");
}

bool SaveLayoutToRegistry(const XmlDocument& document,
                          HKEY root,
                          std::u16string_view subKey,
                          std::u16string_view valueName) {
    std::optional<std::string> bytes = SaveXmlToBytes(document);
    if (!bytes)
        return false;
    ScopedHKey key;
    if (RegCreateKeyEx(root, subKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueEx(key.Get(), valueName, REG_BINARY, bytes->data(),
                         static_cast<DWORD>(bytes->size())) == ERROR_SUCCESS;
}

std::unique_ptr<XmlDocument> LoadLayoutFromRegistry(HKEY root,
                                                    std::u16string_view subKey,
                                                    std::u16string_view valueName) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, subKey, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return nullptr;
    DWORD size = 0;
    if (RegQueryValueEx(key.Get(), valueName, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return nullptr;
    // One more byte for the terminating zero the original kept after the bytes; it is not
    // part of the document.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    if (RegQueryValueEx(key.Get(), valueName, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
        return nullptr;
    bytes.resize(size);
    std::unique_ptr<XmlDocument> document = CreateXmlDocument(AsyncLoad::Yes, kToolbandNamespaces);
    if (!document || !LoadXmlFromBytes(*document, bytes))
        return nullptr;
    return document;
}

std::u16string EscapeXml(std::u16string_view text) {
    return EscapeMarkup(text, EscapeApostrophe::Yes);
}

}  // namespace lumexo
