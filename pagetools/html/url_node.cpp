#include "pagetools/html/url_node.h"

#include <vector>

#include "platform/base/text.h"

namespace lumexo {

UrlNode::UrlNode(std::uint32_t nodeKind, std::u16string_view nodeUrl, InSelection selection)
    : kind(nodeKind), url(nodeUrl), inSelection(selection == InSelection::kYes) {}

std::optional<UrlNode::HttpParts> UrlNode::SplitHttp() const {
    std::size_t schemeLength = 0;
    if (StartsWithIgnoreCase(url, u"http://"))
        schemeLength = 7;
    else if (StartsWithIgnoreCase(url, u"https://"))
        schemeLength = 8;
    else
        return std::nullopt;
    std::u16string_view rest = std::u16string_view(url).substr(schemeLength);
    std::size_t slash = rest.find(u'/');
    if (slash == std::u16string_view::npos)
        return HttpParts{rest, {}, std::nullopt};
    std::u16string_view afterHost = rest.substr(slash + 1);
    std::size_t question = afterHost.find(u'?');
    HttpParts parts{rest.substr(0, slash), afterHost.substr(0, question), std::nullopt};
    if (question != std::u16string_view::npos)
        parts.query = afterHost.substr(question + 1);
    return parts;
}

std::optional<std::u16string_view> UrlNode::Host() const {
    if (auto parts = SplitHttp())
        return parts->host;
    return std::nullopt;
}

std::optional<std::u16string_view> UrlNode::Path() const {
    if (auto parts = SplitHttp())
        return parts->path;
    return std::nullopt;
}

std::optional<std::u16string_view> UrlNode::Query() const {
    if (auto parts = SplitHttp())
        return parts->query;
    return std::nullopt;
}

UrlNode::~UrlNode() {
    // Without recursion: a page may hold tens of thousands of links in one sibling chain.
    std::vector<std::unique_ptr<UrlNode>> pending;
    if (firstChild)
        pending.push_back(std::move(firstChild));
    if (nextSibling)
        pending.push_back(std::move(nextSibling));
    while (!pending.empty()) {
        std::unique_ptr<UrlNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->firstChild)
            pending.push_back(std::move(node->firstChild));
        if (node->nextSibling)
            pending.push_back(std::move(node->nextSibling));
    }
}

UrlNode* UrlNode::AppendChild(std::unique_ptr<UrlNode> child) {
    UrlNode* added = child.get();
    if (!m_lastChild) {
        child->parent = this;
        firstChild = std::move(child);
    } else {
        child->parent = m_lastChild;
        m_lastChild->nextSibling = std::move(child);
    }
    m_lastChild = added;
    return added;
}

std::size_t UrlNode::ChildCount() const {
    std::size_t count = 0;
    for (const UrlNode* node = firstChild.get(); node; node = node->nextSibling.get())
        ++count;
    return count;
}

LinkResolver::LinkResolver(std::u16string_view base) : m_combiner(base) {}

std::unique_ptr<UrlNode> LinkResolver::Resolve(std::uint32_t kind,
                                               std::u16string_view href,
                                               InSelection selection) {
    constexpr std::u16string_view kBlank = u"about:blank";
    constexpr std::u16string_view kAbout = u"about:";
    if (href.starts_with(kBlank))
        href.remove_prefix(kBlank.size());
    if (href.starts_with(kAbout))
        href.remove_prefix(kAbout.size());
    if (!m_combiner.Combine(href, m_combined))
        return std::make_unique<UrlNode>(kind, href, selection);
    return std::make_unique<UrlNode>(kind, m_combined, selection);
}

std::unique_ptr<UrlNode> ResolveLinkUrl(std::uint32_t kind,
                                        std::u16string_view base,
                                        std::u16string_view href,
                                        InSelection selection) {
    return LinkResolver(base).Resolve(kind, href, selection);
}

}  // namespace lumexo
