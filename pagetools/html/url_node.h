#pragma once
// One node of the URL tree that the page reader builds: the page itself at the root, then the
// links, images, frames and embedded objects of the page, in the order found.
//
// A node owns its first child and its next sibling, so deleting a node deletes its children
// and the siblings that follow it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

// What a URL came from.
enum UrlNodeKind : std::uint32_t {
    kUrlNodePage = 0,       // the page itself; an anchor without image; an area; a script call
    kUrlNodeImage = 1,      // an img element
    kUrlNodeImageLink = 2,  // an anchor that holds an image
    kUrlNodeFrame = 3,      // a frame
    kUrlNodeRedirect = 4,   // an anchor that carries the download engine's redirect marker
    kUrlNodeEmbed = 5,      // an embed element
};

// Whether the element a URL came from lay wholly inside the user's text selection.
enum class InSelection { kNo, kYes };

class UrlNode {
  public:
    // A node for `url`, with host, path and query split out for http and https URLs.
    UrlNode(std::uint32_t kind, std::u16string_view url, InSelection selection);
    ~UrlNode();
    UrlNode(const UrlNode&) = delete;
    UrlNode& operator=(const UrlNode&) = delete;

    std::uint32_t kind;
    std::u16string url;
    // For URLs that begin with "http://" or "https://" (any case) only; null otherwise.
    // host: between the scheme and the first "/" after it; path: after that "/" up to a "?"
    // (empty when there is no "/"); query: after the first "?" that follows the host (null
    // when there is none).
    std::optional<std::u16string> host;
    std::optional<std::u16string> path;
    std::optional<std::u16string> query;
    // The element lay wholly inside the user's selection (live documents only).
    bool inSelection;

    std::unique_ptr<UrlNode> firstChild;
    std::unique_ptr<UrlNode> nextSibling;
    // The node that holds this one: its parent for a first child, the sibling before it for
    // a later one. Not owned.
    UrlNode* parent = nullptr;

    // Appends `child` as the last child. Constant time.
    UrlNode* AppendChild(std::unique_ptr<UrlNode> child);
    // The children in order (for callers that walk the tree).
    std::size_t ChildCount() const;

  private:
    UrlNode* m_lastChild = nullptr;
};

// The link URL rule: a leading "about:blank" (exact case) is dropped, then a leading "about:";
// what is left is combined with `base` (text kept as given). When combining fails the URL is
// what was left. The node gets the kind and flag given.
std::unique_ptr<UrlNode> ResolveLinkUrl(std::uint32_t kind,
                                        std::u16string_view base,
                                        std::u16string_view href,
                                        InSelection selection);

}  // namespace lumexo
