#include "host/engine/page_actions.h"

#include "host/engine/browser.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/script/page_script.h"

namespace lumexo::host {
namespace {

HtmlElement* FormOf(HtmlElement& element) {
    for (HtmlElement* parent = element.Parent(); parent; parent = parent->Parent()) {
        if (parent->TagName() == u"form")
            return parent;
    }
    return nullptr;
}

// application/x-www-form-urlencoded, over the UTF-8 bytes.
std::u16string FormEncode(std::u16string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    for (unsigned char byte : U8(text)) {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
            byte == '*') {
            out += static_cast<char16_t>(byte);
        } else if (byte == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += static_cast<char16_t>(kHex[byte >> 4]);
            out += static_cast<char16_t>(kHex[byte & 0xF]);
        }
    }
    return out;
}

// Submits `form` by GET to its action (the page itself when it has none), as the submit
// button `submitter` would (an image input sends the point clicked instead of a value).
void SubmitForm(BrowserC& browser, HtmlElement& form, HtmlElement* submitter, ClickPoint at) {
    if (PageScript* script = browser.Script()) {
        if (script->FireEvent(form, u"onsubmit") == ScriptEventResult::kReturnedFalse)
            return;
    }
    std::u16string query;
    auto add = [&](const std::u16string& name, const std::u16string& value) {
        if (name.empty())
            return;
        if (!query.empty())
            query += u'&';
        query += FormEncode(name) + u'=' + FormEncode(value);
    };
    for (HtmlElement* field : form.GetElementsByTagName(u"*").Elements()) {
        const std::u16string name = field->Name();
        switch (field->Kind()) {
            case ElementKind::kInput: {
                const std::u16string type = field->InputType();
                if (type == u"checkbox" || type == u"radio") {
                    if (field->Checked())
                        add(name, field->Value().value_or(u"on"));
                } else if (type == u"image") {
                    if (field == submitter) {
                        const std::u16string prefix = name.empty() ? name : name + u'.';
                        add(prefix + u'x', U16(std::to_string(at.x)));
                        add(prefix + u'y', U16(std::to_string(at.y)));
                    }
                } else if (type == u"submit" || type == u"button") {
                    if (field == submitter)
                        add(name, field->Value().value_or(u""));
                } else if (type != u"reset" && type != u"file") {
                    add(name, field->Value().value_or(u""));
                }
                break;
            }
            case ElementKind::kTextArea:
            case ElementKind::kSelect:
                add(name, field->Value().value_or(u""));
                break;
            default:
                break;
        }
    }
    std::u16string action = form.GetAttribute(u"action").value_or(u"");
    HtmlDocument* document = form.Document();
    std::u16string target =
        action.empty() ? browser.LocationUrl() : (document ? document->ResolveUrl(action) : action);
    target = target.substr(0, target.find(u'?'));
    const std::u16string submitted = target + u'?' + query;
    if (const HRESULT hr = browser.Navigate(submitted); FAILED(hr))
        Trace(u"page: the form's answer %s not sent (0x%08x)", submitted,
              static_cast<unsigned>(hr));
}

PageElement FindIn(BrowserC& browser, std::u16string_view id) {
    if (HtmlDocument* document = browser.GetDocument()) {
        if (HtmlElement* element = document->All().Item(id))
            return {&browser, element};
    }
    for (const auto& frame : browser.Frames()) {
        if (PageElement found = FindIn(*frame.Get(), id))
            return found;
    }
    return {};
}

bool Belongs(BrowserC& browser, HtmlElement& element) {
    return browser.GetDocument() && element.Document() == browser.GetDocument();
}

}  // namespace

PageElement FindPageElement(BrowserC& browser, std::u16string_view id) {
    return FindIn(browser, id);
}

bool ClickElement(BrowserC& browser, HtmlElement& element, ClickPoint at) {
    if (!Belongs(browser, element))
        return false;
    // The element may go with the page its handler replaces; hold it through the click.
    std::shared_ptr<HtmlNode> hold = element.shared_from_this();
    ComPtr<BrowserC> keepAlive(&browser);
    const std::u16string type = element.Kind() == ElementKind::kInput ? element.InputType() : u"";
    const bool wasChecked = element.Checked();
    // Check boxes and radio buttons always take a state, so these setters cannot fail.
    if (type == u"checkbox")
        (void)element.SetChecked(!wasChecked);
    else if (type == u"radio")
        (void)element.SetChecked(true);
    if (PageScript* script = browser.Script()) {
        if (script->FireEvent(element, u"onclick") == ScriptEventResult::kReturnedFalse) {
            if (type == u"checkbox" || type == u"radio")
                (void)element.SetChecked(wasChecked);
            return true;
        }
    }
    if (!Belongs(browser, element))
        return true;  // the handler moved the page on
    switch (element.Kind()) {
        case ElementKind::kAnchor:
        case ElementKind::kArea:
            if (auto href = element.Href(); href && !href->empty()) {
                if (const HRESULT hr = browser.Navigate(*href); FAILED(hr))
                    Trace(u"page: link to %s not followed (0x%08x)", *href,
                          static_cast<unsigned>(hr));
            }
            break;
        case ElementKind::kInput:
            if (type == u"submit" || type == u"image") {
                if (HtmlElement* form = FormOf(element))
                    SubmitForm(browser, *form, &element, at);
            }
            break;
        default:
            if (element.TagName() == u"button" &&
                AsciiLower(element.GetAttribute(u"type").value_or(u"submit")) == u"submit") {
                if (HtmlElement* form = FormOf(element))
                    SubmitForm(browser, *form, &element, {});
            }
            break;
    }
    return true;
}

bool TypeIntoElement(BrowserC& browser, HtmlElement& element, std::u16string_view text) {
    if (!Belongs(browser, element))
        return false;
    std::shared_ptr<HtmlNode> hold = element.shared_from_this();
    element.Focus();
    if (!element.SetValue(text))
        return false;
    if (PageScript* script = browser.Script())
        script->FireEvent(element, u"onchange");
    return true;
}

}  // namespace lumexo::host
