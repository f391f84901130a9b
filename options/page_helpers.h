#pragma once
// The page helpers: how page-based features find and fill elements of the live page by id,
// build the URLs of pages (resources of the module or loose files), show a page, and tell
// whether a navigation URL is a given page-relative URL or lies below it.
//
// Elements handed out are borrowed from the browser's current document: valid until the
// browser shows another page. User-interface thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "options/string_list.h"

namespace lumexo {

class HtmlDocument;
class HtmlElement;
struct IWebBrowser2;

// The browser's current document, or null.
HtmlDocument* PageDocument(IWebBrowser2* browser);

// The index-th element of the browser's document whose id or name equals `id`; null when the
// browser has no document or there is no such element.
HtmlElement* FindElement(IWebBrowser2* browser, std::u16string_view id, std::size_t index);
// FindElement(browser, id, 0) when it is an input that takes text (hidden inputs included).
HtmlElement* FindTextInput(IWebBrowser2* browser, std::u16string_view id);
// FindElement(browser, id, index) when it is an input of any type (check boxes, radio buttons
// of one group share a name and are told apart by index).
HtmlElement* FindInput(IWebBrowser2* browser, std::u16string_view id, std::size_t index);
// FindElement(browser, id, 0) when it is a select.
HtmlElement* FindSelect(IWebBrowser2* browser, std::u16string_view id);
// The first DIV of the body whose id or name is `id`.
HtmlElement* FindDiv(IWebBrowser2* browser, std::u16string_view id);

// Empties the select, then adds an option (text = value = item, not selected) for every item
// that is not in `excluded` (exact comparison).
void FillSelect(HtmlDocument& document,
                HtmlElement& select,
                const StringList& items,
                const StringList* excluded);
// The texts of the select's options, in order, up to the first empty one.
StringList ReadSelect(const HtmlElement& select);

// "res://" + module path + "/" + relative path, lower-cased.
std::u16string MakeResUrl(std::u16string_view modulePath, std::u16string_view relativePath);
// "file://" + folder (without a leading "file:///" or "file://") + "/" + relative path when
// one is given; "\" becomes "/"; lower-cased.
std::u16string MakeFileUrl(std::u16string_view folderPath,
                           std::optional<std::u16string_view> relativePath);

// Navigates to the page (a resource when the page base ends in ".dll", else a file of the
// folder) and waits for it: at most 64 passes of reading the ready state and dispatching this
// thread's messages for up to 10 ms. Navigation events, event URLs among them, may arrive
// during the wait. False only when the navigation could not be started.
bool NavigateToPage(IWebBrowser2* browser,
                    std::u16string_view pageBase,
                    std::u16string_view pageName);

// A navigation URL cracked once for the dispatch of page events: its comparable form (percent
// escapes decoded, lower-cased, spelled as MakeResUrl or MakeFileUrl spell it) split at the
// last "/" into the page URL and the event name. Only res, file and scheme-less URLs crack;
// any other URL has kind kNone and is on no page.
struct EventUrl {
    enum class Kind { kNone, kRes, kFile };
    Kind kind = Kind::kNone;
    std::u16string raw;      // as navigated
    std::u16string pageUrl;  // comparable, without the last "/"
    std::u16string event;    // comparable (lower-case), what follows the last "/"

    // Whether the comparable URL is `url` or begins with it.
    bool StartsWith(std::u16string_view url) const;
};
EventUrl CrackEventUrl(std::u16string_view url);
// The comparable URL of `relativePath` below `pageBase` in the form of an event URL's kind
// (res or file); empty for kNone.
std::u16string PageRelativeUrl(EventUrl::Kind kind,
                               std::u16string_view pageBase,
                               std::u16string_view relativePath);
// Whether a cracked event name is `event` followed by `suffix` (case ignored, as the cracked
// form ignores it).
bool IsEvent(std::u16string_view eventName,
             std::u16string_view event,
             std::u16string_view suffix = {});

// Whether `url` (percent escapes decoded, case ignored through lower-casing) is exactly the
// page-relative URL. Only res, file and scheme-less URLs can match.
bool UrlMatches(std::u16string_view pageBase,
                std::u16string_view relativePath,
                std::u16string_view url);
// Whether `url` is the page-relative URL or begins with it. `remainder`, when given, receives
// the (lower-case) rest behind the prefix; a rest of `capacity` characters or more fails.
bool UrlStartsWith(std::u16string_view pageBase,
                   std::u16string_view relativePath,
                   std::u16string_view url,
                   std::u16string* remainder = nullptr,
                   std::size_t capacity = 0);

}  // namespace lumexo
