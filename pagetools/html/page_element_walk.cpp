#include "pagetools/html/page_element_walk.h"

#include <optional>

#include "pagetools/html/url_node.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/html/visible_text.h"

namespace lumexo {

namespace {

// What one element contributes, before its URL is made absolute.
struct ElementLink {
    std::uint32_t kind;
    std::optional<std::u16string> url;
};

enum class DocumentWalk { kOffScreen, kLive };

std::optional<ElementLink> LinkOf(const HtmlElement& element, DocumentWalk walk) {
    switch (element.Kind()) {
        case ElementKind::kAnchor:
            return ElementLink{AnchorKind(element), element.Href()};
        case ElementKind::kImage:
            return ElementLink{kUrlNodeImage, element.Src()};
        case ElementKind::kArea:
            return ElementLink{kUrlNodePage, element.Href()};
        case ElementKind::kEmbed:
            return ElementLink{kUrlNodeEmbed, element.Src()};
        case ElementKind::kFrame:
        case ElementKind::kIFrame:
            if (walk == DocumentWalk::kOffScreen)
                return ElementLink{kUrlNodeFrame, element.Src()};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::uint32_t AnchorKind(const HtmlElement& anchor) {
    if (anchor.IsTextElement() && VisibleTextIs(anchor, kRedirectMarker))
        return kUrlNodeRedirect;
    for (const auto& node : anchor.ChildNodes()) {
        const HtmlElement* child = node->AsElement();
        if (!child)
            continue;
        if (child->Kind() == ElementKind::kImage)
            return kUrlNodeImageLink;
        if (std::uint32_t kind = AnchorKind(*child); kind != 0)
            return kind;
    }
    return kUrlNodePage;
}

bool IsInSelection(const HtmlDocument& document, const HtmlElement& element) {
    HtmlElement* body = document.Body();
    if (!body)
        return false;
    std::optional<HtmlTextRange> elementRange = body->CreateTextRange();
    if (!elementRange || !elementRange->MoveToElementText(element))
        return false;
    HtmlTextRange selection = document.SelectionRange();
    std::optional<int> empty = selection.CompareEndPoints(u"StartToEnd", selection);
    std::optional<int> startsBefore = selection.CompareEndPoints(u"StartToStart", *elementRange);
    std::optional<int> endsAfter = selection.CompareEndPoints(u"EndToEnd", *elementRange);
    if (!empty || !startsBefore || !endsAfter)
        return false;
    return *empty != 0 && *startsBefore < 1 && *endsAfter >= 0;
}

void WalkOffScreenElements(const HtmlDocument& document, std::u16string_view base, UrlNode& root) {
    LinkResolver resolver(base);
    for (HtmlElement* element : document.All().Elements()) {
        std::optional<ElementLink> link = LinkOf(*element, DocumentWalk::kOffScreen);
        if (!link || !link->url || link->url->empty())
            continue;
        root.AppendChild(resolver.Resolve(link->kind, *link->url, InSelection::kNo));
    }
}

void WalkLiveElements(const HtmlDocument& document, UrlNode& root) {
    const std::u16string& url = document.Url();
    LinkResolver resolver(url);
    for (HtmlElement* element : document.All().Elements()) {
        std::optional<ElementLink> link = LinkOf(*element, DocumentWalk::kLive);
        if (!link || !link->url || link->url->empty())
            continue;
        const InSelection selected =
            IsInSelection(document, *element) ? InSelection::kYes : InSelection::kNo;
        if (link->kind == kUrlNodeEmbed)
            root.AppendChild(resolver.Resolve(link->kind, *link->url, selected));
        else
            root.AppendChild(std::make_unique<UrlNode>(link->kind, *link->url, selected));
    }
}

}  // namespace lumexo
