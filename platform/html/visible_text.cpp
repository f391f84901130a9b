/*
 * Walks the subtree below an element in document order and writes its text with collapsed white
 * space, line breaks and cell tabs. WriteElement and WriteChildren call each other down the tree
 * and report text and boundaries to a TextWriter, which holds a separator back until more text
 * follows it. The writer passes its output to a sink that either collects a string or compares it
 * with an expected text. Both public functions run the same walk, so they agree on what the text
 * is.
 */
#include "platform/html/visible_text.h"

#include "platform/html/element_kind.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"

namespace lumexo {

namespace {

// The no-break space is not in this list, so it is written like a visible character and never
// merged.
bool IsCollapsibleSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Where the text goes: a string, or a comparison with an expected text that needs no copy.
class StringSink {
  public:
    bool Empty() const { return m_out.empty(); }
    bool Done() const { return false; }
    void Append(std::u16string_view text) { m_out.append(text); }
    std::u16string Take() { return std::move(m_out); }

  private:
    std::u16string m_out;
};

// m_matched counts the units of m_expected already confirmed. It never passes the end of
// m_expected, which keeps the substr call in Append within range.
class MatchSink {
  public:
    explicit MatchSink(std::u16string_view expected) : m_expected(expected) {}
    bool Empty() const { return m_matched == 0; }
    // A mismatch cannot be taken back: the text only grows.
    bool Done() const { return m_mismatch; }
    void Append(std::u16string_view text) {
        // substr cuts its count at the end, so text longer than what remains compares unequal:
        // with "ab" expected and 1 unit matched, appending "bc" compares "b" with "bc".
        if (m_mismatch || m_expected.substr(m_matched, text.size()) != text) {
            m_mismatch = true;
            return;
        }
        m_matched += text.size();
    }
    // The length test turns down output that is only a beginning of the expected text, such as
    // "ab" for "abc".
    bool Matches() const { return !m_mismatch && m_matched == m_expected.size(); }

  private:
    std::u16string_view m_expected;
    std::size_t m_matched = 0;
    bool m_mismatch = false;
};

// Holds at most one kind of separator between two runs of text. The state outlives a single Text
// call, so white space that ends one text node and starts the next still gives one space.
template <typename Sink>
class TextWriter {
  public:
    explicit TextWriter(Sink& sink) : m_sink(sink) {}

    bool Done() const { return m_sink.Done(); }

    void Text(std::u16string_view text, bool keepWhiteSpace) {
        if (keepWhiteSpace) {
            for (char16_t c : text) {
                // Dropping "\r" and writing "\n" as "\r\n" keeps an existing "\r\n" pair from
                // becoming two line ends.
                if (c == u'\r')
                    continue;
                Flush();
                if (c == u'\n')
                    m_sink.Append(u"\r\n");
                else
                    m_sink.Append(std::u16string_view(&c, 1));
            }
            return;
        }
        // Each run of visible characters goes in whole, with the runs after it that are set
        // apart by one plain space each (text that already reads as it is shown); the white
        // space before a run becomes one pending space.
        const char16_t* at = text.data();
        const char16_t* const end = at + text.size();
        while (at != end) {
            if (IsCollapsibleSpace(*at)) {
                // A space never replaces a pending tab or break: "a", br, " b" gives "a\r\nb",
                // with no space after the line end.
                if (m_pending == Pending::kNone)
                    m_pending = Pending::kSpace;
                ++at;
                continue;
            }
            const char16_t* run = at;
            // For "a b  c" the run is "a b": the single space is stepped over together with the
            // "b" after it, while the double space ends the run and becomes pending. A space at
            // the end of the text also ends the run, as what follows is not known yet.
            while (at != end) {
                if (!IsCollapsibleSpace(*at))
                    ++at;
                else if (*at == u' ' && at + 1 != end && !IsCollapsibleSpace(at[1]))
                    at += 2;
                else
                    break;
            }
            Flush();
            m_sink.Append(std::u16string_view(run, static_cast<std::size_t>(at - run)));
        }
    }
    // Neighbouring boundaries share one break, so the end of one div and the start of the next
    // give a single line end. Breaks already counted by LineBreak stay as they are.
    void BlockBoundary() {
        if (m_cellStart)
            return;  // blocks at the start of a cell keep the cell's tab
        if (m_pending != Pending::kBreaks) {
            m_pending = Pending::kBreaks;
            m_breaks = 1;
        }
    }
    // Unlike a block boundary, each br adds a break to those pending: a closed div followed by br
    // leaves two, hence one empty line.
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

  private:
    enum class Pending { kNone, kSpace, kTab, kBreaks };

    // Called only when text is about to be written, so a separator after the last text is never
    // output. With an empty sink the separator is dropped but the state is still cleared, which
    // removes leading ones.
    void Flush() {
        if (!m_sink.Empty()) {
            switch (m_pending) {
                case Pending::kNone:
                    break;
                case Pending::kSpace:
                    m_sink.Append(u" ");
                    break;
                case Pending::kTab:
                    m_sink.Append(u"\t");
                    break;
                case Pending::kBreaks:
                    for (int i = 0; i < m_breaks; ++i)
                        m_sink.Append(u"\r\n");
                    break;
            }
        }
        m_pending = Pending::kNone;
        m_breaks = 0;
        m_cellStart = false;
    }

    Sink& m_sink;
    Pending m_pending = Pending::kNone;
    int m_breaks = 0;
    // Set from CellSeparator until the next Flush.
    bool m_cellStart = false;
};

template <typename Writer>
void WriteChildren(Writer& writer, const HtmlElement& element, bool keepWhiteSpace);

// Text nodes are skipped, so white space between the row tag and its first cell does not make that
// cell look like a later one.
const HtmlElement* FirstElementChild(const HtmlElement& parent) {
    for (const auto& child : parent.ChildNodes()) {
        if (const HtmlElement* element = child->AsElement())
            return element;
    }
    return nullptr;
}

template <typename Writer>
void WriteElement(Writer& writer, const HtmlElement& element, bool keepWhiteSpace) {
    const TagInfo& tag = element.Tag();
    if (tag.HidesText())
        return;
    if (tag.Kind() == ElementKind::kBr) {
        writer.LineBreak();
        return;
    }
    // This must precede the BlockBoundary call below, which leaves the tab alone only once
    // m_cellStart is set.
    if (tag.IsTableCell()) {
        // A cell after another cell of its row is set apart by a tab.
        if (const HtmlElement* row = element.Parent(); row && FirstElementChild(*row) != &element)
            writer.CellSeparator();
    }
    bool block = tag.IsBlock();
    if (block)
        writer.BlockBoundary();
    // Once an ancestor within the walk keeps white space, everything below it does too.
    WriteChildren(writer, element, keepWhiteSpace || tag.KeepsWhiteSpace());
    if (block)
        writer.BlockBoundary();
}

template <typename Writer>
void WriteChildren(Writer& writer, const HtmlElement& element, bool keepWhiteSpace) {
    for (const auto& child : element.ChildNodes()) {
        // After a mismatch this ends the loop at each level of the recursion, so the rest of the
        // tree is not visited.
        if (writer.Done())
            return;
        if (child->Type() == HtmlNodeType::kText)
            writer.Text(static_cast<const HtmlTextNode&>(*child).Data(), keepWhiteSpace);
        else if (const HtmlElement* childElement = child->AsElement())
            WriteElement(writer, *childElement, keepWhiteSpace);
    }
}

}  // namespace

// The walk starts at the children, so the element's own tag decides only about white space; its
// HidesText and IsBlock are not asked.
std::u16string VisibleText(const HtmlElement& element) {
    StringSink sink;
    TextWriter writer(sink);
    WriteChildren(writer, element, element.Tag().KeepsWhiteSpace());
    return sink.Take();
}

bool VisibleTextIs(const HtmlElement& element, std::u16string_view expected) {
    MatchSink sink(expected);
    TextWriter writer(sink);
    WriteChildren(writer, element, element.Tag().KeepsWhiteSpace());
    return sink.Matches();
}

}  // namespace lumexo
