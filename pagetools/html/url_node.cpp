#include "pagetools/html/url_node.h"

#include <vector>

#include "platform/base/text.h"
#include "platform/url/url_combine.h"

namespace lumexo {

UrlNode::UrlNode(std::uint32_t nodeKind, std::u16string_view nodeUrl, InSelection selection)
    : kind(nodeKind), url(nodeUrl), inSelection(selection == InSelection::kYes) {
    std::size_t schemeLength = 0;
    if (StartsWithIgnoreCase(url, u"http://"))
        schemeLength = 7;
    else if (StartsWithIgnoreCase(url, u"https://"))
        schemeLength = 8;
    else
        return;
    std::u16string_view rest = std::u16string_view(url).substr(schemeLength);
    std::size_t slash = rest.find(u'/');
    if (slash == std::u16string_view::npos) {
        host = std::u16string(rest);
        path = std::u16string();
        return;
    }
    host = std::u16string(rest.substr(0, slash));
    std::u16string_view afterHost = rest.substr(slash + 1);
    std::size_t question = afterHost.find(u'?');
    path = std::u16string(afterHost.substr(0, question));
    if (question != std::u16string_view::npos)
        query = std::u16string(afterHost.substr(question + 1));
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

std::unique_ptr<UrlNode> ResolveLinkUrl(std::uint32_t kind,
                                        std::u16string_view base,
                                        std::u16string_view href,
                                        InSelection selection) {
    constexpr std::u16string_view kBlank = u"about:blank";
    constexpr std::u16string_view kAbout = u"about:";
    if (href.starts_with(kBlank))
        href.remove_prefix(kBlank.size());
    if (href.starts_with(kAbout))
        href.remove_prefix(kAbout.size());
    std::u16string combined;
    DWORD capacity = static_cast<DWORD>(href.size() + base.size() + 10);
    if (!InternetCombineUrl(base, href, combined, &capacity, ICU_NO_ENCODE))
        combined = std::u16string(href);
    return std::make_unique<UrlNode>(kind, combined, selection);
}

}  // namespace lumexo
