#pragma once
// The page reader's walks over the elements of a document, adding one URL node per link,
// image, area, embed and (off-screen) frame to a root, in document order.

#include <cstdint>
#include <string_view>

namespace lumexo {

class HtmlDocument;
class HtmlElement;
class UrlNode;

// The text of the download engine's redirect page link.
inline constexpr std::u16string_view kRedirectMarker = u"ORVANEREDIRECT";

// The kind of an anchor: 4 when it is, or holds at any depth, a text element whose inner text
// is the redirect marker; 2 when it holds an image at any depth; else 0. Children are tried in
// order and the first non-zero answer wins.
std::uint32_t AnchorKind(const HtmlElement& anchor);

// Whether `element` lies wholly inside the document's selection: the selection is not empty,
// starts at or before the element's text and ends at or after it. False when any step fails.
bool IsInSelection(const HtmlDocument& document, const HtmlElement& element);

// An off-screen document: anchors, images, areas, embeds and frames, every URL made absolute
// against `base` by the link URL rule, none in the selection.
void WalkOffScreenElements(const HtmlDocument& document, std::u16string_view base, UrlNode& root);

// A live document: anchors, images and areas as the document reports them, embeds by the link
// URL rule against the document's URL; each node flagged when it lies in the selection.
void WalkLiveElements(const HtmlDocument& document, UrlNode& root);

}  // namespace lumexo
