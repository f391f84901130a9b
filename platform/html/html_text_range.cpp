/*
 * Keeps two offsets into the document's text and clamps them to its current length at each read,
 * so a change of content needs no update here. Reading, searching and comparing go through the
 * clamped ends, while the methods that move the range write the stored offsets only after their
 * checks have passed. Without a document both ends read as 0.
 */
#include "platform/html/html_text_range.h"

#include <algorithm>

#include "platform/html/html_document.h"
#include "platform/html/html_element.h"

namespace lumexo {

// Ends given in reverse are swapped. Clamping both to one length keeps their order, so End() -
// Start() cannot wrap below zero.
HtmlTextRange::HtmlTextRange(const HtmlDocument* document, std::size_t start, std::size_t end)
    : m_document(document), m_start(std::min(start, end)), m_end(std::max(start, end)) {}

std::size_t HtmlTextRange::TextLength() const {
    return m_document ? m_document->Text().size() : 0;
}

std::size_t HtmlTextRange::Start() const {
    // Offsets 5 and 20 read as 5 and 8 over 8 characters, and as 3 and 3, an empty range, over 3.
    return std::min(m_start, TextLength());
}

std::size_t HtmlTextRange::End() const {
    return std::min(m_end, TextLength());
}

std::u16string HtmlTextRange::Text() const {
    if (!m_document)
        return u"";
    return m_document->Text().substr(Start(), End() - Start());
}

bool HtmlTextRange::MoveToElementText(const HtmlElement& element) {
    if (!m_document || element.Document() != m_document)
        return false;
    const HtmlElement* body = m_document->Body();
    bool insideBody = false;
    for (const HtmlElement* node = &element; node; node = node->Parent()) {
        if (node == body) {
            insideBody = true;
            break;
        }
    }
    if (!insideBody)
        return false;
    // The element's offsets date from the last layout, so this has to run before they are read.
    m_document->LayOutText();
    m_start = element.m_textStart;
    m_end = element.m_textEnd;
    return true;
}

bool HtmlTextRange::FindText(std::u16string_view text) {
    if (!m_document || text.empty())
        return false;
    std::u16string_view all = m_document->Text();
    std::u16string_view inside = all.substr(Start(), End() - Start());
    std::size_t at = inside.find(text);
    if (at == std::u16string_view::npos)
        return false;
    // The match position counts from the clamped start, not from the beginning of the document's
    // text.
    m_start = Start() + at;
    m_end = m_start + text.size();
    return true;
}

std::optional<int> HtmlTextRange::CompareEndPoints(std::u16string_view how,
                                                   const HtmlTextRange& other) const {
    if (m_document != other.m_document)
        return std::nullopt;
    std::size_t mine = 0;
    std::size_t theirs = 0;
    if (how == u"StartToEnd") {
        mine = Start();
        theirs = other.End();
    } else if (how == u"StartToStart") {
        mine = Start();
        theirs = other.Start();
    } else if (how == u"EndToStart") {
        mine = End();
        theirs = other.Start();
    } else if (how == u"EndToEnd") {
        mine = End();
        theirs = other.End();
    } else {
        return std::nullopt;
    }
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

}  // namespace lumexo
