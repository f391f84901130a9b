/*
 * Keeps one page's node tree and answers questions about it from three caches: the element list,
 * the body text with node offsets, and the base URL. Each cache carries the content version it was
 * filled for, and a change moves the version on, so the next read refills it. The version starts
 * at 1 and the caches at 0, which makes the first read fill them. Load swaps in a new tree and
 * tells the observers as it goes. Lookups walk the element list, while ranges and the selection
 * are offsets into the laid-out text.
 */
#include "platform/html/html_document.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/html/element_kind.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"
#include "platform/html/html_tree_builder.h"
#include "platform/html/node_arena.h"
#include "platform/url/url_combine.h"
#include "platform/url/url_crack.h"

namespace lumexo {

namespace {

constexpr std::u16string_view kOffScreenUrl = u"about:blank";

// Whether `link` starts with a scheme of its own ("http:", "mailto:", "javascript:").
bool HasScheme(std::u16string_view link) {
    // Scans up to the first colon and gives up at a character no scheme can hold. "mailto:x"
    // passes at index 6; "a/b:c" stops at the slash, ":x" has nothing before its colon, and "1a:"
    // fails because a scheme starts with a letter.
    for (std::size_t i = 0; i < link.size(); ++i) {
        char16_t c = link[i];
        if (c == u':')
            return i > 0;
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return false;
}

}  // namespace

std::unique_ptr<HtmlDocument> HtmlDocument::CreateOffScreen() {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HtmlDocument>(new HtmlDocument(DocumentMode::kOffScreen, kOffScreenUrl));
}

std::unique_ptr<HtmlDocument> HtmlDocument::CreateLive(std::u16string_view url) {
    return std::unique_ptr<HtmlDocument>(new HtmlDocument(DocumentMode::kLive, url));
}

HtmlDocument::HtmlDocument(DocumentMode mode, std::u16string_view url) : m_mode(mode), m_url(url) {}

HtmlDocument::~HtmlDocument() {
    // Nodes that callers still hold outlive the document: they must not point back at it
    // (the nodes below the root see to theirs as they go).
    if (m_root && m_root.use_count() > 1)
        m_root->SetDocumentOfSubtree(nullptr);
}

bool HtmlDocument::Load(std::u16string_view html) {
    // Observers hear of loading while the previous tree is still in place.
    SetReadyState(ReadyState::kLoading);
    // The previous page goes first (a failed parse leaves an empty document, never the
    // previous page). When no caller keeps one of its nodes, nothing uses its arena any more
    // and the new page's nodes take that memory again.
    if (m_root) {
        if (m_root.use_count() > 1)
            m_root->SetDocumentOfSubtree(nullptr);
        // The tree is let go before the arena's owners are counted below; counting first could
        // take the document's own nodes for ones still in use.
        m_root.reset();
    }
    // A weak pointer keeps its control block alive even after the node is gone, so it too is
    // dropped before the count.
    m_focused.reset();
    if (m_arena && m_arena.use_count() == 1)
        m_arena->Reset();
    else
        m_arena.reset();
    // The parse lists the elements in document order as it makes them: the list is that of
    // the content the change below announces.
    m_root = ParseHtmlDocument(this, html, m_arena, m_allElements);
    // The old offsets refer to the text of the previous page.
    m_selectionStart = m_selectionEnd = 0;
    // Marks the parser's list as current for the version that ContentChanged is about to create.
    // On a first load the version is 1, so this stores 2, the increment makes the version 2, and
    // AllElements answers without a walk. No other version change may come between the two lines.
    m_allVersion = m_version + 1;
    ContentChanged(nullptr);
    // These steps run after a failed parse too; only the return value and the empty tree tell the
    // two cases apart. The loaded state is skipped.
    SetReadyState(ReadyState::kInteractive);
    SetReadyState(ReadyState::kComplete);
    return m_root != nullptr;
}

void HtmlDocument::SetReadyState(ReadyState state) {
    // Stored before the round, so an observer that asks the document for its state gets the new
    // one.
    m_readyState = state;
    // A copy, so that an observer may remove itself (or another) while being told.
    std::vector<ReadyStateObserverI*> observers = m_observers;
    for (ReadyStateObserverI* observer : observers) {
        // The copy keeps the loop valid, and this search in the current list skips an observer
        // removed earlier in the same round, which may no longer exist. One added during the round
        // is first told of the next change.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnReadyStateChanged(*this, state);
    }
}

void HtmlDocument::AddReadyStateObserver(ReadyStateObserverI* observer) {
    // Null and repeated observers are ignored, so one removal is enough to end the calls.
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void HtmlDocument::RemoveReadyStateObserver(ReadyStateObserverI* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

HtmlElement* HtmlDocument::DocumentElement() const {
    return m_root.get();
}

HtmlElement* HtmlDocument::Body() const {
    if (!m_root)
        return nullptr;
    // Looks at the root's direct children alone; the first body or frameset wins, and a frameset
    // nested deeper is not found.
    for (HtmlElement* child : m_root->Children()) {
        if (child->Kind() == ElementKind::kBody || child->Kind() == ElementKind::kFrameSet)
            return child;
    }
    return nullptr;
}

HtmlElementCollection HtmlDocument::All() const {
    return HtmlElementCollection(this, nullptr, u"");
}

HtmlElementCollection HtmlDocument::GetElementsByTagName(std::u16string_view tagName) const {
    return HtmlElementCollection(this, nullptr, tagName);
}

HtmlElement* HtmlDocument::GetElementById(std::u16string_view id) const {
    // With duplicate ids the first in document order wins. The id compares case by case, though
    // the attribute's name does not. Elements not yet attached to the tree are not in this list.
    for (HtmlElement* element : AllElements()) {
        if (auto value = element->GetAttribute(u"id"); value && *value == id)
            return element;
    }
    return nullptr;
}

std::shared_ptr<HtmlElement> HtmlDocument::CreateElement(std::u16string_view tagName) {
    // The caller's pointer is the sole owner until the element is appended somewhere; dropping it
    // destroys the element.
    return std::make_shared<HtmlElement>(this, tagName);
}

std::shared_ptr<HtmlElement> HtmlDocument::CreateOption(std::u16string_view text,
                                                        std::u16string_view value,
                                                        bool selected) {
    auto option = CreateElement(u"option");
    // Set even when empty: Value() then answers the empty string and does not fall back to the
    // option's text.
    option->SetAttribute(u"value", value);
    if (selected)
        option->SetAttribute(u"selected", u"");
    // A new element always takes a new text node: the append cannot fail here.
    if (!text.empty())
        (void)option->AppendChild(
            std::make_shared<HtmlTextNode>(this, HtmlNodeType::kText, std::u16string(text)));
    return option;
}

const std::u16string& HtmlDocument::BaseUrl() const {
    // Callers get a reference to the cached string, which a later refill overwrites.
    if (m_baseUrlVersion == m_version)
        return m_baseUrl;
    // The document's own URL stands when no "base" has an "href" or when combining fails.
    m_baseUrl = m_url;
    for (HtmlElement* element : AllElements()) {
        if (element->Kind() != ElementKind::kBase)
            continue;
        auto href = element->GetAttribute(u"href");
        if (!href)
            continue;
        std::u16string combined;
        // Room for both parts and ten characters more: a URL of 30 and an "href" of 12 give 52.
        DWORD capacity = static_cast<DWORD>(m_url.size() + href->size() + 10);
        if (InternetCombineUrl(m_url, *href, combined, &capacity, ICU_NO_ENCODE))
            m_baseUrl = std::move(combined);
        // The first "base" with an "href" settles the matter, even if it could not be combined;
        // one without an "href" was passed over above.
        break;
    }
    m_baseUrlVersion = m_version;
    return m_baseUrl;
}

std::u16string HtmlDocument::ResolveUrl(std::u16string_view link) const {
    if (HasScheme(link))
        return std::u16string(link);
    if (m_mode == DocumentMode::kOffScreen) {
        // An off-screen document has no address of its own to resolve against: the link is
        // reported after the blank page's URL, as its host browser does.
        std::u16string_view prefix =
            !link.empty() && link.front() == u'/' ? std::u16string_view(u"about:") : kOffScreenUrl;
        // "a.gif" gives "about:blanka.gif", "/a.gif" gives "about:/a.gif", and an empty link gives
        // "about:blank".
        std::u16string reported;
        reported.reserve(prefix.size() + link.size());
        reported.append(prefix).append(link);
        return reported;
    }
    const std::u16string& base = BaseUrl();
    std::u16string combined;
    DWORD capacity = static_cast<DWORD>(base.size() + link.size() + 10);
    if (InternetCombineUrl(base, link, combined, &capacity, ICU_NO_ENCODE))
        return combined;
    // A link that cannot be combined is handed back as written, so callers get no error.
    return std::u16string(link);
}

HtmlElement* HtmlDocument::FocusedElement() const {
    // The document holds the focus weakly, so a destroyed element reads as no focus. So does one
    // that a caller keeps alive after it has stopped belonging to this document.
    auto node = m_focused.lock();
    if (!node || node->Document() != this)
        return nullptr;
    return node->AsElement();
}

void HtmlDocument::SetFocusedElement(HtmlElement* element) {
    // The element must not be null and must be owned by a shared pointer, otherwise the weak
    // pointer stays empty. The version does not move, so the change listener is not told.
    m_focused = element->weak_from_this();
}

const std::vector<HtmlElement*>& HtmlDocument::AllElements() const {
    // The result is a reference to the cache: a caller must not change the content and read the
    // list again while looping over it.
    if (m_allVersion == m_version)
        return m_allElements;
    m_allElements.clear();
    // A stack of its own in place of recursion, so deep nesting does not use up the call stack.
    std::vector<HtmlElement*> pending;
    if (m_root)
        pending.push_back(m_root.get());
    while (!pending.empty()) {
        HtmlElement* element = pending.back();
        pending.pop_back();
        m_allElements.push_back(element);
        const auto& children = element->ChildNodes();
        // Pushed last to first, so that the first child is popped first. For "html" holding "head"
        // and "body", "head" and its descendants are listed before "body".
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (HtmlElement* child = (*it)->AsElement())
                pending.push_back(child);
        }
    }
    m_allVersion = m_version;
    return m_allElements;
}

const std::u16string& HtmlDocument::Text() const {
    LayOutText();
    return m_text;
}

void HtmlDocument::LayOutText() const {
    if (m_textVersion == m_version)
        return;
    m_text.clear();
    // Every node outside the body lies at offset 0 with no text.
    for (HtmlElement* element : AllElements())
        element->m_textStart = element->m_textEnd = 0;
    if (HtmlElement* body = Body()) {
        // An element is met twice: on entry its start is noted, on leaving its end, once its
        // descendants have added their text.
        struct Step {
            HtmlNode* node;
            bool leaving;
        };
        std::vector<Step> pending{{body, false}};
        while (!pending.empty()) {
            Step step = pending.back();
            pending.pop_back();
            HtmlNode* node = step.node;
            if (step.leaving) {
                node->m_textEnd = m_text.size();
                continue;
            }
            node->m_textStart = m_text.size();
            if (node->Type() == HtmlNodeType::kText) {
                m_text += static_cast<HtmlTextNode*>(node)->Data();
                node->m_textEnd = m_text.size();
                continue;
            }
            if (node->Type() == HtmlNodeType::kComment) {
                node->m_textEnd = node->m_textStart;
                continue;
            }
            const HtmlElement* element = node->AsElement();
            // Pushed before the children and so popped after them. For a body with "ab" and a "b"
            // element holding "c", the body spans 0 to 3, the first text 0 to 2 and the "b"
            // element 2 to 3.
            pending.push_back({node, true});
            // The leaving step is already waiting, so the element gets an empty span at the place
            // where it stands.
            if (element->Kind() == ElementKind::kScript || element->Kind() == ElementKind::kStyle)
                continue;
            const auto& children = node->ChildNodes();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back({it->get(), false});
        }
    }
    m_textVersion = m_version;
}

HtmlTextRange HtmlDocument::SelectionRange() const {
    return HtmlTextRange(this, m_selectionStart, m_selectionEnd);
}

void HtmlDocument::SetSelection(const HtmlTextRange& range) {
    // Offsets of another document's range mean nothing in this text, so such a range leaves the
    // selection as it was.
    if (range.Document() != this)
        return;
    m_selectionStart = range.Start();
    m_selectionEnd = range.End();
}

void HtmlDocument::ClearSelection() {
    m_selectionStart = m_selectionEnd = 0;
}

void HtmlDocument::AddFrameHost(DocumentHostI* host) {
    // A host is listed once, so a single removal leaves no pointer to it behind.
    if (host && std::find(m_frameHosts.begin(), m_frameHosts.end(), host) == m_frameHosts.end())
        m_frameHosts.push_back(host);
}

void HtmlDocument::RemoveFrameHost(DocumentHostI* host) {
    m_frameHosts.erase(std::remove(m_frameHosts.begin(), m_frameHosts.end(), host),
                       m_frameHosts.end());
}

}  // namespace lumexo
