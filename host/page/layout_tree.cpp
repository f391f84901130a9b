#include "host/page/layout_tree.h"

#include <litehtml.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include <functional>

#include "host/page/control_element.h"
#include "host/page/page_container.h"
#include "host/page/table_element.h"
#include "platform/base/text.h"
#include "platform/html/element_kind.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo::host {
namespace {

// More changed subtrees than this at once are cheaper to build again from the top.
constexpr std::size_t kMostPatchedSubtrees = 16;
// A word longer than this is handed over in pieces of this length: far wider than any window,
// it may then wrap between pieces, and each piece is measured and painted on its own, so that
// a page of one endless word does not shape and paint all of it for every screen.
constexpr std::size_t kLongestWord = 512;
// The elements of a long page built before it is first laid out and shown: several screens
// of an ordinary page, a small share of a long one.
constexpr std::size_t kFirstPartElements = 1000;

bool IsTablePart(std::u16string_view tag) {
    return tag == u"table" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot" || tag == u"tr";
}

bool IsWhiteSpace(std::u16string_view text) {
    for (char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f')
            return false;
    }
    return true;
}

// A length attribute ("10", "10px", "50%") as CSS.
std::string CssLength(std::u16string_view value) {
    std::string text = Utf16ToUtf8(value);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (!text.empty() && (text.back() == '%' || text.ends_with("px")))
        return text;
    for (char c : text) {
        if (c < '0' || c > '9')
            return text;
    }
    return text.empty() ? text : text + "px";
}

// Whether a LINK element brings a style sheet for the screen: rel holds "stylesheet" (and not
// "alternate"), an href is given and its media, if named, include the screen.
bool IsScreenStyleSheetLink(const HtmlElement& link) {
    auto href = link.GetAttribute(u"href");
    if (!href || href->empty())
        return false;
    const std::u16string rel = u" " + AsciiLower(link.GetAttribute(u"rel").value_or(u"")) + u" ";
    if (rel.find(u" stylesheet ") == std::u16string::npos ||
        rel.find(u" alternate ") != std::u16string::npos)
        return false;
    auto media = link.GetAttribute(u"media");
    if (!media)
        return true;
    const std::u16string lower = AsciiLower(*media);
    return lower.find_first_not_of(u" \t") == std::u16string::npos ||
           lower.find(u"screen") != std::u16string::npos ||
           lower.find(u"all") != std::u16string::npos;
}

// The STYLE elements and style sheet LINK elements of the page, in document order.
std::vector<HtmlElement*> StyleSheetElements(HtmlDocument& model) {
    std::vector<HtmlElement*> links;
    for (HtmlElement* link : model.GetElementsByTagName(u"link").Elements()) {
        if (IsScreenStyleSheetLink(*link))
            links.push_back(link);
    }
    std::vector<HtmlElement*> styles = model.GetElementsByTagName(u"style").Elements();
    if (links.empty())
        return styles;
    if (styles.empty())
        return links;
    // Both kinds: their order among each other decides which rule wins.
    std::vector<HtmlElement*> sheets;
    for (HtmlElement* each : model.All().Elements()) {
        if (each->TagName() == u"style" ||
            (each->TagName() == u"link" && IsScreenStyleSheetLink(*each)))
            sheets.push_back(each);
    }
    return sheets;
}

const HtmlElement* EnclosingTable(const HtmlElement& element) {
    for (const HtmlElement* up = element.Parent(); up; up = up->Parent()) {
        if (up->TagName() == u"table")
            return up;
    }
    return nullptr;
}

}  // namespace

LayoutTree::LayoutTree(PageContainer& container,
                       litehtml::context& context,
                       ControlFactoryI& controls)
    : m_container(container), m_context(context), m_controls(controls) {}

LayoutTree::~LayoutTree() = default;

void LayoutTree::Build(HtmlDocument& model) {
    m_shown.clear();
    m_models.clear();
    m_patched.reset();
    m_body.reset();
    m_modelBody.reset();
    m_nextBodyChild.reset();
    // The engine's document starts from an empty page; its body is replaced by the model's.
    m_document = litehtml::document::createFromUTF8("", &m_container, &m_context);
    HtmlElement* body = model.Body();
    litehtml::element::ptr root = m_document ? m_document->root() : nullptr;
    if (!root || !body)
        return;
    for (std::size_t i = root->get_children_count(); i-- > 0;) {
        litehtml::element::ptr child = root->get_child(static_cast<int>(i));
        if (child && std::string_view(child->get_tagName()) == "body")
            root->removeChild(child);
    }
    // The page's style sheets: its STYLE elements and the sheets its LINK elements name, in
    // document order.
    m_authorCss = litehtml::css();
    m_container.BeginStyleSheets();
    for (HtmlElement* sheet : StyleSheetElements(model)) {
        if (sheet->TagName() == u"style") {
            std::u16string text;
            for (const auto& child : sheet->ChildNodes()) {
                if (child->Type() == HtmlNodeType::kText)
                    text += static_cast<const HtmlTextNode&>(*child).Data();
            }
            m_authorCss.parse_stylesheet(Utf16ToUtf8(text).c_str(), nullptr, m_document, nullptr);
            continue;
        }
        // A linked sheet comes the way an @import does: the container answers with its text
        // (empty while it loads) and its URL, against which its own links resolve.
        litehtml::tstring text;
        litehtml::tstring baseUrl;
        m_container.import_css(text, Utf16ToUtf8(model.ResolveUrl(*sheet->GetAttribute(u"href"))),
                               baseUrl);
        if (!text.empty())
            m_authorCss.parse_stylesheet(text.c_str(), baseUrl.c_str(), m_document, nullptr);
    }
    m_authorCss.sort_selectors();
    m_body = BuildElement(*body, Content::kLater);
    if (!m_body)
        return;
    m_modelBody = body->shared_from_this();
    m_partElements = kFirstPartElements;
    m_nextBodyChild = AppendBodyChildren(0, m_partElements);
    root->appendChild(m_body);
    StyleSubtree(m_body);
}

std::optional<std::size_t> LayoutTree::AppendBodyChildren(std::size_t first, std::size_t elements) {
    auto node = m_modelBody.lock();
    HtmlElement* body = node ? node->AsElement() : nullptr;
    if (!body || !m_body)
        return std::nullopt;
    const auto& children = body->ChildNodes();
    const std::size_t shownBefore = m_shown.size();
    std::size_t index = first;
    for (; index < children.size() && m_shown.size() - shownBefore < elements; ++index) {
        const auto& child = children[index];
        if (child->Type() == HtmlNodeType::kText) {
            AppendWords(static_cast<const HtmlTextNode&>(*child).Data(), m_body);
        } else if (HtmlElement* element = child->AsElement()) {
            if (litehtml::element::ptr built = BuildElement(*element))
                m_body->appendChild(built);
        }
    }
    if (index >= children.size())
        return std::nullopt;
    return index;
}

bool LayoutTree::AppendNextPart() {
    if (!m_nextBodyChild || !m_body)
        return false;
    const std::size_t before = m_body->get_children_count();
    m_partElements *= 2;
    m_nextBodyChild = AppendBodyChildren(*m_nextBodyChild, m_partElements);
    // Styled below the body as it was styled, like a patched subtree.
    for (std::size_t i = before; i < m_body->get_children_count(); ++i) {
        litehtml::element::ptr child = m_body->get_child(static_cast<int>(i));
        child->apply_stylesheet(m_context.master_css());
        child->parse_attributes();
        child->apply_stylesheet(m_authorCss);
        child->parse_styles();
        child->init();
    }
    return true;
}

void LayoutTree::StyleSubtree(const litehtml::element::ptr& element) {
    element->apply_stylesheet(m_context.master_css());
    element->parse_attributes();
    element->apply_stylesheet(m_authorCss);
    element->parse_styles();
    element->init();
}

litehtml::string_map LayoutTree::HintsOf(const HtmlElement& element) const {
    litehtml::string_map hints;
    const std::u16string& tag = element.TagName();
    auto attribute = [&](std::u16string_view name) { return element.GetAttribute(name); };
    std::string style;
    if (tag == u"td" || tag == u"th") {
        if (element.HasAttribute(u"nowrap"))
            style += "white-space:nowrap;";
        if (auto height = attribute(u"height"))
            style += "height:" + CssLength(*height) + ";";
        if (const HtmlElement* table = EnclosingTable(element)) {
            if (auto padding = table->GetAttribute(u"cellpadding"))
                style += "padding:" + CssLength(*padding) + ";";
            if (auto border = table->GetAttribute(u"border"); border && IntegerOfText(*border) > 0)
                style += "border:1px inset #808080;";
        }
    } else if (tag == u"table") {
        if (auto border = attribute(u"border"); border && IntegerOfText(*border) > 0)
            style += "border:" + std::to_string(IntegerOfText(*border)) + "px outset #808080;";
        if (auto background = attribute(u"background"))
            style += "background-image:url(" + Utf16ToUtf8(*background) + ");";
    } else if (tag == u"img") {
        if (auto align = attribute(u"align")) {
            const std::u16string value = AsciiLower(*align);
            if (value == u"left" || value == u"right")
                style += "float:" + Utf16ToUtf8(value) + ";";
            else if (value == u"middle" || value == u"absmiddle" || value == u"center")
                style += "vertical-align:middle;";
            else if (value == u"top" || value == u"texttop")
                style += "vertical-align:top;";
        }
        if (auto border = attribute(u"border"))
            style += "border:" + std::to_string(IntegerOfText(*border)) + "px solid;";
    } else if (tag == u"p" || tag == u"div" || tag == u"h1" || tag == u"h2" || tag == u"h3" ||
               tag == u"h4" || tag == u"h5" || tag == u"h6") {
        if (auto align = attribute(u"align"))
            style += "text-align:" + Utf16ToUtf8(AsciiLower(*align)) + ";";
    } else if (tag == u"body") {
        if (auto text = attribute(u"text"))
            style += "color:" + Utf16ToUtf8(*text) + ";";
    } else if (tag == u"hr") {
        if (auto size = attribute(u"size"))
            style += "height:" + CssLength(*size) + ";";
        if (auto width = attribute(u"width"))
            style += "width:" + CssLength(*width) + ";";
    }
    if (!style.empty())
        hints["style"] = style;
    return hints;
}

litehtml::string_map LayoutTree::AttributesOf(const HtmlElement& element,
                                              const litehtml::string_map& hints) {
    litehtml::string_map attributes;
    for (const HtmlAttribute& attribute : element.Attributes())
        attributes[Utf16ToUtf8(attribute.name)] = Utf16ToUtf8(attribute.value);
    // Hints first, so the page's own inline style overrides them.
    if (auto hint = hints.find("style"); hint != hints.end())
        attributes["style"] = hint->second + attributes["style"];
    // Sources read absolute: images load through the browser against the page's base.
    if (element.Kind() == ElementKind::kImage || element.TagName() == u"img") {
        if (auto src = element.Src())
            attributes["src"] = Utf16ToUtf8(*src);
    }
    return attributes;
}

std::size_t LayoutTree::Signature(const HtmlElement& element) const {
    std::size_t hash = std::hash<std::u16string>()(element.TagName());
    for (const HtmlAttribute& attribute : element.Attributes()) {
        hash = hash * 31 + std::hash<std::u16string_view>()(attribute.name);
        hash = hash * 31 + std::hash<std::u16string_view>()(attribute.value);
    }
    return hash;
}

litehtml::element::ptr LayoutTree::BuildElement(HtmlElement& model, Content content) {
    const std::u16string& tag = model.TagName();
    if (tag == u"script" || tag == u"style" || tag == u"head" || tag == u"title")
        return nullptr;
    if (model.Kind() == ElementKind::kInput && AsciiLower(model.InputType()) == u"hidden")
        return nullptr;
    const std::string tagName = Utf16ToUtf8(tag);
    const litehtml::string_map attributes = AttributesOf(model, HintsOf(model));
    litehtml::element::ptr element;
    if (m_controls.IsControl(model)) {
        const QSize natural = m_controls.PrepareControl(model);
        m_patchedControls = true;
        std::weak_ptr<HtmlNode> weak = model.shared_from_this();
        element = std::make_shared<ControlElement>(
            m_document, natural, [this, weak](const litehtml::position& box) {
                if (auto node = weak.lock(); node && node->AsElement())
                    m_controls.ControlPlaced(*node->AsElement(), box);
            });
        element->set_tagName(tagName.c_str());
        for (const auto& [name, value] : attributes)
            element->set_attr(name.c_str(), value.c_str());
    } else if (tag == u"table") {
        element = std::make_shared<TableElement>(m_document);
        element->set_tagName(tagName.c_str());
        for (const auto& [name, value] : attributes)
            element->set_attr(name.c_str(), value.c_str());
    } else {
        element = m_document->create_element(tagName.c_str(), attributes);
    }
    if (!element)
        return nullptr;
    m_shown[&model] = Shown{element.get(), Signature(model)};
    m_models.insert_or_assign(element.get(), model.shared_from_this());
    if (!m_controls.IsControl(model) && content == Content::kNow)
        AppendChildren(model, element);
    return element;
}

void LayoutTree::AppendChildren(HtmlElement& model, const litehtml::element::ptr& parent) {
    const bool tableContext = IsTablePart(model.TagName());
    for (const auto& child : model.ChildNodes()) {
        if (child->Type() == HtmlNodeType::kText) {
            const std::u16string_view data = static_cast<const HtmlTextNode&>(*child).Data();
            if (tableContext && IsWhiteSpace(data))
                continue;
            AppendWords(data, parent);
            continue;
        }
        HtmlElement* element = child->AsElement();
        if (!element)
            continue;
        if (litehtml::element::ptr built = BuildElement(*element))
            parent->appendChild(built);
    }
}

void LayoutTree::AppendWords(std::u16string_view text, const litehtml::element::ptr& parent) {
    // The engine lays out inline text word by word: each run of other characters is a word,
    // each white-space character a space of its own, and each ideograph a word of its own (a
    // line may break after any of them). Split here from the model's text, converting each
    // word once.
    std::string word;
    auto flush = [&](std::size_t begin, std::size_t end) {
        if (begin == end)
            return;
        word = Utf16ToUtf8(text.substr(begin, end - begin));
        parent->appendChild(std::make_shared<litehtml::el_text>(word.c_str(), m_document));
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
        const bool ideograph = c >= 0x4E00 && c <= 0x9FCC;
        if (!space && !ideograph) {
            const bool lowSurrogate = c >= 0xDC00 && c <= 0xDFFF;
            if (i - start >= kLongestWord && !lowSurrogate) {
                flush(start, i);
                start = i;
            }
            continue;
        }
        flush(start, i);
        const char character[2] = {static_cast<char>(c), 0};
        if (space)
            parent->appendChild(std::make_shared<litehtml::el_space>(character, m_document));
        else
            flush(i, i + 1);
        start = i + 1;
    }
    flush(start, text.size());
}

void LayoutTree::Forget(const litehtml::element::ptr& element) {
    std::vector<litehtml::element*> pending{element.get()};
    while (!pending.empty()) {
        litehtml::element* each = pending.back();
        pending.pop_back();
        if (auto it = m_models.find(each); it != m_models.end()) {
            if (auto node = it->second.lock()) {
                m_shown.erase(node.get());
            }
            m_models.erase(it);
        }
        for (std::size_t i = 0; i < each->get_children_count(); ++i)
            pending.push_back(each->get_child(static_cast<int>(i)).get());
    }
}

LayoutTree::Patch LayoutTree::Apply(HtmlDocument& model,
                                    const std::vector<std::shared_ptr<HtmlNode>>& changed,
                                    bool wholeDocument) {
    m_patched.reset();
    m_patchedControls = false;
    if (wholeDocument || !m_document || !m_body) {
        Build(model);
        return Patch::kRebuilt;
    }
    // 1. Which shown elements must be built again: the changed element's content, or, when
    // its own attributes changed, its parent's.
    std::vector<HtmlElement*> targets;
    bool controlsOnly = true;
    for (const auto& node : changed) {
        if (!node || node->Document() != &model)
            continue;
        HtmlElement* element = node->AsElement() ? node->AsElement() : node->Parent();
        for (HtmlElement* up = element; up; up = up->Parent()) {
            if (up->TagName() == u"style" || up->TagName() == u"head")
                return (Build(model), Patch::kRebuilt);
        }
        // A control's value, options or text show in its widget.
        HtmlElement* control = nullptr;
        for (HtmlElement* up = element; up && !control; up = up->Parent()) {
            if (m_controls.IsControl(*up) && m_shown.count(up))
                control = up;
        }
        if (control) {
            m_controls.PrepareControl(*control);
            continue;
        }
        controlsOnly = false;
        auto shown = m_shown.find(element);
        if (shown != m_shown.end() && shown->second.signature != Signature(*element))
            element = element->Parent();
        while (element && !m_shown.count(element))
            element = element->Parent();
        if (!element)
            continue;
        targets.push_back(element);
    }
    if (targets.empty())
        return controlsOnly ? Patch::kNone : Patch::kNone;
    // 2. Only the outermost of nested targets.
    std::unordered_set<HtmlElement*> unique(targets.begin(), targets.end());
    std::vector<HtmlElement*> outermost;
    for (HtmlElement* target : unique) {
        bool inner = false;
        for (HtmlElement* up = target->Parent(); up && !inner; up = up->Parent())
            inner = unique.count(up) > 0;
        if (!inner)
            outermost.push_back(target);
    }
    if (outermost.size() > kMostPatchedSubtrees ||
        std::find(outermost.begin(), outermost.end(), model.Body()) != outermost.end()) {
        Build(model);
        return Patch::kRebuilt;
    }
    // 3. Each target's content built again in place, styled below its unchanged ancestors.
    for (HtmlElement* target : outermost) {
        litehtml::element::ptr shown = m_shown[target].element->shared_from_this();
        for (std::size_t i = 0; i < shown->get_children_count(); ++i)
            Forget(shown->get_child(static_cast<int>(i)));
        shown->clearRecursive();
        AppendChildren(*target, shown);
        for (std::size_t i = 0; i < shown->get_children_count(); ++i) {
            litehtml::element::ptr child = shown->get_child(static_cast<int>(i));
            child->apply_stylesheet(m_context.master_css());
            child->parse_attributes();
            child->apply_stylesheet(m_authorCss);
            child->parse_styles();
        }
        // A table's grid is made from its rows and cells when it is initialised: rows or
        // cells that changed make their table's grid again, anything else only itself.
        litehtml::element::ptr init = shown;
        if (IsTablePart(target->TagName())) {
            for (litehtml::element::ptr up = shown; up; up = up->parent()) {
                if (dynamic_cast<TableElement*>(up.get())) {
                    init = up;
                    break;
                }
            }
        }
        init->init();
        m_patched = outermost.size() == 1 ? shown : nullptr;
    }
    return Patch::kSubtree;
}

bool LayoutTree::LayOutCell() {
    if (!m_patched)
        return false;
    litehtml::element::ptr cell;
    for (litehtml::element::ptr up = m_patched; up; up = up->parent()) {
        if (up->get_display() == litehtml::display_table_cell) {
            cell = up;
            break;
        }
    }
    if (!cell)
        return false;
    for (litehtml::element::ptr up = cell->parent(); up; up = up->parent()) {
        if (auto* table = dynamic_cast<TableElement*>(up.get()))
            return table->LayOutCell(cell);
        if (up->get_display() == litehtml::display_table ||
            up->get_display() == litehtml::display_inline_table)
            return false;
    }
    return false;
}

HtmlElement* LayoutTree::ModelElement(const litehtml::element* element) const {
    for (const litehtml::element* each = element; each;) {
        if (auto it = m_models.find(each); it != m_models.end()) {
            auto node = it->second.lock();
            return node ? node->AsElement() : nullptr;
        }
        litehtml::element::ptr parent = each->parent();
        each = parent.get();
    }
    return nullptr;
}

}  // namespace lumexo::host
