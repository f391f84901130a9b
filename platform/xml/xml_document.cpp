#include "platform/xml/xml_document.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/scoped_fd.h"
#include "platform/system/write_access.h"
#include "platform/xml/document_source.h"
#include "platform/xml/libxml_session.h"

namespace lumexo {
namespace {

// Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_DTDVALID: entities
// stay references and no DTD is ever loaded.
constexpr int kParseOptions = XML_PARSE_NONET;

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// "xmlns:p='uri' xmlns:q=\"uri\"" into (prefix, uri) pairs; nothing when malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseNamespaceDeclarations(
    std::u16string_view text) {
    std::vector<std::pair<std::string, std::string>> result;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i == text.size())
            return result;
        if (text.substr(i, 5) != u"xmlns")
            return std::nullopt;
        i += 5;
        std::u16string prefix;
        if (i < text.size() && text[i] == u':') {
            size_t start = ++i;
            while (i < text.size() && text[i] != u'=' && !IsSpace(text[i]))
                ++i;
            prefix = text.substr(start, i - start);
            if (prefix.empty() ||
                xmlValidateNCName(reinterpret_cast<const xmlChar*>(U8(prefix).c_str()), 0) != 0)
                return std::nullopt;
        }
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i == text.size() || text[i] != u'=')
            return std::nullopt;
        ++i;
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i == text.size() || (text[i] != u'\'' && text[i] != u'"'))
            return std::nullopt;
        char16_t quote = text[i++];
        size_t end = text.find(quote, i);
        if (end == std::u16string_view::npos)
            return std::nullopt;
        std::u16string uri(text.substr(i, end - i));
        i = end + 1;
        if (!prefix.empty())
            result.emplace_back(U8(prefix), U8(uri));
    }
}

// Whether `text` opens with an XML declaration: "<?xml" and white space ("<?xml-stylesheet"
// and the like are processing instructions).
bool OpensDeclaration(std::string_view text) {
    return text.size() >= 6 && text.substr(0, 5) == "<?xml" &&
           IsSpace(static_cast<unsigned char>(text[5]));
}

// The first six characters of `bytes` from `offset`, one byte each or, with `zeroByte` 0 or 1,
// two bytes each of which that one is zero (UTF-16 of ASCII); shorter where they end or differ.
std::string OpeningCharacters(std::span<const std::uint8_t> bytes, size_t offset, int zeroByte) {
    const size_t width = zeroByte < 0 ? 1 : 2;
    std::string text;
    for (size_t at = offset; text.size() < 6 && at + width <= bytes.size(); at += width) {
        if (width == 2 && bytes[at + static_cast<size_t>(zeroByte)] != 0)
            break;
        text.push_back(static_cast<char>(width == 2 ? bytes[at + 1 - static_cast<size_t>(zeroByte)]
                                                    : bytes[at]));
    }
    return text;
}

// Whether the bytes start with an XML declaration, looking through a byte-order mark and the
// two UTF-16 byte orders.
bool HasDeclaration(std::span<const std::uint8_t> bytes) {
    size_t offset = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        offset = 3;
    else if (bytes.size() >= 2 &&
             ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        offset = 2;
    return OpensDeclaration(OpeningCharacters(bytes, offset, -1)) ||
           OpensDeclaration(OpeningCharacters(bytes, offset, 1)) ||  // UTF-16LE
           OpensDeclaration(OpeningCharacters(bytes, offset, 0));    // UTF-16BE
}

// Whether `name` may stand as an encoding name in a declaration:
// [A-Za-z] ([A-Za-z0-9._] | '-')*.
bool IsEncodingName(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name.front()))
        return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// The encoding named by the declaration at the start of `text`, if any: nothing for a
// processing instruction whose target merely starts with "xml", and nothing for a name that
// no declaration may carry.
std::optional<std::string> DeclaredEncoding(std::string_view text) {
    if (!OpensDeclaration(text))
        return std::nullopt;
    size_t end = text.find("?>");
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view declaration = text.substr(0, end);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return std::nullopt;
    at = declaration.find_first_of("'\"", at);
    if (at == std::string_view::npos)
        return std::nullopt;
    size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view name = declaration.substr(at + 1, close - at - 1);
    if (!IsEncodingName(name))
        return std::nullopt;
    return std::string(name);
}

// The Unicode encodings whose output the parser reads back, by their exact names: a name that
// merely starts like one ("UTF-32LE-.") may still reach a converter whose output the parser
// cannot read back, so it gets the check. So do the little-endian four-byte forms: the parser
// takes "UTF-32" output (its byte order mark FF FE 00 00) for UTF-16 and cannot convert
// "UTF-32LE" or "UCS-4LE" input, so what they write never loads again.
bool IsUnicodeEncoding(const char* name) {
    static constexpr std::string_view kNames[] = {"utf-8",    "utf8",    "utf-16",  "utf-16le",
                                                  "utf-16be", "ucs-2",   "ucs-2le", "ucs-2be",
                                                  "ucs-4",    "ucs-4be", "utf-32be"};
    const std::string lower = U8(AsciiLower(U16(name)));
    return std::find(std::begin(kNames), std::end(kNames), lower) != std::end(kNames);
}

// Whether two trees agree in node kinds, names, attributes and content. Text and attribute
// values may fall back to character references, which read back as the same characters; a
// serializer whose converter drops characters instead shows here as differing content.
bool SameMarkup(const xmlNode* a, const xmlNode* b) {
    for (; a && b; a = a->next, b = b->next) {
        if (a->type != b->type || !xmlStrEqual(a->name, b->name))
            return false;
        const bool aPrefixed = a->type == XML_ELEMENT_NODE && a->ns && a->ns->prefix;
        const bool bPrefixed = b->type == XML_ELEMENT_NODE && b->ns && b->ns->prefix;
        if (aPrefixed != bPrefixed || (aPrefixed && !xmlStrEqual(a->ns->prefix, b->ns->prefix)))
            return false;
        if ((a->type == XML_TEXT_NODE || a->type == XML_COMMENT_NODE ||
             a->type == XML_CDATA_SECTION_NODE || a->type == XML_PI_NODE) &&
            !xmlStrEqual(a->content, b->content))
            return false;
        if (a->type == XML_ELEMENT_NODE) {
            const xmlAttr* attributeA = a->properties;
            const xmlAttr* attributeB = b->properties;
            for (; attributeA && attributeB;
                 attributeA = attributeA->next, attributeB = attributeB->next) {
                if (!xmlStrEqual(attributeA->name, attributeB->name) ||
                    !SameMarkup(attributeA->children, attributeB->children))
                    return false;
            }
            if (attributeA || attributeB)
                return false;
        }
        if (a->type == XML_ELEMENT_NODE && !SameMarkup(a->children, b->children))
            return false;
    }
    return !a && !b;
}

// Whether the saved bytes read back as the same markup as `doc`.
bool SavedFaithfully(const std::string& bytes, const xmlDoc* doc) {
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return false;
    xmlDoc* saved = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  kParseOptions);
    if (!saved)
        return false;
    const bool same = SameMarkup(doc->children, saved->children);
    xmlFreeDoc(saved);
    return same;
}

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct ValidContextDeleter {
    void operator()(xmlValidCtxt* context) const { xmlFreeValidCtxt(context); }
};
struct BufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

}  // namespace

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument() {
    Clear();
    for (auto& [expression, compiled] : m_compiledXPath)
        xmlXPathFreeCompExpr(compiled);
}

std::unique_ptr<XmlDocument> XmlDocument::Create() {
    xml::EnsureLibxmlReady();
    return std::unique_ptr<XmlDocument>(new XmlDocument());
}

void XmlDocument::Clear() {
    DropXPathContext();
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_doc = nullptr;
    m_hasDeclaration = false;
}

bool XmlDocument::SetProperty(std::u16string_view name, std::u16string_view value) {
    if (name == u"SelectionLanguage")
        return value == u"XPath";
    if (name == u"SelectionNamespaces") {
        std::optional<std::vector<std::pair<std::string, std::string>>> parsed =
            ParseNamespaceDeclarations(value);
        if (!parsed)
            return false;
        m_selectionNamespaces = std::move(*parsed);
        DropXPathContext();
        m_selectionNamespacesText = value;
        return true;
    }
    return false;
}

std::optional<std::u16string> XmlDocument::GetProperty(std::u16string_view name) const {
    if (name == u"SelectionLanguage")
        return u"XPath";
    if (name == u"SelectionNamespaces")
        return m_selectionNamespacesText;
    return std::nullopt;
}

bool XmlDocument::Load(std::u16string_view url) {
    Clear();
    m_url = url;
    m_readyState = XmlReadyState::kLoading;
    LSTATUS error = ERROR_SUCCESS;
    std::optional<std::vector<std::uint8_t>> bytes = xml::ReadDocumentSource(url, error);
    if (!bytes) {
        m_parseError = XmlParseError{
            -1, u"the document could not be read (error " + U16(std::to_string(error)) + u")",
            std::u16string(url), 0, 0};
        m_readyState = XmlReadyState::kCompleted;
        return false;
    }
    return Parse(*bytes, url, std::nullopt);
}

bool XmlDocument::LoadBytes(std::span<const std::uint8_t> bytes, std::u16string_view url) {
    Clear();
    m_url = url;
    m_readyState = XmlReadyState::kLoading;
    return Parse(bytes, url, std::nullopt);
}

bool XmlDocument::LoadXml(std::u16string_view text) {
    Clear();
    m_url.clear();
    m_readyState = XmlReadyState::kLoading;
    if (!text.empty() && text.front() == u'\xFEFF')
        text.remove_prefix(1);
    std::string utf8 = Utf16ToUtf8(text);
    // The text is already characters: its declared encoding does not apply to it, but is
    // kept for saving.
    std::optional<std::string> declared = DeclaredEncoding(utf8);
    if (!declared)
        declared = std::string();
    return Parse(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()), u"",
                 declared);
}

bool XmlDocument::Parse(std::span<const std::uint8_t> bytes,
                        std::u16string_view url,
                        const std::optional<std::string>& textEncoding) {
    xml::ErrorCapture errors;
    m_parseError = XmlParseError{};
    m_parseError.url = url;
    auto fail = [&](const char* fallback) {
        Clear();
        m_parseError.errorCode = errors.HasError() ? errors.code() : -1;
        m_parseError.reason = U16(errors.HasError() ? errors.message() : fallback);
        m_parseError.line = errors.line();
        m_parseError.column = errors.column();
        m_readyState = XmlReadyState::kCompleted;
        return false;
    };
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return fail("the document is too large");

    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
    if (!context)
        return fail("out of memory");
    const std::string urlUtf8 = U8(url);
    int options = kParseOptions;
    const char* forcedEncoding = nullptr;
    if (textEncoding) {
        options |= XML_PARSE_IGNORE_ENC;
        forcedEncoding = "UTF-8";
    }
    xmlDoc* doc = xmlCtxtReadMemory(
        context.get(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
        urlUtf8.empty() ? nullptr : urlUtf8.c_str(), forcedEncoding, options);
    if (!doc)
        return fail("the document is not well-formed");
    m_doc = doc;
    if (!context->wellFormed || !context->nsWellFormed)
        return fail("the document is not namespace-well-formed");
    if (!xmlDocGetRootElement(doc))
        return fail("the document has no document element");
    if (m_validateOnParse && doc->intSubset) {
        std::unique_ptr<xmlValidCtxt, ValidContextDeleter> validation(xmlNewValidCtxt());
        if (!validation || xmlValidateDocument(validation.get(), doc) != 1)
            return fail("the document is not valid");
    }
    if (textEncoding) {
        if (doc->encoding)
            xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = textEncoding->empty()
                            ? nullptr
                            : xmlStrdup(reinterpret_cast<const xmlChar*>(textEncoding->c_str()));
    }
    m_hasDeclaration = HasDeclaration(bytes);
    m_readyState = XmlReadyState::kCompleted;
    return true;
}

std::optional<std::string> XmlDocument::Serialize() const {
    if (!m_doc || !xmlDocGetRootElement(m_doc))
        return std::nullopt;
    xml::ErrorCapture errors;
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    if (!buffer)
        return std::nullopt;
    // A document that names no encoding is UTF-8. libxml2 would write its non-ASCII
    // characters as references unless told the encoding, and telling it would add the name to
    // the declaration; so the declaration is written here, as libxml2 writes it.
    const char* encoding = reinterpret_cast<const char*>(m_doc->encoding);
    // The name goes into the declaration of what is written, which must load again.
    if (encoding && !IsEncodingName(encoding))
        return std::nullopt;
    std::string declaration;
    if (!encoding) {
        encoding = "UTF-8";
        if (m_hasDeclaration) {
            declaration = "<?xml version=\"";
            declaration += m_doc->version ? reinterpret_cast<const char*>(m_doc->version) : "1.0";
            declaration += "\"";
            if (m_doc->standalone == 0)
                declaration += " standalone=\"no\"";
            else if (m_doc->standalone == 1)
                declaration += " standalone=\"yes\"";
            declaration += "?>\n";
        }
    }
    const int saveOptions = (m_hasDeclaration && declaration.empty()) ? 0 : XML_SAVE_NO_DECL;
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer.get(), encoding, saveOptions);
    if (!save)
        return std::nullopt;
    long written = xmlSaveDoc(save, m_doc);
    int closed = xmlSaveClose(save);
    if (written < 0 || closed < 0 || errors.HasError())
        return std::nullopt;
    std::string bytes =
        declaration + std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                  static_cast<size_t>(xmlBufferLength(buffer.get())));
    // Text can fall back to character references, but names, comments and CDATA sections
    // cannot: a document holding characters its encoding lacks there cannot be saved.
    if (!IsUnicodeEncoding(encoding) && !SavedFaithfully(bytes, m_doc))
        return std::nullopt;
    return bytes;
}

bool XmlDocument::Save(std::u16string_view path) const {
    std::optional<std::string> bytes = Serialize();
    if (!bytes || path.empty())
        return false;
    ScopedFd file;
    if (DWORD error = OpenFileForWriting(U8(path), 0666, &file); error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t wrote = ::write(file.Get(), bytes->data() + done, bytes->size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    if (::close(file.Release()) != 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

xmlXPathContext* XmlDocument::XPathContext() const {
    if (m_xpath || !m_doc)
        return m_xpath;
    xmlXPathContext* context = xmlXPathNewContext(m_doc);
    if (!context)
        return nullptr;
    for (const auto& [prefix, uri] : m_selectionNamespaces) {
        if (xmlXPathRegisterNs(context, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                               reinterpret_cast<const xmlChar*>(uri.c_str())) != 0) {
            xmlXPathFreeContext(context);
            return nullptr;
        }
    }
    m_xpath = context;
    return m_xpath;
}

xmlXPathCompExpr* XmlDocument::CompiledXPath(const std::string& expression) const {
    // A handful in practice; past the bound an expression is compiled again each time.
    constexpr size_t kMaxCompiled = 32;
    for (const auto& [text, compiled] : m_compiledXPath) {
        if (text == expression)
            return compiled;
    }
    if (m_compiledXPath.size() >= kMaxCompiled)
        return nullptr;
    xmlXPathCompExpr* compiled =
        xmlXPathCompile(reinterpret_cast<const xmlChar*>(expression.c_str()));
    if (compiled)
        m_compiledXPath.emplace_back(expression, compiled);
    return compiled;
}

void XmlDocument::DropXPathContext() const {
    if (m_xpath)
        xmlXPathFreeContext(m_xpath);
    m_xpath = nullptr;
}

XmlNode XmlDocument::DocumentElement() const {
    if (!m_doc)
        return {};
    return XmlNode(this, xmlDocGetRootElement(m_doc));
}

XmlNode XmlDocument::AsNode() const {
    if (!m_doc)
        return {};
    return XmlNode(this, reinterpret_cast<xmlNode*>(m_doc));
}

}  // namespace lumexo
