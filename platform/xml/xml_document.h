#pragma once
// The XML document of the platform: parse, query with XPath 1.0, edit attributes and save.
//
// A document never reads anything but what it is asked to load: no external DTD, entity or
// schema, and nothing from the network, whatever its flags say. The async, validateOnParse and
// resolveExternals flags are kept and answered as set:
//   - async: loading always completes before Load returns (ready state Completed), so a
//     caller never sees a half-parsed document whichever way the flag is set;
//   - validateOnParse: a document with a DOCTYPE is validated against its internal subset
//     (an external subset is never read, so a document that needs one fails validation);
//   - resolveExternals: externals are never resolved.
// The selection language is XPath 1.0 ("XSLPattern" is not offered); "SelectionNamespaces"
// binds prefixes for XPath as "xmlns:p='uri' xmlns:q=\"uri\"" (a default declaration
// "xmlns='uri'" is accepted and, as XPath 1.0 has no default namespace, changes nothing).
//
// Saving writes the document in the encoding its declaration names (UTF-8 when it names
// none), declaration included when the loaded text had one: a document loaded from
// serialized text and not changed saves to the same bytes. Whitespace is kept as loaded.
//
// One thread at a time per document; different documents may be used on different threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml/xml_node.h"

struct _xmlDoc;
struct _xmlXPathContext;
struct _xmlXPathCompExpr;

namespace lumexo {

enum class XmlReadyState {
    kUninitialized = 0,
    kLoading = 1,
    kLoaded = 2,
    kInteractive = 3,
    kCompleted = 4
};

// Why the last Load or LoadXml failed (code 0 after a success).
struct XmlParseError {
    long errorCode = 0;  // libxml2's error number, or -1 when the source could not be read
    std::u16string reason;
    std::u16string url;
    int line = 0;
    int column = 0;
};

class XmlDocument {
  public:
    // An empty document (no document element); async on, validateOnParse on and
    // resolveExternals on, like a fresh document of the original library.
    static std::unique_ptr<XmlDocument> Create();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    void SetAsync(bool async) { m_async = async; }
    bool async() const { return m_async; }
    void SetValidateOnParse(bool validate) { m_validateOnParse = validate; }
    bool validateOnParse() const { return m_validateOnParse; }
    void SetResolveExternals(bool resolve) { m_resolveExternals = resolve; }
    bool resolveExternals() const { return m_resolveExternals; }

    // "SelectionLanguage" ("XPath") and "SelectionNamespaces"; false for any other name or a
    // value that cannot be taken (the property then keeps its value).
    [[nodiscard]] bool SetProperty(std::u16string_view name, std::u16string_view value);
    std::optional<std::u16string> GetProperty(std::u16string_view name) const;

    // Loads from a path, a "file:" or a "res:" URL (platform/xml/document_source.h). On
    // failure the document is left empty and parseError() says why.
    [[nodiscard]] bool Load(std::u16string_view url);
    // Loads from text; the encoding of its declaration is kept for saving.
    [[nodiscard]] bool LoadXml(std::u16string_view text);
    // Loads from bytes in the encoding they declare (or carry as a byte-order mark); `url`
    // names them in errors.
    [[nodiscard]] bool LoadBytes(std::span<const std::uint8_t> bytes, std::u16string_view url);

    // The document's bytes as Save writes them; nothing for an empty document or when the
    // declared encoding cannot be written.
    std::optional<std::string> Serialize() const;
    // Writes Serialize() to the file at `path` (created or replaced) under the integrity rule
    // of the file helpers: a low-integrity caller writes only inside its own folders and never
    // through a link (false with GetLastError() ERROR_ACCESS_DENIED).
    [[nodiscard]] bool Save(std::u16string_view path) const;

    XmlNode DocumentElement() const;
    // The document node itself (XPath from the document root).
    XmlNode AsNode() const;
    XmlNode SelectSingleNode(std::u16string_view xpath) const {
        return AsNode().SelectSingleNode(xpath);
    }
    std::optional<std::vector<XmlNode>> SelectNodes(std::u16string_view xpath) const {
        return AsNode().SelectNodes(xpath);
    }

    XmlReadyState readyState() const { return m_readyState; }
    const XmlParseError& parseError() const { return m_parseError; }
    const std::u16string& url() const { return m_url; }

    // The prefix bindings for XPath, as SelectionNamespaces set them (UTF-8).
    const std::vector<std::pair<std::string, std::string>>& selectionNamespaces() const {
        return m_selectionNamespaces;
    }

  private:
    friend class XmlNode;

    XmlDocument();
    [[nodiscard]] bool Parse(std::span<const std::uint8_t> bytes,
                             std::u16string_view url,
                             const std::optional<std::string>& textEncoding);
    void Clear();
    // The XPath context of the loaded document with the selection namespaces bound, made on
    // the first query and kept until the document or its namespaces change (a new context
    // registers every XPath function, which costs more than most queries).
    _xmlXPathContext* XPathContext() const;
    void DropXPathContext() const;
    // The expression compiled, kept for the document's life (the toolbar asks the same few
    // expressions of every element, and compiling one costs more than running it); null when
    // it does not compile. Prefixes are bound when it runs, so namespaces may change.
    _xmlXPathCompExpr* CompiledXPath(const std::string& expression) const;

    _xmlDoc* m_doc = nullptr;
    mutable _xmlXPathContext* m_xpath = nullptr;
    mutable std::vector<std::pair<std::string, _xmlXPathCompExpr*>> m_compiledXPath;
    bool m_hasDeclaration = false;
    bool m_async = true;
    bool m_validateOnParse = true;
    bool m_resolveExternals = true;
    std::u16string m_selectionNamespacesText;
    std::vector<std::pair<std::string, std::string>> m_selectionNamespaces;
    XmlReadyState m_readyState = XmlReadyState::kUninitialized;
    XmlParseError m_parseError;
    std::u16string m_url;
};

}  // namespace lumexo
