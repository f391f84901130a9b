#pragma once
// Runs the scripts of a live page on Duktape, bound to the page's document model.
//
// The binding is what the toolbar's own pages and ordinary simple pages use:
//   window.navigate(url), window.location (read, assign, .href), window.close(),
//   window.status, alert(text), document.getElementById(id), document.all (index, name,
//   all(name, index), length), and on elements value, checked, selectedIndex, innerHTML,
//   innerText, id, name, tagName and focus().
// Handler attributes ("onclick", "onmouseover") run with the element as "this" and its
// properties in scope (so "OnEnable(id)" passes the element's id), and may return a value.
//
// A failing script is reported to the page's owner and stops only itself. Every run is bounded
// in time (kDefaultTimeLimitMs unless set): a script still running at its deadline is stopped
// and reported. Called on the page's thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/ticks.h"

namespace lumexo {

class HtmlDocument;
class HtmlElement;

// The browser window that shows the page: receives what scripts ask of the window.
class PageScriptOwnerI {
  public:
    virtual ~PageScriptOwnerI() = default;
    // window.navigate(url), an assignment to window.location or location.href: the URL as the
    // script wrote it (the browser resolves it against the page).
    virtual void Navigate(std::u16string_view url) = 0;
    virtual void Close() = 0;
    virtual void SetStatus(std::u16string_view text) = 0;
    virtual void Alert(std::u16string_view text) = 0;
    // A script failed (a syntax or run-time error, or its time ran out).
    virtual void OnScriptError(std::u16string_view message) = 0;
};

enum class ScriptEventResult {
    kNoHandler,        // the element has no such attribute
    kReturnedNothing,  // the handler ran and returned no boolean
    kReturnedTrue,
    kReturnedFalse,  // the default action (following a link) is cancelled
    kFailed,         // the handler failed; the owner was told
};

class PageScript {
  public:
    static constexpr std::uint64_t kDefaultTimeLimitMs = 5000;

    // Null when the engine cannot start. Both the document and the owner must outlive the
    // returned object.
    static std::unique_ptr<PageScript> Create(HtmlDocument& document,
                                              PageScriptOwnerI& owner,
                                              const TickClock& clock = SystemTickClock());
    ~PageScript();
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;

    void SetTimeLimitMs(std::uint64_t limitMs);

    // Runs the text of every "script" element of the document in document order. False when
    // any of them failed (each failure was reported; the others still ran).
    bool RunPageScripts();
    // Runs one piece of script text. False when it failed (and was reported).
    bool Run(std::u16string_view code);
    // Runs the element's handler attribute, e.g. "onclick".
    ScriptEventResult FireEvent(HtmlElement& element, std::u16string_view handlerAttribute);

  private:
    struct Engine;
    explicit PageScript(std::unique_ptr<Engine> engine);

    std::unique_ptr<Engine> m_engine;
};

}  // namespace lumexo
