/*
 * Turns the nodes below a given node into one UTF-16 string, walking them depth first in document
 * order. The entry point writes only the children, not the tag of the node it is given, and every
 * node reached appends to the same output string. Whether a text is escaped depends on the element
 * directly around it, so each level works that out once and hands it down to its children.
 */
#include "platform/html/html_serializer.h"

#include "platform/html/element_kind.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {

namespace {

// Both escape "&" and the no-break space; text also "<" and ">", an attribute value (written in
// double quotes) also the double quote.
enum class EscapeFor { kText, kAttribute };

void AppendEscaped(std::u16string& out, std::u16string_view text, EscapeFor context) {
    const bool inAttribute = context == EscapeFor::kAttribute;
    // Each source character is looked at once, so the ampersand of a replacement is not escaped
    // again. The text a<b becomes a&lt;b between tags and stays a<b in an attribute value.
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'\u00a0':
                out += u"&nbsp;";
                break;
            case u'"':
                if (inAttribute)
                    out += u"&quot;";
                else
                    out += c;
                break;
            case u'<':
                if (!inAttribute)
                    out += u"&lt;";
                else
                    out += c;
                break;
            case u'>':
                if (!inAttribute)
                    out += u"&gt;";
                else
                    out += c;
                break;
            default:
                out += c;
        }
    }
}

// rawText describes the parent and matters only when the node is a text; an element works the flag
// out afresh for its own children.
void AppendNode(std::u16string& out, const HtmlNode& node, bool rawText) {
    switch (node.Type()) {
        case HtmlNodeType::kText: {
            const auto& text = static_cast<const HtmlTextNode&>(node).Data();
            if (rawText)
                out += text;
            else
                AppendEscaped(out, text, EscapeFor::kText);
            return;
        }
        case HtmlNodeType::kComment:
            out += u"<!--";
            out += static_cast<const HtmlTextNode&>(node).Data();
            out += u"-->";
            return;
        case HtmlNodeType::kElement:
            break;
    }
    const HtmlElement& element = *node.AsElement();
    out += u'<';
    out += element.TagName();
    for (const auto& attribute : element.Attributes()) {
        out += u' ';
        out += attribute.name;
        out += u"=\"";
        AppendEscaped(out, attribute.value, EscapeFor::kAttribute);
        out += u'"';
    }
    out += u'>';
    // An embed is closed as the browser this model stands for writes it, so that page scans
    // looking for "<embed ...</embed>" find it.
    if (IsVoidElement(element.TagName()) && element.Kind() != ElementKind::kEmbed)
        return;
    // Void elements have returned by now with their children unvisited; an embed gets here, and
    // any children it has are written before its end tag.
    bool childRaw = IsRawTextElement(element.TagName());
    for (const auto& child : element.ChildNodes())
        AppendNode(out, *child, childRaw);
    out += u"</";
    out += element.TagName();
    out += u'>';
}

}  // namespace

std::u16string SerializeChildren(const HtmlNode& node) {
    std::u16string out;
    const HtmlElement* element = node.AsElement();
    // Taken from the node itself, since no AppendNode call handles it; text directly inside a
    // raw-text element would otherwise come out escaped.
    bool raw = element && IsRawTextElement(element->TagName());
    for (const auto& child : node.ChildNodes())
        AppendNode(out, *child, raw);
    return out;
}

}  // namespace lumexo
