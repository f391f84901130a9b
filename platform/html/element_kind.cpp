/*
 * Classifies HTML elements by looking their tag name up in fixed tables. The free functions
 * compare exactly and expect lower case, while TagInfo lowers the name first and then stores the
 * kind and a set of flags, so later questions cost no search. The tables overlap on purpose: one
 * tag may be block, raw text and white-space keeping at once, as "xmp" is.
 */
#include "platform/html/element_kind.h"

#include <algorithm>
#include <array>

#include "platform/base/text.h"

namespace lumexo {

namespace {

// The array size must match its entries: a larger N would leave empty names at the end, and an
// empty tag would then match them.
template <std::size_t N>
bool IsOneOf(std::u16string_view name, const std::array<std::u16string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ElementKind KindOfTag(std::u16string_view tag) {
    struct Entry {
        std::u16string_view tag;
        ElementKind kind;
    };
    static constexpr Entry kKinds[] = {
        {u"a", ElementKind::kAnchor},          {u"area", ElementKind::kArea},
        {u"img", ElementKind::kImage},         {u"embed", ElementKind::kEmbed},
        {u"frame", ElementKind::kFrame},       {u"iframe", ElementKind::kIFrame},
        {u"input", ElementKind::kInput},       {u"textarea", ElementKind::kTextArea},
        {u"select", ElementKind::kSelect},     {u"option", ElementKind::kOption},
        {u"div", ElementKind::kDiv},           {u"body", ElementKind::kBody},
        {u"frameset", ElementKind::kFrameSet}, {u"script", ElementKind::kScript},
        {u"style", ElementKind::kStyle},       {u"head", ElementKind::kHead},
        {u"base", ElementKind::kBase},         {u"br", ElementKind::kBr},
    };
    for (const auto& entry : kKinds) {
        if (entry.tag == tag)
            return entry.kind;
    }
    // Unlisted tags such as "p" or "td" are still valid elements; they have no kind of their own
    // and are told apart by name or flags.
    return ElementKind::kOther;
}

bool IsVoidElement(std::u16string_view tag) {
    static constexpr std::array<std::u16string_view, 18> kVoid = {
        u"area", u"base",  u"basefont", u"bgsound", u"br",   u"col",   u"embed",  u"frame", u"hr",
        u"img",  u"input", u"keygen",   u"link",    u"meta", u"param", u"source", u"track", u"wbr"};
    return IsOneOf(tag, kVoid);
}

// Table cells are not listed here, though "tr" is: TagInfo marks "td" and "th" with a flag of
// their own.
bool IsBlockElement(std::u16string_view tag) {
    static constexpr std::array<std::u16string_view, 45> kBlock = {
        u"address",  u"article",    u"aside",  u"blockquote", u"body",    u"caption",  u"center",
        u"dd",       u"details",    u"dialog", u"dir",        u"div",     u"dl",       u"dt",
        u"fieldset", u"figcaption", u"figure", u"footer",     u"form",    u"frameset", u"h1",
        u"h2",       u"h3",         u"h4",     u"h5",         u"h6",      u"header",   u"hgroup",
        u"hr",       u"html",       u"legend", u"li",         u"listing", u"main",     u"menu",
        u"nav",      u"ol",         u"option", u"p",          u"pre",     u"section",  u"table",
        u"tr",       u"ul",         u"xmp"};
    return IsOneOf(tag, kBlock);
}

bool IsTextElement(std::u16string_view tag) {
    static constexpr std::array<std::u16string_view, 18> kText = {
        u"a", u"abbr",  u"acronym", u"b",      u"big",    u"cite", u"code", u"em", u"font",
        u"i", u"small", u"span",    u"strike", u"strong", u"sub",  u"sup",  u"tt", u"u"};
    return IsOneOf(tag, kText);
}

// Differs from the raw text list: "title" is hidden but not raw, "xmp" is raw but shows, and
// "script" is both.
bool IsHiddenTextContainer(std::u16string_view tag) {
    static constexpr std::array<std::u16string_view, 9> kHidden = {
        u"head",     u"script",   u"style",   u"title", u"template",
        u"noscript", u"noframes", u"noembed", u"iframe"};
    return IsOneOf(tag, kHidden);
}

bool IsRawTextElement(std::u16string_view tag) {
    static constexpr std::array<std::u16string_view, 8> kRaw = {
        u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"plaintext", u"noscript"};
    return IsOneOf(tag, kRaw);
}

// For example, "PRE" is stored as "pre" with kind kOther and flags kBlock | kKeepsWhiteSpace (1 +
// 4 = 5), while "TD" gets only kTableCell (8).
TagInfo::TagInfo(std::u16string_view tagName) : m_name(AsciiLower(tagName)) {
    static constexpr std::array<std::u16string_view, 5> kKeepWhiteSpace = {
        u"pre", u"textarea", u"xmp", u"listing", u"plaintext"};
    // The lookups use m_name, not `tagName`, because they match lower case only.
    m_kind = KindOfTag(m_name);
    if (IsBlockElement(m_name))
        m_flags |= kBlock;
    if (IsHiddenTextContainer(m_name))
        m_flags |= kHidesText;
    if (IsOneOf(m_name, kKeepWhiteSpace))
        m_flags |= kKeepsWhiteSpace;
    if (m_name == u"td" || m_name == u"th")
        m_flags |= kTableCell;
    // The qualifier is needed: inside the class, the member IsTextElement, which takes no
    // argument, hides the free function.
    if (lumexo::IsTextElement(m_name))
        m_flags |= kTextElement;
}

}  // namespace lumexo
