// The form-control properties of HtmlElement: values, check states and select options.

#include <functional>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {

namespace {

// Descendant elements in document order, `visit` returning false to stop.
void ForEachDescendant(const HtmlElement& root, const std::function<bool(HtmlElement&)>& visit) {
    // Visits elements in document order without recursion and leaves out the root itself. A node's
    // children are put on the stack before the node is visited, so `visit` must not remove
    // elements: the stack holds plain pointers.
    std::vector<const HtmlNode*> pending{&root};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        const auto& children = node->ChildNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (HtmlElement* element = (*it)->AsElement()) {
                if (element != &root)
                    pending.push_back(element);
            }
        }
        // Only elements are pushed, so AsElement is not null here.
        if (node != &root && !visit(*const_cast<HtmlElement*>(node->AsElement())))
            return;
    }
}

std::u16string CollapsedText(const HtmlElement& element) {
    // The text of the whole subtree is joined first, so white space that runs across two text
    // nodes collapses as one: "a " followed by " b" gives "a b".
    std::u16string raw;
    std::vector<const HtmlNode*> pending{&element};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        if (node->Type() == HtmlNodeType::kText) {
            raw += static_cast<const HtmlTextNode*>(node)->Data();
            continue;
        }
        const auto& children = node->ChildNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(it->get());
    }
    std::u16string out;
    bool space = false;
    for (char16_t c : raw) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            // A space is only remembered, and only once something has been written; it is put out
            // before the next visible character. That drops white space at both ends: "  a \n b "
            // becomes "a b".
            space = !out.empty();
        } else {
            if (space)
                out += u' ';
            space = false;
            out += c;
        }
    }
    return out;
}

std::u16string RawText(const HtmlElement& element) {
    std::u16string text;
    // Takes direct text children only and keeps their white space and line breaks, which matter in
    // a text area.
    for (const auto& child : element.ChildNodes()) {
        if (child->Type() == HtmlNodeType::kText)
            text += static_cast<const HtmlTextNode&>(*child).Data();
    }
    return text;
}

}  // namespace

std::u16string HtmlElement::InputType() const {
    // The empty answer matches no type name, so Checked and SetChecked turn away other elements
    // without testing the kind themselves.
    if (Kind() != ElementKind::kInput)
        return u"";
    std::u16string type = AsciiLower(GetAttribute(u"type").value_or(u"text"));
    // An attribute that is present but empty counts as "text", the same as an absent one.
    return type.empty() ? u"text" : type;
}

bool HtmlElement::IsTextInput() const {
    if (Kind() != ElementKind::kInput)
        return false;
    // Lists the types that are not typed text, so an unknown type such as "foo" counts as a text
    // input. The names must be lower case, as InputType returns them.
    static constexpr std::u16string_view kNotText[] = {
        u"checkbox", u"radio", u"submit", u"reset", u"button",         u"image", u"file", u"hidden",
        u"color",    u"range", u"date",   u"time",  u"datetime-local", u"month", u"week"};
    std::u16string type = InputType();
    for (auto other : kNotText) {
        if (type == other)
            return false;
    }
    return true;
}

std::optional<std::u16string> HtmlElement::Value() const {
    switch (Kind()) {
        case ElementKind::kInput: {
            auto value = GetAttribute(u"value");
            // Only a missing attribute leads to the defaults; a check box with an empty "value"
            // answers the empty string, not "on".
            if (!value) {
                std::u16string type = InputType();
                if (type == u"checkbox" || type == u"radio")
                    return u"on";
                return u"";
            }
            return value;
        }
        case ElementKind::kTextArea:
            return RawText(*this);
        case ElementKind::kSelect: {
            int index = SelectedIndex();
            // Happens for a select without options, or a multiple select with none marked.
            if (index < 0)
                return u"";
            // Options() is walked again, but nothing has changed since SelectedIndex, so the index
            // still fits. The call ends in the option case below.
            return Options()[static_cast<std::size_t>(index)]->Value();
        }
        case ElementKind::kOption: {
            auto value = GetAttribute(u"value");
            // An empty "value" attribute still wins over the text.
            return value ? *value : Text();
        }
        default:
            return std::nullopt;
    }
}

bool HtmlElement::SetValue(std::u16string_view value) {
    switch (Kind()) {
        case ElementKind::kInput:
        case ElementKind::kOption:
            SetAttribute(u"value", value);
            return true;
        case ElementKind::kTextArea:
            // The old text goes first; for an empty value the area is left without a text node.
            RemoveAllChildren();
            if (value.empty())
                return true;
            return AppendChild(std::make_shared<HtmlTextNode>(Document(), HtmlNodeType::kText,
                                                              std::u16string(value)));
        case ElementKind::kSelect: {
            auto options = Options();
            for (std::size_t i = 0; i < options.size(); ++i) {
                // Compares with what each option would answer, so an option without a "value" is
                // found by its text. With equal values the first one is chosen.
                if (options[i]->Value() == value)
                    return SetSelectedIndex(static_cast<int>(i));
            }
            // No match clears the marks and still reports success. In a single select with options
            // "a" and "b", setting "z" makes Value() answer "a", because SelectedIndex falls back
            // to the first option.
            return SetSelectedIndex(-1);
        }
        default:
            return false;
    }
}

bool HtmlElement::Checked() const {
    std::u16string type = InputType();
    return (type == u"checkbox" || type == u"radio") && HasAttribute(u"checked");
}

HtmlElement* HtmlElement::Form() const {
    // The nearest enclosing form wins; null stands for "outside any form" and is compared as such
    // in SetChecked.
    for (HtmlElement* node = Parent(); node; node = node->Parent()) {
        if (node->TagName() == u"form")
            return node;
    }
    return nullptr;
}

bool HtmlElement::SetChecked(bool checked) {
    std::u16string type = InputType();
    if (type != u"checkbox" && type != u"radio")
        return false;
    // Clearing a button leaves the rest of its group alone, so a group may end up with none
    // checked.
    if (!checked) {
        RemoveAttribute(u"checked");
        return true;
    }
    SetAttribute(u"checked", u"");
    std::u16string name = Name();
    // A radio button without a name, or outside a document, forms no group and has no others to
    // clear.
    if (type != u"radio" || name.empty() || !Document())
        return true;
    // One radio button of a group is checked at a time: the group is the buttons of the
    // same name in the same form (or outside any form).
    HtmlElement* form = Form();
    for (HtmlElement* other : Document()->All().Elements()) {
        // With buttons A and B named "c" in one form and C named "c" in another, checking B clears
        // A and leaves C. Names compare with regard to case.
        if (other != this && other->InputType() == u"radio" && other->Name() == name &&
            other->Form() == form && other->HasAttribute(u"checked"))
            other->RemoveAttribute(u"checked");
    }
    return true;
}

std::vector<HtmlElement*> HtmlElement::Options() const {
    std::vector<HtmlElement*> options;
    if (Kind() != ElementKind::kSelect)
        return options;
    ForEachDescendant(*this, [&](HtmlElement& element) {
        if (element.Kind() == ElementKind::kOption)
            options.push_back(&element);
        // Goes on to the end so that options inside groups are collected too.
        return true;
    });
    return options;
}

bool HtmlElement::AddOption(std::shared_ptr<HtmlElement> option, int before) {
    if (Kind() != ElementKind::kSelect || !option || option->Kind() != ElementKind::kOption)
        return false;
    auto options = Options();
    // The append goes to the select itself, even when the last option lies inside a group.
    if (before < 0 || static_cast<std::size_t>(before) >= options.size())
        return AppendChild(std::move(option));
    // The new option joins the parent of the one it precedes, which may be an option group.
    HtmlElement* next = options[static_cast<std::size_t>(before)];
    HtmlElement* parent = next->Parent();
    const auto& siblings = parent->ChildNodes();
    // An option's index is not its place among the child nodes, since text nodes and groups count
    // there. With children text, A, text, B, the option index 1 is child 3.
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == next)
            return parent->InsertChild(i, std::move(option));
    }
    return false;
}

bool HtmlElement::RemoveOption(int index) {
    auto options = Options();
    if (index < 0 || static_cast<std::size_t>(index) >= options.size())
        return false;
    HtmlElement* option = options[static_cast<std::size_t>(index)];
    HtmlElement* parent = option->Parent();
    const auto& siblings = parent->ChildNodes();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == option) {
            // `option` may be destroyed by this call and the sibling list has shifted, so the
            // method returns at once.
            parent->RemoveChild(i);
            return true;
        }
    }
    return false;
}

int HtmlElement::SelectedIndex() const {
    // With options 0 and 2 marked, a single select answers 2, as later marks overwrite earlier
    // ones, and a multiple select answers 0.
    auto options = Options();
    bool multiple = HasAttribute(u"multiple");
    int selected = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i]->Selected()) {
            selected = static_cast<int>(i);
            if (multiple)
                break;  // a multiple select answers its first selected option
        }
    }
    // A single-line select always shows an option: the first one when none is marked.
    if (selected < 0 && !multiple && !options.empty())
        selected = 0;
    return selected;
}

bool HtmlElement::SetSelectedIndex(int index) {
    auto options = Options();
    // The kind is tested as well as the range, since -1 would otherwise pass for an element that
    // is no select.
    if (Kind() != ElementKind::kSelect || index < -1 ||
        (index >= 0 && static_cast<std::size_t>(index) >= options.size()))
        return false;
    // Rewrites the mark on each option, so a multiple select too is left with one at most. For -1
    // no position matches and the marks all go.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (static_cast<int>(i) == index)
            options[i]->SetAttribute(u"selected", u"");
        else
            options[i]->RemoveAttribute(u"selected");
    }
    return true;
}

std::u16string HtmlElement::Text() const {
    if (Kind() != ElementKind::kOption)
        return u"";
    return CollapsedText(*this);
}

bool HtmlElement::Selected() const {
    // Reports the mark alone: the option a single select shows by default is not Selected, though
    // SelectedIndex answers 0.
    return Kind() == ElementKind::kOption && HasAttribute(u"selected");
}

}  // namespace lumexo
