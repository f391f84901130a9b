#include "platform/html/html_tree_builder.h"

#include <gumbo.h>

#include <algorithm>
#include <string>

#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {

namespace {

class GumboOutputOwner {
  public:
    GumboOutputOwner(const GumboOptions& options, const std::string& utf8)
        : m_options(options),
          m_output(gumbo_parse_with_options(&m_options, utf8.data(), utf8.size())) {}
    ~GumboOutputOwner() {
        if (m_output)
            gumbo_destroy_output(&m_options, m_output);
    }
    GumboOutputOwner(const GumboOutputOwner&) = delete;
    GumboOutputOwner& operator=(const GumboOutputOwner&) = delete;

    GumboOutput* Get() const { return m_output; }

  private:
    GumboOptions m_options;
    GumboOutput* m_output;
};

GumboOptions ParserOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // errors are repaired, never reported: don't collect them
    return options;
}

std::u16string TagNameOf(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return Utf8ToUtf16(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return AsciiLower(Utf8ToUtf16(std::string_view(piece.data, piece.length)));
}

// Builds the model's subtree of `source` below `target`, without recursion: the parser may
// hand out trees thousands of elements deep.
void AppendChildren(HtmlDocument* document,
                    const GumboVector& sourceChildren,
                    HtmlElement& target,
                    std::size_t targetDepth) {
    struct Pending {
        const GumboVector* children;
        HtmlElement* target;
        std::size_t depth;  // of target
    };
    std::vector<Pending> stack{{&sourceChildren, &target, targetDepth}};
    while (!stack.empty()) {
        Pending work = stack.back();
        stack.pop_back();
        for (unsigned i = 0; i < work.children->length; ++i) {
            auto* node = static_cast<const GumboNode*>(work.children->data[i]);
            switch (node->type) {
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    const GumboElement& source = node->v.element;
                    auto element = std::make_shared<HtmlElement>(document, TagNameOf(source));
                    for (unsigned a = 0; a < source.attributes.length; ++a) {
                        auto* attribute =
                            static_cast<const GumboAttribute*>(source.attributes.data[a]);
                        const std::u16string name = Utf8ToUtf16(attribute->name);
                        if (!element->HasAttribute(name))
                            element->SetAttribute(name, Utf8ToUtf16(attribute->value));
                    }
                    HtmlElement* raw = element.get();
                    if (work.depth + 1 < kMaxTreeDepth) {
                        work.target->AppendChild(std::move(element));
                        stack.push_back({&source.children, raw, work.depth + 1});
                    } else {
                        // At the limit the element stays, its content joins it flat.
                        work.target->AppendChild(std::move(element));
                        stack.push_back({&source.children, work.target, work.depth});
                    }
                    break;
                }
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_CDATA:
                case GUMBO_NODE_WHITESPACE:
                    work.target->AppendChild(std::make_shared<HtmlTextNode>(
                        document, HtmlNodeType::kText, Utf8ToUtf16(node->v.text.text)));
                    break;
                case GUMBO_NODE_COMMENT:
                    work.target->AppendChild(std::make_shared<HtmlTextNode>(
                        document, HtmlNodeType::kComment, Utf8ToUtf16(node->v.text.text)));
                    break;
                case GUMBO_NODE_DOCUMENT:
                    break;
            }
        }
    }
}

}  // namespace

std::shared_ptr<HtmlElement> ParseHtmlDocument(HtmlDocument* document, std::u16string_view html) {
    GumboOptions options = ParserOptions();
    std::string utf8 = Utf16ToUtf8(html);
    GumboOutputOwner output(options, utf8);
    if (!output.Get() || !output.Get()->root || output.Get()->root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    auto root = std::make_shared<HtmlElement>(document, u"html");
    const GumboElement& source = output.Get()->root->v.element;
    for (unsigned a = 0; a < source.attributes.length; ++a) {
        auto* attribute = static_cast<const GumboAttribute*>(source.attributes.data[a]);
        root->SetAttribute(Utf8ToUtf16(attribute->name), Utf8ToUtf16(attribute->value));
    }
    AppendChildren(document, source.children, *root, 0);
    return root;
}

std::vector<std::shared_ptr<HtmlNode>> ParseHtmlFragment(const HtmlElement& context,
                                                         std::u16string_view html,
                                                         bool* ok) {
    *ok = true;
    std::vector<std::shared_ptr<HtmlNode>> nodes;
    if (html.empty())
        return nodes;
    GumboOptions options = ParserOptions();
    std::string contextTag = Utf16ToUtf8(context.TagName());
    GumboTag tag = gumbo_tagn_enum(contextTag.data(), static_cast<unsigned>(contextTag.size()));
    // Elements the parser has no special rules for take their content like a DIV does.
    options.fragment_context = tag == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : tag;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    std::string utf8 = Utf16ToUtf8(html);
    GumboOutputOwner output(options, utf8);
    if (!output.Get() || !output.Get()->root || output.Get()->root->type != GUMBO_NODE_ELEMENT) {
        *ok = false;
        return nodes;
    }
    // The fragment is parsed into a holder that stands for the context element; its children
    // are the fragment's nodes.
    auto holder = std::make_shared<HtmlElement>(nullptr, context.TagName());
    AppendChildren(nullptr, output.Get()->root->v.element.children, *holder, context.Depth());
    while (!holder->ChildNodes().empty())
        nodes.push_back(holder->RemoveChild(holder->ChildNodes().size() - 1));
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace lumexo
