// libFuzzer target over the page reader and the document model: ParseHtml of arbitrary text
// (tree and text), then the same text as a live page whose body and first few elements get
// the rest of the input as innerHTML, read back as HTML and text, and read by ParseBrowser
// (element walk, selection test, embed and script scan).
//
// Input: one control byte (bit 0: the text is raw UTF-16 rather than UTF-8, so unpaired
// surrogates reach the parsers; bits 1-7: where the input splits into page and fragment).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pagetools/html/html_parser.h"
#include "platform/base/text.h"
#include "platform/html/document_host.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace {

using namespace lumexo;

class FuzzBrowser final : public DocumentHostI {
  public:
    explicit FuzzBrowser(HtmlDocument* document) : m_document(document) {}
    HtmlDocument* GetDocument() override { return m_document; }

  private:
    HtmlDocument* m_document;
};

std::u16string Decode(const std::uint8_t* data, std::size_t size, bool rawUtf16) {
    if (!rawUtf16)
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return text;
}

HtmlParserC& Parser() {
    static HtmlParserC* parser = [] {
        auto* created = new HtmlParserC();
        if (!created->InitParser())
            __builtin_trap();
        return created;
    }();
    return *parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    bool rawUtf16 = data[0] & 1;
    std::size_t split = size > 1 ? (static_cast<std::size_t>(data[0] >> 1) * (size - 1)) / 127 : 0;
    std::u16string page = Decode(data + 1, split, rawUtf16);
    std::u16string fragment = Decode(data + 1 + split, size - 1 - split, rawUtf16);

    std::unique_ptr<UrlNode> root;
    std::optional<std::u16string> text;
    if (!Parser().ParseHtml(u"http://fuzz.test/dir/page.htm", page, &root, &text))
        __builtin_trap();  // an off-screen document loads any text

    auto document = HtmlDocument::CreateLive(u"http://fuzz.test/dir/page.htm");
    if (!document->Load(page))
        return 0;
    HtmlElement* body = document->Body();
    if (body) {
        auto range = body->CreateTextRange();
        if (range && range->FindText(u"a"))
            document->SetSelection(*range);
    }
    // innerHTML on the first elements of several kinds, then on the body itself.
    // The elements are held first: each innerHTML may remove the ones after it.
    std::vector<std::shared_ptr<HtmlNode>> elements;
    for (HtmlElement* element : document->All().Elements())
        elements.push_back(element->shared_from_this());
    int set = 0;
    for (auto& node : elements) {
        if (set >= 4)
            break;
        HtmlElement* element = node->AsElement();
        if (element->SetInnerHtml(fragment)) {
            ++set;
            (void)element->InnerHtml();
            (void)element->InnerText();
        }
    }
    if (HtmlElement* newBody = document->Body()) {
        // Only crashes and sanitizer reports count here; a refused fragment is an outcome.
        (void)newBody->SetInnerHtml(fragment + page);
        (void)newBody->InnerText();
    }
    FuzzBrowser browser(document.get());
    std::unique_ptr<UrlNode> liveRoot;
    std::optional<std::u16string> liveText;
    if (!Parser().ParseBrowser(&browser, &liveRoot, &liveText))
        __builtin_trap();
    return 0;
}
