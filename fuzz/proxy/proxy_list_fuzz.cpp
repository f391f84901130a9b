// libFuzzer target over the proxy list's stored value ("ProxyList", REG_MULTI_SZ pairs of
// address and speed): any value loads without harm; what the list stores reads back as itself
// into a fresh list and on a reload of the same list; and the list's page markup shows every
// address as text (one row per live entry, no element the table does not write itself), since
// a stored value may hold what a harvested page put there.
//
// Input: the stored value as raw UTF-16LE, so unpaired surrogates and embedded terminators
// reach the reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_folder.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "proxy/proxy.h"
#include "proxy/proxy_list.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_table.h"

namespace {

using namespace lumexo;

int LiveCount(ProxyManagerC& manager) {
    int live = 0;
    for (int i = 0; i < manager.Count(); ++i)
        if (manager.At(i) && manager.At(i)->IsLive())
            ++live;
    return live;
}

// The text as the page reader gives it back: white space may be folded, and control
// characters and noncharacters read as the replacement character.
std::u16string AsRead(std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')
            continue;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool noncharacter = (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF;
        kept += control || noncharacter ? u'\uFFFD' : c;
    }
    return kept;
}

// Whether the page holds elements of this tag (in any case) without an address putting them
// there: the document's own and those the table writes.
bool IsWrittenTag(std::u16string_view tag) {
    static constexpr std::u16string_view kWritten[] = {u"html",  u"head",  u"body", u"table",
                                                       u"tbody", u"tr",    u"td",   u"a",
                                                       u"div",   u"input", u"p",    u"img"};
    const auto lower = [](char16_t c) -> char16_t {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    return std::any_of(std::begin(kWritten), std::end(kWritten), [&](std::u16string_view written) {
        return std::equal(tag.begin(), tag.end(), written.begin(), written.end(),
                          [&](char16_t a, char16_t b) { return lower(a) == b; });
    });
}

void CheckMarkup(ProxyManagerC& manager) {
    std::unique_ptr<HtmlDocument> page = HtmlDocument::CreateOffScreen();
    if (!page->Load(RenderProxyTable(manager)))
        std::abort();
    int rows = 0;
    for (HtmlElement* element : page->All().Elements()) {
        if (!IsWrittenTag(element->TagName()))
            std::abort();  // markup from an address became an element
        if (element->TagName() == u"tr")
            ++rows;
    }
    if (rows != LiveCount(manager) + 1)
        std::abort();
    // Each address cell (a paragraph right in its cell; speeds sit in a DIV) shows the address
    // as it passes the page's code page; the parser may fold white space.
    int index = 0;
    for (HtmlElement* paragraph : page->GetElementsByTagName(u"p").Elements()) {
        HtmlElement* cell = paragraph->Parent();
        if (!cell || cell->TagName() != u"td")
            continue;
        while (index < manager.Count() && !(manager.At(index) && manager.At(index)->IsLive()))
            ++index;
        if (index >= manager.Count())
            std::abort();
        const std::u16string shown = AnsiToUtf16(Utf16ToAnsi(manager.At(index)->GetAddress()));
        if (AsRead(paragraph->InnerText()) != AsRead(shown))
            std::abort();
        ++index;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv(kEnvHome, fuzz::MakeFuzzFolder("proxy-list").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::u16string data;
    data.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        data += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));

    ProxyManagerC manager;
    ProxyValueC value{&manager};
    value.LoadStoredForm(data);
    const std::u16string stored = value.StoredForm();
    if (stored.empty() || stored.back() != u'\0')
        std::abort();

    ProxyManagerC fresh;
    ProxyValueC freshValue{&fresh};
    freshValue.LoadStoredForm(stored);
    if (freshValue.StoredForm() != stored)
        std::abort();  // what the list stores must read back as itself

    value.LoadStoredForm(stored);
    if (value.StoredForm() != stored)
        std::abort();  // a reload of what is stored changes nothing

    CheckMarkup(manager);
    return 0;
}
