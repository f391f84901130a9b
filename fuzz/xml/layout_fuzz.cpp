// Any bytes as a layout document: parse them as bytes and as text, walk every element the way
// the toolbar does (names, the attributes of display style and flags, the comparison with the
// built-in layout), edit an attribute, and check that what is saved loads again and saves to
// the same bytes.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/layout/layout_document.h"

namespace {

using namespace lumexo;

const XmlDocument& BuiltInLayout() {
    static std::unique_ptr<XmlDocument> document = [] {
        std::ifstream in(LUMEXO_LAYOUT_RESOURCE, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto built = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
        if (!built->LoadBytes(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                u"built-in"))
            std::abort();
        return built;
    }();
    return *document;
}

void Walk(const XmlNode& element, int depth) {
    if (depth > 64)
        return;
    std::vector<XmlNode> children = FindNodes(element, kElementChildrenXPath);
    for (size_t i = 0; i < children.size(); ++i) {
        const XmlNode& child = children[i];
        (void)ElementKindIndex(ReadNodeName(child));
        (void)DisplayStyleOf(child);
        (void)ControlFlagsOf(
            child, depth == 0 && i == 0 ? LayoutPosition::kFirstTopLevel : LayoutPosition::kOther);
        (void)ReadNodeText(child);
        Walk(child, depth + 1);
    }
}

void RoundTrip(XmlDocument& document) {
    std::optional<std::string> saved = document.Serialize();
    if (!saved)
        return;  // an encoding libxml2 can read but not write
    auto again = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
    if (!again->LoadBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(saved->data()), saved->size()),
            u"saved"))
        std::abort();  // what was saved must load
    std::optional<std::string> savedAgain = again->Serialize();
    if (!savedAgain)
        std::abort();
    auto third = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
    if (!third->LoadBytes(std::span(reinterpret_cast<const std::uint8_t*>(savedAgain->data()),
                                    savedAgain->size()),
                          u"saved again") ||
        third->Serialize() != savedAgain)
        std::abort();  // saving is stable once a document went through it
}

void Exercise(XmlDocument& document) {
    (void)LayoutsEqual(document, BuiltInLayout());
    XmlNode root = FindNode(document, kToolbandRootXPath);
    if (root)
        Walk(root, 0);
    if (XmlNode element = document.DocumentElement())
        (void)WriteAttribute(element, u"disabled", u"1");
    RoundTrip(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto document = CreateXmlDocument(AsyncLoad::kYes, kToolbandNamespaces);
    if (document->LoadBytes(std::span(data, size), u"fuzz"))
        Exercise(*document);
    auto fromText = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
    if (fromText->LoadXml(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size))))
        Exercise(*fromText);
    return 0;
}
