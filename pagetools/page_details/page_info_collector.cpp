#include "pagetools/page_details/page_info_collector.h"

#include "pagetools/multi_line_text.h"
#include "pagetools/html/url_node.h"
#include "platform/html/document_host.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {
namespace {

bool CollectLink(const HtmlDocument& document,
                 HtmlElement& element,
                 PageInfoCollectorI& collector) {
    if (element.Kind() != ElementKind::kAnchor && element.Kind() != ElementKind::kArea)
        return true;
    const std::optional<std::u16string> href = element.Href();
    if (!href)
        return true;
    const std::unique_ptr<UrlNode> link =
        ResolveLinkUrl(0, document.Url(), *href, InSelection::kNo);
    const std::u16string text = element.InnerText();
    // An element with no text at all reads as null, as the page's object model answers it.
    return collector.OnLink(link->url, text.empty() ? nullptr : &text);
}

bool CollectField(HtmlElement& element, PageInfoCollectorI& collector) {
    std::optional<std::u16string> value;
    switch (element.Kind()) {
        case ElementKind::kInput:
            if (!element.IsTextInput())
                return true;
            value = element.Value().value_or(u"");
            break;
        case ElementKind::kTextArea:
            // The live text of the area, with its line breaks as CR LF as the platform's text
            // areas report them.
            value = StoredTextOf(EditTextOf(element.Value().value_or(u"")));
            break;
        case ElementKind::kSelect: {
            const int selected = element.SelectedIndex();
            const auto options = element.Options();
            value = selected >= 0 && selected < static_cast<int>(options.size())
                        ? options[static_cast<std::size_t>(selected)]->Text()
                        : std::u16string();
            break;
        }
        default:
            return true;
    }
    const std::optional<std::u16string> name = element.GetAttribute(u"name");
    if (!name)
        return true;
    std::shared_ptr<HtmlElement> held =
        std::static_pointer_cast<HtmlElement>(element.weak_from_this().lock());
    return collector.OnFormField(*name, &*value, std::move(held));
}

enum class Walk { kDone, kNoDocument, kStopped };

Walk WalkDocument(DocumentHostI& browser, PageInfoMode mode, PageInfoCollectorI& collector) {
    HtmlDocument* document = browser.GetDocument();
    if (!document)
        return Walk::kNoDocument;
    for (HtmlElement* element : document->All().Elements()) {
        const bool goOn = mode == PageInfoMode::kLinks ? CollectLink(*document, *element, collector)
                                                       : CollectField(*element, collector);
        if (!goOn)
            return Walk::kStopped;
    }
    // Frames after the elements of the document that holds them. A copy: a collector may not
    // change the page, but a frame could go while it is being read.
    const std::vector<DocumentHostI*> frames = document->FrameHosts();
    for (DocumentHostI* frame : frames) {
        if (frame && WalkDocument(*frame, mode, collector) == Walk::kStopped)
            return Walk::kStopped;
    }
    return Walk::kDone;
}

}  // namespace

bool CollectPageInfo(DocumentHostI& browser, PageInfoMode mode, PageInfoCollectorI& collector) {
    return WalkDocument(browser, mode, collector) == Walk::kDone;
}

}  // namespace lumexo
