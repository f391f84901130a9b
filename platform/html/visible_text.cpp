#include "platform/html/visible_text.h"

#include "platform/html/element_kind.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {

namespace {

bool IsCollapsibleSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

class TextWriter {
  public:
    void Text(std::u16string_view text, bool keepWhiteSpace) {
        if (keepWhiteSpace) {
            for (char16_t c : text) {
                if (c == u'\r')
                    continue;
                Flush();
                if (c == u'\n')
                    m_out += u"\r\n";
                else
                    m_out += c;
            }
            return;
        }
        // Each run of visible characters goes in whole; the white space before it becomes one
        // pending space.
        const char16_t* at = text.data();
        const char16_t* const end = at + text.size();
        while (at != end) {
            if (IsCollapsibleSpace(*at)) {
                if (m_pending == Pending::kNone)
                    m_pending = Pending::kSpace;
                ++at;
                continue;
            }
            const char16_t* run = at;
            while (at != end && !IsCollapsibleSpace(*at))
                ++at;
            Flush();
            m_out.append(run, static_cast<std::size_t>(at - run));
        }
    }
    void BlockBoundary() {
        if (m_cellStart)
            return;  // blocks at the start of a cell keep the cell's tab
        if (m_pending != Pending::kBreaks) {
            m_pending = Pending::kBreaks;
            m_breaks = 1;
        }
    }
    void LineBreak() {
        if (m_pending == Pending::kBreaks) {
            ++m_breaks;
        } else {
            m_pending = Pending::kBreaks;
            m_breaks = 1;
        }
    }
    // Breaks pending here come from inside the previous cell of the row: the tab wins.
    void CellSeparator() {
        m_pending = Pending::kTab;
        m_cellStart = true;
    }
    std::u16string Take() { return std::move(m_out); }

  private:
    enum class Pending { kNone, kSpace, kTab, kBreaks };

    void Flush() {
        if (!m_out.empty()) {
            switch (m_pending) {
                case Pending::kNone:
                    break;
                case Pending::kSpace:
                    m_out += u' ';
                    break;
                case Pending::kTab:
                    m_out += u'\t';
                    break;
                case Pending::kBreaks:
                    for (int i = 0; i < m_breaks; ++i)
                        m_out += u"\r\n";
                    break;
            }
        }
        m_pending = Pending::kNone;
        m_breaks = 0;
        m_cellStart = false;
    }

    std::u16string m_out;
    Pending m_pending = Pending::kNone;
    int m_breaks = 0;
    bool m_cellStart = false;
};

void WriteChildren(TextWriter& writer, const HtmlElement& element, bool keepWhiteSpace);

const HtmlElement* FirstElementChild(const HtmlElement& parent) {
    for (const auto& child : parent.ChildNodes()) {
        if (const HtmlElement* element = child->AsElement())
            return element;
    }
    return nullptr;
}

void WriteElement(TextWriter& writer, const HtmlElement& element, bool keepWhiteSpace) {
    const TagInfo& tag = element.Tag();
    if (tag.HidesText())
        return;
    if (tag.Kind() == ElementKind::kBr) {
        writer.LineBreak();
        return;
    }
    if (tag.IsTableCell()) {
        // A cell after another cell of its row is set apart by a tab.
        if (const HtmlElement* row = element.Parent(); row && FirstElementChild(*row) != &element)
            writer.CellSeparator();
    }
    bool block = tag.IsBlock();
    if (block)
        writer.BlockBoundary();
    WriteChildren(writer, element, keepWhiteSpace || tag.KeepsWhiteSpace());
    if (block)
        writer.BlockBoundary();
}

void WriteChildren(TextWriter& writer, const HtmlElement& element, bool keepWhiteSpace) {
    for (const auto& child : element.ChildNodes()) {
        if (child->Type() == HtmlNodeType::kText)
            writer.Text(static_cast<const HtmlTextNode&>(*child).Data(), keepWhiteSpace);
        else if (const HtmlElement* childElement = child->AsElement())
            WriteElement(writer, *childElement, keepWhiteSpace);
    }
}

}  // namespace

std::u16string VisibleText(const HtmlElement& element) {
    TextWriter writer;
    WriteChildren(writer, element, element.Tag().KeepsWhiteSpace());
    return writer.Take();
}

}  // namespace lumexo
