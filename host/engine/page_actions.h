#pragma once
// What a person does on a page, for the page view and for scripts that drive the browser:
// clicking an element (its onclick handler runs first and may cancel the default action:
// following a link, toggling a check box, choosing a radio button, submitting a form) and
// typing into a field (the field takes the focus and the text becomes its value; its onchange
// handler runs).

#include <string_view>

namespace lumexo {
class HtmlElement;
}

namespace lumexo::host {

class BrowserC;

struct PageElement {
    BrowserC* browser = nullptr;  // the browser whose page holds the element
    HtmlElement* element = nullptr;
    explicit operator bool() const { return element != nullptr; }
};

// The first element with that id (or name) in the page of `browser`, then in its frames,
// depth first.
PageElement FindPageElement(BrowserC& browser, std::u16string_view id);

// Where a click hit the picture of an image input, in its pixels from the top left: the form
// sends it as "name.x" and "name.y".
struct ClickPoint {
    int x = 0;
    int y = 0;
};

// False when the element is not in a page of that browser any more.
[[nodiscard]] bool ClickElement(BrowserC& browser, HtmlElement& element, ClickPoint at = {});
[[nodiscard]] bool TypeIntoElement(BrowserC& browser,
                                   HtmlElement& element,
                                   std::u16string_view text);

}  // namespace lumexo::host
