/*
 * Finds and fills elements of the page a browser shows, navigates to pages, and compares
 * navigation URLs with page addresses. The comparison works by spelling: both sides are built by
 * MakeResUrl or MakeFileUrl, so plain string comparison is enough. MakeComparable does this for
 * the incoming URL and picks its kind, and PageRelativeUrl then builds the page side in the same
 * kind. CrackEventUrl keeps the split result for repeated checks, while UrlMatches and
 * UrlStartsWith crack their URL on each call.
 */
#include "options/page_helpers.h"

#include <chrono>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/browser/web_browser.h"
#include "platform/com/variant.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/message_loop.h"
#include "platform/url/url_crack.h"

namespace lumexo {
namespace {

constexpr DWORD kUrlPartChars = 260;
// With 10 ms a pass the wait in NavigateToPage comes to about 640 ms at most, plus the time taken
// by handlers that run inside it.
constexpr int kWaitPasses = 64;
constexpr std::chrono::milliseconds kWaitPassLength{10};

// Accepts null, so the finders can pass on a failed lookup unchecked. The comparison is exact,
// letter case included.
bool IsTag(const HtmlElement* element, std::u16string_view tag) {
    return element && element->TagName() == tag;
}

// The file path of a file URL as a page base would spell it. A drive path comes as
// "/C:/dir/..." and loses its leading "/"; a POSIX path keeps it.
std::u16string_view FilePathOfUrlPath(std::u16string_view path) {
    if (path.size() >= 3 && path[0] == u'/' && path[2] == u':')
        path.remove_prefix(1);
    return path;
}

// The expected and actual URLs of a comparison; nothing when the URL cannot take part.
struct ComparedUrls {
    std::u16string expected;
    std::u16string actual;
};

// The comparable form of `url` and its kind; nothing when the URL cannot take part.
struct ComparableUrl {
    EventUrl::Kind kind;
    std::u16string url;
};

std::optional<ComparableUrl> MakeComparable(std::u16string_view url) {
    URL_COMPONENTS parts;
    parts.dwHostNameLength = kUrlPartChars;
    parts.dwUrlPathLength = kUrlPartChars;
    if (!InternetCrackUrl(url, ICU_DECODE, parts))
        return std::nullopt;
    switch (parts.nScheme) {
        case INTERNET_SCHEME_RES: {
            std::u16string_view path = parts.urlPath;
            // MakeResUrl adds its own "/" after the module path; with this one kept the URL would
            // hold "//" there and differ from the page side.
            if (!path.empty() && path.front() == u'/')
                path.remove_prefix(1);
            return ComparableUrl{EventUrl::Kind::kRes, MakeResUrl(parts.hostName, path)};
        }
        case INTERNET_SCHEME_FILE:
            // The cracked path is already whole, so no relative part is given and no "/" is added
            // at the end.
            return ComparableUrl{EventUrl::Kind::kFile,
                                 MakeFileUrl(FilePathOfUrlPath(parts.urlPath), std::nullopt)};
        case INTERNET_SCHEME_UNKNOWN:
            return ComparableUrl{EventUrl::Kind::kFile, MakeFileUrl(url, std::nullopt)};
        default:
            // Other schemes, http among them, have no comparable form, so they match no page.
            return std::nullopt;
    }
}

std::optional<ComparedUrls> BuildComparison(std::u16string_view pageBase,
                                            std::u16string_view relativePath,
                                            std::u16string_view url) {
    // Made first because its kind decides whether the page side is spelled as a res or a file URL.
    std::optional<ComparableUrl> actual = MakeComparable(url);
    if (!actual)
        return std::nullopt;
    return ComparedUrls{PageRelativeUrl(actual->kind, pageBase, relativePath),
                        std::move(actual->url)};
}

}  // namespace

HtmlDocument* PageDocument(IWebBrowser2* browser) {
    HtmlDocument* document = nullptr;
    if (!browser || FAILED(browser->get_Document(&document)))
        return nullptr;
    return document;
}

HtmlElement* FindElement(IWebBrowser2* browser, std::u16string_view id, std::size_t index) {
    HtmlDocument* document = PageDocument(browser);
    if (!document)
        return nullptr;
    return document->All().Item(id, index);
}

HtmlElement* FindTextInput(IWebBrowser2* browser, std::u16string_view id) {
    HtmlElement* element = FindElement(browser, id, 0);
    if (!IsTag(element, u"input"))
        return nullptr;
    // Hidden inputs are let through by their type, so a value the page keeps out of sight is found
    // like a typed one.
    return element->IsTextInput() || element->InputType() == u"hidden" ? element : nullptr;
}

HtmlElement* FindInput(IWebBrowser2* browser, std::u16string_view id, std::size_t index) {
    HtmlElement* element = FindElement(browser, id, index);
    return IsTag(element, u"input") ? element : nullptr;
}

HtmlElement* FindSelect(IWebBrowser2* browser, std::u16string_view id) {
    HtmlElement* element = FindElement(browser, id, 0);
    return IsTag(element, u"select") ? element : nullptr;
}

HtmlElement* FindDiv(IWebBrowser2* browser, std::u16string_view id) {
    HtmlDocument* document = PageDocument(browser);
    HtmlElement* body = document ? document->Body() : nullptr;
    if (!body)
        return nullptr;
    // Searches among the DIVs only, so an earlier element of another tag with the same id does not
    // hide the DIV. FindSelect differs: it takes the first element with the id and fails when that
    // is no select.
    return body->GetElementsByTagName(u"DIV").Item(id, 0);
}

void FillSelect(HtmlDocument& document,
                HtmlElement& select,
                const StringList& items,
                const StringList* excluded) {
    while (!select.Options().empty()) {
        // Removing index 0 moves the rest up until the list is empty. A refused removal has to end
        // the function, as the loop would otherwise never finish; nothing is added then.
        if (!select.RemoveOption(0))
            return;
    }
    for (const auto& item : items) {
        // An empty item ends the list, as it does in ReadSelect: "a", "", "b" adds only "a".
        if (item.empty())
            break;
        if (excluded && ListContains(*excluded, item))
            continue;
        if (!select.AddOption(document.CreateOption(item, item, false))) {
            Trace(u"options: the list does not take the item %s", item);
            // The options added so far stay in the select.
            return;
        }
    }
}

StringList ReadSelect(const HtmlElement& select) {
    StringList items;
    for (const HtmlElement* option : select.Options())
        items.push_back(option->Text());
    return TruncateAtEmpty(std::move(items));
}

std::u16string MakeResUrl(std::u16string_view modulePath, std::u16string_view relativePath) {
    return AsciiLower(u"res://" + std::u16string(modulePath) + u"/" + std::u16string(relativePath));
}

std::u16string MakeFileUrl(std::u16string_view folderPath,
                           std::optional<std::u16string_view> relativePath) {
    if (folderPath.starts_with(u"file:///"))
        folderPath.remove_prefix(8);
    else if (folderPath.starts_with(u"file://"))
        folderPath.remove_prefix(7);
    std::u16string url = u"file://" + std::u16string(folderPath);
    // A relative path that is given but empty still adds the "/"; only nullopt leaves it out.
    if (relativePath) {
        url += u'/';
        url += *relativePath;
    }
    for (char16_t& c : url) {
        if (c == u'\\')
            c = u'/';
    }
    return AsciiLower(url);
}

bool NavigateToPage(IWebBrowser2* browser,
                    std::u16string_view pageBase,
                    std::u16string_view pageName) {
    if (!browser)
        return false;
    const std::u16string url = pageBase.ends_with(u".dll") ? MakeResUrl(pageBase, pageName)
                                                           : MakeFileUrl(pageBase, pageName);
    const VARIANT target = VARIANT::String(url);
    if (FAILED(browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr)))
        return false;
    // The browser may be released by a handler running inside the wait; keep it alive.
    browser->AddRef();
    const auto isComplete = [browser] {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        // A failing call counts as complete; otherwise a browser that can no longer answer would
        // use up all the passes.
        return FAILED(browser->get_ReadyState(&state)) || state == READYSTATE_COMPLETE;
    };
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        if (isComplete() || PumpMessagesUntil(isComplete, kWaitPassLength))
            break;
    }
    // This may drop the last reference, so the browser must not be used after it. Running out of
    // passes still returns true.
    browser->Release();
    return true;
}

bool EventUrl::StartsWith(std::u16string_view url) const {
    // `url` must already be in comparable, lower-case form. Without the kind test an uncracked URL
    // would read as "/" and begin with an empty `url`.
    return kind != Kind::kNone && (pageUrl + u"/" + event).starts_with(url);
}

EventUrl CrackEventUrl(std::u16string_view url) {
    EventUrl cracked;
    // Set before cracking, so the navigated text is kept even when the kind stays kNone.
    cracked.raw = url;
    std::optional<ComparableUrl> comparable = MakeComparable(url);
    if (!comparable)
        return cracked;
    const size_t slash = comparable->url.rfind(u'/');
    if (slash == std::u16string::npos)
        return cracked;  // every comparable form holds "//"; kept for safety
    cracked.kind = comparable->kind;
    cracked.pageUrl = comparable->url.substr(0, slash);
    cracked.event = comparable->url.substr(slash + 1);
    return cracked;
}

std::u16string PageRelativeUrl(EventUrl::Kind kind,
                               std::u16string_view pageBase,
                               std::u16string_view relativePath) {
    switch (kind) {
        case EventUrl::Kind::kRes:
            return MakeResUrl(pageBase, relativePath);
        case EventUrl::Kind::kFile:
            return MakeFileUrl(pageBase, relativePath);
        case EventUrl::Kind::kNone:
            break;
    }
    return std::u16string();
}

bool IsEvent(std::u16string_view eventName, std::u16string_view event, std::u16string_view suffix) {
    // Lower-casing ASCII keeps the length, so unequal lengths settle the answer before any string
    // is built. "addok" matches "Add" with the suffix "OK": 5 = 3 + 2, and the joined text
    // lower-cases to "addok".
    return eventName.size() == event.size() + suffix.size() &&
           eventName == AsciiLower(std::u16string(event) + std::u16string(suffix));
}

bool UrlMatches(std::u16string_view pageBase,
                std::u16string_view relativePath,
                std::u16string_view url) {
    const auto urls = BuildComparison(pageBase, relativePath, url);
    return urls && urls->expected == urls->actual;
}

bool UrlStartsWith(std::u16string_view pageBase,
                   std::u16string_view relativePath,
                   std::u16string_view url,
                   std::u16string* remainder,
                   std::size_t capacity) {
    // Cleared first, so a failure or an exact match leaves it empty.
    if (remainder)
        remainder->clear();
    const auto urls = BuildComparison(pageBase, relativePath, url);
    if (!urls)
        return false;
    if (urls->expected == urls->actual)
        return true;
    if (!urls->actual.starts_with(urls->expected))
        return false;
    if (remainder) {
        const std::u16string_view rest =
            std::u16string_view(urls->actual).substr(urls->expected.size());
        // One character of the capacity is held back, so 10 admits a rest of 9. Zero is tested
        // first because capacity - 1 would wrap to the largest size_t and admit any rest.
        if (capacity == 0 || rest.size() > capacity - 1)
            return false;
        *remainder = rest;
    }
    return true;
}

}  // namespace lumexo
