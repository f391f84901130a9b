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

#include "platform/url/url_combine.h"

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
    // A node for `url`.
    UrlNode(std::uint32_t kind, std::u16string_view url, InSelection selection);
    ~UrlNode();
    UrlNode(const UrlNode&) = delete;
    UrlNode& operator=(const UrlNode&) = delete;

    std::uint32_t kind;
    // Fixed at construction: the parts below are read from it.
    const std::u16string url;
    // The element lay wholly inside the user's selection (live documents only).
    bool inSelection;

    // For URLs that begin with "http://" or "https://" (any case) only; null otherwise.
    // Host: between the scheme and the first "/" after it; path: after that "/" up to a "?"
    // (empty when there is no "/"); query: after the first "?" that follows the host (null
    // when there is none). Views into `url`.
    std::optional<std::u16string_view> Host() const;
    std::optional<std::u16string_view> Path() const;
    std::optional<std::u16string_view> Query() const;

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
    struct HttpParts {
        std::u16string_view host;
        std::u16string_view path;
        std::optional<std::u16string_view> query;
    };
    std::optional<HttpParts> SplitHttp() const;

    UrlNode* m_lastChild = nullptr;
};

// Makes the URLs of links absolute against one base by the link URL rule: a leading
// "about:blank" (exact case) is dropped, then a leading "about:"; what is left is combined
// with the base (text kept as given). When combining fails (a base without a scheme) the URL
// is what was left. The base is split once for all the links of a page; its text must outlive
// the resolver.
class LinkResolver {
  public:
    explicit LinkResolver(std::u16string_view base);

    // A node of the kind and flag given for the link `href`.
    std::unique_ptr<UrlNode> Resolve(std::uint32_t kind,
                                     std::u16string_view href,
                                     InSelection selection);

  private:
    UrlCombiner m_combiner;
    std::u16string m_combined;  // reused from link to link
};

// The link URL rule for one link (see LinkResolver).
std::unique_ptr<UrlNode> ResolveLinkUrl(std::uint32_t kind,
                                        std::u16string_view base,
                                        std::u16string_view href,
                                        InSelection selection);

}  // namespace lumexo
