#include "platform/html/html_tree_builder.h"

#include <gumbo.h>

#include <string>

#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"
#include "platform/html/node_arena.h"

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

// About what the nodes of a parse take, per character of its text: a page of plain markup
// has a node every dozen or so characters, each some two hundred bytes with its control block.
constexpr std::size_t kArenaBytesPerChar = 12;

void LowerAscii(std::u16string& text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
}

// The parser's known tags, worked out once for every parse.
const TagInfo& KnownTag(GumboTag tag) {
    static const std::vector<TagInfo> tags = [] {
        std::vector<TagInfo> all;
        all.reserve(GUMBO_TAG_UNKNOWN);
        for (int t = 0; t < GUMBO_TAG_UNKNOWN; ++t)
            all.emplace_back(Utf8ToUtf16(gumbo_normalized_tagname(static_cast<GumboTag>(t))));
        return all;
    }();
    return tags[static_cast<std::size_t>(tag)];
}

// A tag the parser does not know, as the page spells it.
TagInfo UnknownTag(const GumboElement& element) {
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return TagInfo(Utf8ToUtf16(std::string_view(piece.data, piece.length)));
}

}  // namespace

// Makes the model's nodes of one parse, all from one arena, and links them without telling
// the document about each: the caller tells it once, when the tree is complete.
class HtmlTreeBuilder {
  public:
    HtmlTreeBuilder(HtmlDocument* document, std::size_t textSize)
        : m_document(document), m_arena(NodeArena::Create(textSize * kArenaBytesPerChar)) {}

    std::shared_ptr<HtmlElement> NewElement(const GumboElement& source) {
        if (source.tag != GUMBO_TAG_UNKNOWN && source.tag < GUMBO_TAG_LAST)
            return NewElement(KnownTag(source.tag), source.attributes);
        return NewElement(UnknownTag(source), source.attributes);
    }

    std::shared_ptr<HtmlElement> NewElement(const TagInfo& tag, const GumboVector& attributes) {
        auto element = MakeArenaNode<HtmlElement>(m_arena, m_document, tag);
        element->m_attributes.reserve(attributes.length);
        for (unsigned a = 0; a < attributes.length; ++a) {
            auto* attribute = static_cast<const GumboAttribute*>(attributes.data[a]);
            std::u16string name = Utf8ToUtf16(attribute->name);
            LowerAscii(name);
            // The parser drops repeated attributes; names it spells with capitals (those of
            // SVG) can still meet once lowered, and the first stays.
            bool repeated = false;
            for (const HtmlAttribute& existing : element->m_attributes)
                repeated = repeated || existing.name == name;
            if (!repeated)
                element->m_attributes.push_back({std::move(name), Utf8ToUtf16(attribute->value)});
        }
        return element;
    }

    // Builds the model's subtree of `sourceChildren` below `target`, without recursion: the
    // parser may hand out trees thousands of elements deep.
    void AppendChildren(const GumboVector& sourceChildren,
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
            work.target->m_children.reserve(work.target->m_children.size() + work.children->length);
            for (unsigned i = 0; i < work.children->length; ++i) {
                auto* node = static_cast<const GumboNode*>(work.children->data[i]);
                switch (node->type) {
                    case GUMBO_NODE_ELEMENT:
                    case GUMBO_NODE_TEMPLATE: {
                        const GumboElement& source = node->v.element;
                        auto element = NewElement(source);
                        HtmlElement* raw = element.get();
                        work.target->AppendParsedChild(std::move(element));
                        if (work.depth + 1 < kMaxTreeDepth)
                            stack.push_back({&source.children, raw, work.depth + 1});
                        else  // at the limit the element stays, its content joins it flat
                            stack.push_back({&source.children, work.target, work.depth});
                        break;
                    }
                    case GUMBO_NODE_TEXT:
                    case GUMBO_NODE_CDATA:
                    case GUMBO_NODE_WHITESPACE:
                        work.target->AppendParsedChild(NewText(HtmlNodeType::kText, node->v.text));
                        break;
                    case GUMBO_NODE_COMMENT:
                        work.target->AppendParsedChild(
                            NewText(HtmlNodeType::kComment, node->v.text));
                        break;
                    case GUMBO_NODE_DOCUMENT:
                        break;
                }
            }
        }
    }

    // The children of `parent`, taken from it.
    std::vector<std::shared_ptr<HtmlNode>> TakeChildren(HtmlElement& parent) {
        std::vector<std::shared_ptr<HtmlNode>> children = std::move(parent.m_children);
        parent.m_children.clear();
        for (auto& child : children)
            child->m_parent = nullptr;
        return children;
    }

  private:
    std::shared_ptr<HtmlTextNode> NewText(HtmlNodeType type, const GumboText& text) {
        return MakeArenaNode<HtmlTextNode>(m_arena, m_document, type, Utf8ToUtf16(text.text));
    }

    HtmlDocument* m_document;
    std::shared_ptr<NodeArena> m_arena;
};

std::shared_ptr<HtmlElement> ParseHtmlDocument(HtmlDocument* document, std::u16string_view html) {
    GumboOptions options = ParserOptions();
    std::string utf8 = Utf16ToUtf8(html);
    GumboOutputOwner output(options, utf8);
    if (!output.Get() || !output.Get()->root || output.Get()->root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    HtmlTreeBuilder builder(document, html.size());
    const GumboElement& source = output.Get()->root->v.element;
    auto root = builder.NewElement(KnownTag(GUMBO_TAG_HTML), source.attributes);
    builder.AppendChildren(source.children, *root, 0);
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
    HtmlTreeBuilder builder(nullptr, html.size());
    auto holder = builder.NewElement(context.Tag(), kGumboEmptyVector);
    builder.AppendChildren(output.Get()->root->v.element.children, *holder, context.Depth());
    return builder.TakeChildren(*holder);
}

}  // namespace lumexo
