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

// About what a parse takes of its arena, per character of its text: a page of plain markup
// has a node every dozen or so characters, each some two hundred bytes with its control block
// and its share of the list it is in, plus its text.
constexpr std::size_t kArenaBytesPerChar = 12;

// The parser's known tags, worked out once for every parse. They last as long as the
// process, so elements point at them.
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
std::u16string UnknownTagName(const GumboElement& element) {
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return Utf8ToUtf16(std::string_view(piece.data, piece.length));
}

}  // namespace

const TagInfo* KnownTagNamed(std::u16string_view lowerTagName) {
    std::string utf8 = Utf16ToUtf8(lowerTagName);
    GumboTag tag = gumbo_tagn_enum(utf8.data(), static_cast<unsigned>(utf8.size()));
    if (tag == GUMBO_TAG_UNKNOWN || tag >= GUMBO_TAG_LAST)
        return nullptr;
    const TagInfo& known = KnownTag(tag);
    // The parser matches names without regard to case; the name must be the same.
    return known.Name() == lowerTagName ? &known : nullptr;
}

// Makes the model's nodes of one parse, all from one arena with their text, attributes and
// lists of children, and links them without telling the document about each: the caller
// tells it once, when the tree is complete.
class HtmlTreeBuilder {
  public:
    HtmlTreeBuilder(HtmlDocument* document,
                    std::size_t textSize,
                    std::shared_ptr<NodeArena> arena = nullptr)
        : m_document(document),
          m_arena(arena ? std::move(arena) : NodeArena::Create(textSize * kArenaBytesPerChar)),
          m_memory(m_arena->Memory()) {}

    const std::shared_ptr<NodeArena>& Arena() const { return m_arena; }

    std::shared_ptr<HtmlElement> NewElement(const GumboElement& source) {
        if (source.tag != GUMBO_TAG_UNKNOWN && source.tag < GUMBO_TAG_LAST)
            return NewElement(&KnownTag(source.tag), {}, source.attributes);
        return NewElement(nullptr, UnknownTagName(source), source.attributes);
    }

    // An element of a known tag, or else of `otherTagName`.
    std::shared_ptr<HtmlElement> NewElement(const TagInfo* knownTag,
                                            std::u16string_view otherTagName,
                                            const GumboVector& attributes) {
        auto element = MakeArenaNode<HtmlElement>(m_arena, ParsedNodeKey(), m_document, knownTag,
                                                  otherTagName, m_memory);
        HtmlAttributeList& list = element->m_attributes;
        list.reserve(attributes.length);
        for (unsigned a = 0; a < attributes.length; ++a) {
            auto* attribute = static_cast<const GumboAttribute*>(attributes.data[a]);
            std::u16string_view name = ArenaText(attribute->name);
            LowerAscii(name);
            // The parser drops repeated attributes; names it spells with capitals (those of
            // SVG) can still meet once lowered, and the first stays.
            bool repeated = false;
            for (const HtmlAttribute& existing : list)
                repeated = repeated || existing.name == name;
            if (!repeated)
                list.push_back({HtmlString::Borrowed(name),
                                HtmlString::Borrowed(ArenaText(attribute->value))});
        }
        return element;
    }

    // Builds the model's subtree of `sourceChildren` below `target`, without recursion (the
    // parser may hand out trees thousands of elements deep), in document order: the nodes
    // then lie in the arena in the order every walk over the page visits them.
    // With `elements`, each element made is added to it.
    void AppendChildren(const GumboVector& sourceChildren,
                        HtmlElement& target,
                        std::size_t targetDepth,
                        std::vector<HtmlElement*>* elements = nullptr) {
        struct Pending {
            const GumboVector* children;
            unsigned next;  // the child of `children` to make next
            HtmlElement* target;
            std::size_t depth;  // of target
        };
        std::vector<Pending> stack;
        auto enter = [&stack](const GumboVector& children, HtmlElement& into, std::size_t depth) {
            // Sized once for a new element; content flattened into an element at the depth
            // limit grows it as appends do, so that a deep chain costs no copy per level.
            if (into.m_children.empty())
                into.m_children.reserve(children.length);
            stack.push_back({&children, 0, &into, depth});
        };
        enter(sourceChildren, target, targetDepth);
        while (!stack.empty()) {
            Pending& work = stack.back();
            if (work.next == work.children->length) {
                stack.pop_back();
                continue;
            }
            auto* node = static_cast<const GumboNode*>(work.children->data[work.next++]);
            HtmlElement& into = *work.target;
            const std::size_t depth = work.depth;
            switch (node->type) {
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    const GumboElement& source = node->v.element;
                    auto element = NewElement(source);
                    HtmlElement* raw = element.get();
                    into.AppendParsedChild(std::move(element));
                    if (elements)
                        elements->push_back(raw);
                    // `work` may move with the stack from here on.
                    if (depth + 1 < kMaxTreeDepth)
                        enter(source.children, *raw, depth + 1);
                    else  // at the limit the element stays, its content joins it flat
                        enter(source.children, into, depth);
                    break;
                }
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_CDATA:
                case GUMBO_NODE_WHITESPACE:
                    into.AppendParsedChild(NewText(HtmlNodeType::kText, node->v.text));
                    break;
                case GUMBO_NODE_COMMENT:
                    into.AppendParsedChild(NewText(HtmlNodeType::kComment, node->v.text));
                    break;
                case GUMBO_NODE_DOCUMENT:
                    break;
            }
        }
    }

    // The children of `parent`, taken from it.
    std::vector<std::shared_ptr<HtmlNode>> TakeChildren(HtmlElement& parent) {
        std::vector<std::shared_ptr<HtmlNode>> children(
            std::make_move_iterator(parent.m_children.begin()),
            std::make_move_iterator(parent.m_children.end()));
        parent.m_children.clear();
        for (auto& child : children)
            child->m_parent = nullptr;
        return children;
    }

  private:
    std::shared_ptr<HtmlTextNode> NewText(HtmlNodeType type, const GumboText& text) {
        return MakeArenaNode<HtmlTextNode>(m_arena, ParsedNodeKey(), m_document, type,
                                           ArenaText(text.text), m_memory);
    }

    // The UTF-16 of the parser's UTF-8 `text`, written once into the arena.
    std::u16string_view ArenaText(std::string_view text) {
        if (text.empty())
            return {};
        char16_t* out = m_arena->AllocateText(text.size());
        return {out, Utf8ToUtf16(text, out)};
    }

    static void LowerAscii(std::u16string_view text) {
        // The text is the arena's, written by this builder a moment ago.
        auto* at = const_cast<char16_t*>(text.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (at[i] >= u'A' && at[i] <= u'Z')
                at[i] = static_cast<char16_t>(at[i] + (u'a' - u'A'));
        }
    }

    HtmlDocument* m_document;
    std::shared_ptr<NodeArena> m_arena;
    std::pmr::memory_resource* m_memory;
};

std::shared_ptr<HtmlElement> ParseHtmlDocument(HtmlDocument* document,
                                               std::u16string_view html,
                                               std::shared_ptr<NodeArena>& arena,
                                               std::vector<HtmlElement*>& elements) {
    elements.clear();
    GumboOptions options = ParserOptions();
    std::string utf8 = Utf16ToUtf8(html);
    GumboOutputOwner output(options, utf8);
    if (!output.Get() || !output.Get()->root || output.Get()->root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    HtmlTreeBuilder builder(document, html.size(), std::move(arena));
    arena = builder.Arena();
    const GumboElement& source = output.Get()->root->v.element;
    auto root = builder.NewElement(&KnownTag(GUMBO_TAG_HTML), {}, source.attributes);
    elements.push_back(root.get());
    builder.AppendChildren(source.children, *root, 0, &elements);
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
    auto holder =
        builder.NewElement(KnownTagNamed(context.TagName()), context.TagName(), kGumboEmptyVector);
    builder.AppendChildren(output.Get()->root->v.element.children, *holder, context.Depth());
    return builder.TakeChildren(*holder);
}

}  // namespace lumexo
