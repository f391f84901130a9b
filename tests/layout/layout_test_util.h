#pragma once
// Helpers of the layout tests: the built-in document's text and documents made from text.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/base/text.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/layout/layout_document.h"

namespace lumexo::test {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of resources/ToolBandLayout.xml.
inline std::string BuiltInLayoutBytes() {
    return ReadFileBytes(LUMEXO_LAYOUT_RESOURCE);
}

// A toolband document parsed from text, with the toolband selection namespaces.
inline std::unique_ptr<XmlDocument> LayoutFromText(const std::string& text) {
    auto document = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
    if (!document || !document->LoadXml(U16(text)))
        return nullptr;
    return document;
}

// Text with the first occurrence of `from` replaced by `to` (the text unchanged when absent,
// which the callers check).
inline std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace lumexo::test
