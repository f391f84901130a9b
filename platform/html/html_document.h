#pragma once
// An HTML document of the document model, parsed from text.
//
// Two modes. An off-screen document loads an HTML string, runs no script and fetches nothing;
// its URL is "about:blank", so a relative link reads "about:blank" followed by the link, or
// "about:" followed by it for a link that starts with "/" (the page reader undoes this). A live
// document belongs to a browser window: its URL is the page's, links read absolute, its
// scripts are run by the page script engine, and the browsers of its frames are attached as
// frame hosts.
//
// Called on one thread, the one that created it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/html_collection.h"
#include "platform/html/html_text_range.h"

namespace lumexo {

class DocumentHostI;
class HtmlElement;
class HtmlNode;
class NodeArena;

enum class DocumentMode { kOffScreen, kLive };

// The document's loading state; the values are the ones scripts and the page reader see.
enum class ReadyState : int {
    kUninitialized = 0,
    kLoading = 1,
    kLoaded = 2,
    kInteractive = 3,
    kComplete = 4,
};

class ReadyStateObserverI {
  public:
    virtual ~ReadyStateObserverI() = default;
    // Called after each change of the ready state. An observer may remove itself.
    virtual void OnReadyStateChanged(HtmlDocument& document, ReadyState state) = 0;
};

class HtmlDocument {
  public:
    static std::unique_ptr<HtmlDocument> CreateOffScreen();
    static std::unique_ptr<HtmlDocument> CreateLive(std::u16string_view url);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    DocumentMode Mode() const { return m_mode; }
    const std::u16string& Url() const { return m_url; }

    // Replaces the content by the parsed `html`; the ready state goes through loading and
    // interactive to complete, telling the observers each time. Any text parses (the parser
    // repairs what it must); false only when the parser fails outright, which leaves the
    // document empty.
    [[nodiscard]] bool Load(std::u16string_view html);
    ReadyState GetReadyState() const { return m_readyState; }
    void AddReadyStateObserver(ReadyStateObserverI* observer);
    void RemoveReadyStateObserver(ReadyStateObserverI* observer);

    // The "html" element; null before the first load.
    HtmlElement* DocumentElement() const;
    // The "body" element, or the "frameset" of a frame page; null when there is neither.
    HtmlElement* Body() const;
    // Every element in document order.
    HtmlElementCollection All() const;
    HtmlElementCollection GetElementsByTagName(std::u16string_view tagName) const;
    // The first element with that id, or null.
    HtmlElement* GetElementById(std::u16string_view id) const;

    // A new element that belongs to no parent yet.
    std::shared_ptr<HtmlElement> CreateElement(std::u16string_view tagName);
    // An "option" as the window's option factory makes it.
    std::shared_ptr<HtmlElement> CreateOption(std::u16string_view text,
                                              std::u16string_view value,
                                              bool selected);

    // A link as the page reports it: a URL with a scheme of its own unchanged; otherwise, in
    // a live document, combined with the base URL (the "base" element's, else the document's);
    // in an off-screen document, "about:" + link for a link starting with "/", else
    // "about:blank" + link.
    std::u16string ResolveUrl(std::u16string_view link) const;

    // The focused element, or null.
    HtmlElement* FocusedElement() const;

    // The document's text, over which text ranges run: the text of the body in document
    // order, script and style content left out.
    const std::u16string& Text() const;
    // The user's selection as a range; an empty range at the start when nothing is selected.
    HtmlTextRange SelectionRange() const;
    void SetSelection(const HtmlTextRange& range);
    void ClearSelection();

    // The browsers of the page's frames, in the order they were attached. Not owned: a host
    // removes itself before it goes away.
    void AddFrameHost(DocumentHostI* host);
    void RemoveFrameHost(DocumentHostI* host);
    const std::vector<DocumentHostI*>& FrameHosts() const { return m_frameHosts; }

    // Grows with every change of the content; collections and ranges use it to follow.
    std::uint64_t Version() const { return m_version; }

    // Told after each change of the content: the node whose attributes, text or children
    // changed, or null when the whole content was replaced. One listener (the view showing
    // the document); an empty function removes it.
    using ChangeListener = std::function<void(const HtmlNode* changed)>;
    void SetChangeListener(ChangeListener listener) { m_changeListener = std::move(listener); }

    // Events raised on an element from outside the page (the element's FireEvent) go to the
    // handler that a live document's script engine installs; without one they do nothing.
    // The handler answers whether the element had a handler for the event that ran.
    using ElementEventHandler =
        std::function<bool(HtmlElement& element, std::u16string_view eventAttribute)>;
    void SetElementEventHandler(ElementEventHandler handler) {
        m_eventHandler = std::move(handler);
    }

  private:
    friend class HtmlNode;
    friend class HtmlElement;
    friend class HtmlElementCollection;
    friend class HtmlTextRange;

    HtmlDocument(DocumentMode mode, std::u16string_view url);
    void SetReadyState(ReadyState state);
    void ContentChanged(const HtmlNode* changed) {
        ++m_version;
        if (m_changeListener)
            m_changeListener(changed);
    }
    void SetFocusedElement(HtmlElement* element);
    const std::vector<HtmlElement*>& AllElements() const;
    // Fills the text and every node's place in it, once per version.
    void LayOutText() const;
    // The base URL links resolve against, found once per version of the content.
    const std::u16string& BaseUrl() const;

    DocumentMode m_mode;
    std::u16string m_url;
    ReadyState m_readyState = ReadyState::kUninitialized;
    std::vector<ReadyStateObserverI*> m_observers;
    ElementEventHandler m_eventHandler;
    ChangeListener m_changeListener;
    std::shared_ptr<HtmlElement> m_root;
    // The memory of the nodes of the last parse; see node_arena.h.
    std::shared_ptr<NodeArena> m_arena;
    std::weak_ptr<HtmlNode> m_focused;
    std::vector<DocumentHostI*> m_frameHosts;
    std::uint64_t m_version = 1;
    std::size_t m_selectionStart = 0;
    std::size_t m_selectionEnd = 0;

    mutable std::vector<HtmlElement*> m_allElements;
    mutable std::uint64_t m_allVersion = 0;
    mutable std::u16string m_text;
    mutable std::uint64_t m_textVersion = 0;
    mutable std::u16string m_baseUrl;
    mutable std::uint64_t m_baseUrlVersion = 0;
};

}  // namespace lumexo
