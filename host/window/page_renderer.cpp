/*
 * Builds Qt widgets from a page's element tree. Render first marks the elements with a control,
 * image or frame in their subtree. A body without one becomes a single text view; otherwise
 * RenderChildren gathers text as HTML for labels, sets controls beside it in lines, and hands
 * larger elements to RenderBlock, which recurses into cells, list items and frames. Links in the
 * text are numbers into m_links, which FollowLink resolves on a click. The marks must exist before
 * the walk, because an unmarked element is taken for plain text.
 */
#include "host/window/page_renderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "host/engine/page_actions.h"
#include "host/engine/url_loader.h"
#include "platform/base/text.h"
#include "platform/html/element_kind.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/html/html_text_node.h"
#include "platform/script/page_script.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

constexpr int kBlockSpacing = 6;
// Counted in characters of generated HTML, tags included. It is a threshold tested after a block
// has been appended, not a cap, so a label can exceed it by that whole block. Text beside an open
// line of widgets is not cut, since the pieces would land side by side.
constexpr qsizetype kLabelTextLimit = 8 * 1024;

// Decides what gets a widget of its own in a line. Hidden inputs do not, so they fall through to
// AppendRichText, which drops them. Images do, because their label must be reachable later, when
// the picture arrives.
bool IsControl(const HtmlElement& element) {
    switch (element.Kind()) {
        case ElementKind::kInput:
            return AsciiLower(element.InputType()) != u"hidden";
        case ElementKind::kSelect:
        case ElementKind::kTextArea:
        case ElementKind::kImage:
            return true;
        default:
            return element.TagName() == u"button";
    }
}

// Frames force widget layout on their ancestors as controls do, but they are kept apart from
// IsControl so that RenderChildren gives them a block instead of a place in a line.
bool IsFrameLike(const HtmlElement& element) {
    return element.IsFrameBase() || element.Kind() == ElementKind::kFrameSet;
}

// Page text has to pass through here before it joins label HTML, or a "<" typed in the page would
// be read as the start of a tag.
QString Escaped(std::u16string_view text) {
    return ToQString(text).toHtmlEscaped();
}

// White space collapsed as a browser shows it.
QString Collapsed(std::u16string_view text) {
    QString out;
    bool space = false;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0) {
            space = true;
            continue;
        }
        // A run of white space is written only when the next visible character arrives, so "a",
        // two spaces, a tab and "b" give "a b".
        if (space)
            out += QLatin1Char(' ');
        space = false;
        out += QChar(c);
    }
    // A trailing run still counts as one space: in "see <b>this</b>" the two words are separate
    // text nodes and would otherwise join as "seethis".
    if (space)
        out += QLatin1Char(' ');
    return out;
}

// Tags the rich-text label shows as they are.
bool IsRichTextTag(std::u16string_view tag) {
    // Matching is exact, and AppendRichText writes the bare tag name, so an element's attributes
    // are not carried into the label.
    static constexpr std::u16string_view kTags[] = {
        u"p",      u"div",   u"h1",    u"h2",    u"h3",     u"h4",    u"h5",  u"h6",
        u"ul",     u"ol",    u"li",    u"b",     u"strong", u"i",     u"em",  u"u",
        u"code",   u"tt",    u"pre",   u"br",    u"hr",     u"table", u"tr",  u"td",
        u"th",     u"thead", u"tbody", u"small", u"big",    u"sub",   u"sup", u"blockquote",
        u"center", u"font",  u"span",  u"dl",    u"dt",     u"dd"};
    for (auto known : kTags) {
        if (known == tag)
            return true;
    }
    return false;
}

// A label of page text. Layouts ask a wrapped label its height for a width many times while
// they settle; the text never changes after the label is made, so each answer is kept.
class TextLabel final : public QLabel {
  public:
    explicit TextLabel(const QString& html) : QLabel(html) {}
    int heightForWidth(int width) const override {
        auto it = m_heights.find(width);
        if (it == m_heights.end())
            it = m_heights.emplace(width, QLabel::heightForWidth(width)).first;
        return it->second;
    }

  private:
    // Mutable because heightForWidth is const. The width is the whole key, so a later change of
    // font or margins would leave stale heights here unless the map were cleared too.
    mutable std::map<int, int> m_heights;
};

}  // namespace

// Both arguments are kept by reference and must outlive the renderer. Pictures already in the
// cache are shown without a load.
PageRenderer::PageRenderer(PageRendererOwnerI& owner, std::map<QString, QPixmap>& imageCache)
    : m_owner(owner), m_imageCache(imageCache) {}

// Defined here because the header only declares UrlLoaderI, and destroying the pointers in
// m_imageLoads needs the complete type.
PageRenderer::~PageRenderer() = default;

// Finds what MakeControl registered in this rendering, image labels included. The table holds
// plain pointers that are not reset when a widget is deleted, so ask only while the rendered
// widgets exist.
QWidget* PageRenderer::WidgetFor(const HtmlElement* element) const {
    auto it = m_controls.find(element);
    return it == m_controls.end() ? nullptr : it->second;
}

bool PageRenderer::HoldsWidgets(const HtmlElement& element) const {
    auto it = m_holdsWidgets.find(&element);
    return it != m_holdsWidgets.end() && it->second;
}

// Adds nothing and returns false when the browser has no document or the document has no body.
// RenderFrame calls this again for each frame's browser, so one renderer holds the links and
// controls of the page and its frames together.
bool PageRenderer::Render(BrowserC& browser, QVBoxLayout* layout) {
    HtmlDocument* document = browser.GetDocument();
    if (!document || !document->Body())
        return false;
    // A frame renders in the middle of its parent page. Putting the outer browser back at the end
    // ties the links that follow the frame to their own page again.
    BrowserC* previous = m_currentBrowser;
    m_currentBrowser = &browser;
    // Which elements hold controls, images or frames (those are laid out as widgets; the
    // rest is rich text): children come after their parents in document order, so walking
    // backwards sees every child first.
    const auto& all = document->All().Elements();
    // For an input in a paragraph in a form, the input is marked first, the paragraph takes the
    // mark from it and the form from the paragraph, all in one pass.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        HtmlElement* element = *it;
        bool holds = IsControl(*element) || IsFrameLike(*element);
        // Reading a child that has no mark yet would enter it as false, so this relies on the
        // backward order.
        for (HtmlElement* child : element->Children())
            holds = holds || m_holdsWidgets[child];
        m_holdsWidgets[element] = holds;
    }
    HtmlElement* body = document->Body();
    bool fills = false;
    // The body can itself be the frame set. RenderBlock then makes the one box that sets its
    // frames in a row or a column.
    if (body->Kind() == ElementKind::kFrameSet) {
        RenderBlock(browser, *body, layout);
    } else if (!HoldsWidgets(*body)) {
        // A page of text alone is one rich-text view, which lays out only what is seen: long
        // pages show at once.
        QString html;
        for (const auto& child : body->ChildNodes())
            AppendRichText(*child, html, false);
        // The stretch gives the view all spare height, and it scrolls its own text, hence the true
        // result.
        layout->addWidget(MakeTextView(html), 1);
        fills = true;
    } else {
        RenderChildren(browser, *body, layout);
    }
    m_currentBrowser = previous;
    return fills;
}

QTextBrowser* PageRenderer::MakeTextView(const QString& html) {
    auto* view = new QTextBrowser();
    view->setObjectName(QStringLiteral("page-text"));
    view->setFrameShape(QFrame::NoFrame);
    // Left on, the text view would handle "#3" itself as a place in its own text; the click has to
    // reach FollowLink.
    view->setOpenLinks(false);
    view->setHtml(html);
    // The URL prints back as "#3", the form a label's link has too, so both kinds of text share
    // one handler. The connection lasts as long as the view and uses the renderer, which must
    // therefore exist while the view can be clicked.
    QObject::connect(view, &QTextBrowser::anchorClicked, view,
                     [this](const QUrl& link) { FollowLink(link.toString()); });
    return view;
}

void PageRenderer::FollowLink(const QString& link) {
    bool ok = false;
    // Skips the "#", so "#12" asks for entry 12. Text that is no number or lies past the end of
    // the table is ignored.
    const std::size_t index = link.mid(1).toULongLong(&ok);
    if (!ok || index >= m_links.size())
        return;
    // The anchor may have left the document since the page was rendered; the table does not keep
    // it alive, and a click on its leftover text then does nothing.
    auto node = m_links[index].first.lock();
    BrowserC* owner = m_links[index].second;
    if (!node || !node->AsElement() || !owner)
        return;
    // A click can navigate or run script, so the browser is held until ClickElement has returned.
    // The owner is told last and sees the page as the click left it.
    ComPtr<BrowserC> keep(owner);
    ClickElement(*owner, *node->AsElement());
    m_owner.OnUserAction();
}

// A run of content laid out in reading order: rich text gathers until a control needs a
// place beside it (a line of widgets) or a block with controls needs its own box.
struct PageRenderer::Flow {
    PageRenderer& renderer;
    BrowserC& browser;
    QVBoxLayout* out;
    QString html;
    // The open line of widgets, or null while content goes straight into the column. The column's
    // layout owns it once it is added, so dropping the pointer only closes it.
    QHBoxLayout* line = nullptr;

    void FlushText() {
        // White space alone, such as the line ends between two controls, or a single break would
        // make an empty label that takes up room, so neither becomes one. The pending text is
        // cleared in either case.
        const QString text = html.trimmed();
        html.clear();
        if (text.isEmpty() || text == QLatin1String("<br>"))
            return;
        QLabel* label = renderer.MakeTextLabel(browser, text);
        if (line)
            line->addWidget(label);
        else
            out->addWidget(label);
    }
    void AddInlineWidget(QWidget* widget) {
        // The line is opened before the text is flushed, so that the text lands in it: for "Name"
        // followed by an input, the label and the field share one line.
        if (!line) {
            line = new QHBoxLayout();
            line->setSpacing(4);
            out->addLayout(line);
        }
        FlushText();
        line->addWidget(widget);
    }
    void EndLine() {
        // Text after the last control still belongs to this line and must be flushed before the
        // line is let go. The stretch then keeps the widgets together at the left.
        FlushText();
        if (line)
            line->addStretch(1);
        line = nullptr;
    }
};

// Sends each child one of three ways: text to the flow, a control into the line, and any other
// element holding widgets to a block of its own. "Name", an input, a break, "Age" and an input
// give two lines of label and field. An inline element around a control, such as B, takes the
// third way and so ends the line.
void PageRenderer::RenderChildren(BrowserC& browser, HtmlElement& parent, QVBoxLayout* out) {
    Flow flow{*this, browser, out, {}, nullptr};
    for (const auto& node : parent.ChildNodes()) {
        HtmlElement* element = node->AsElement();
        if (!element || !HoldsWidgets(*element)) {
            if (element && element->Kind() == ElementKind::kBr) {
                // A line break ends the text before it: a control after it starts a new line.
                if (flow.line)
                    flow.EndLine();
                else
                    flow.FlushText();
                // The break is not written to the text, since the next label or line starts below
                // anyway. Several breaks in a row therefore add no empty lines.
                continue;
            }
            AppendRichText(*node, flow.html, false);
            // A label lays its whole text out at every resize: long pages are shown as a
            // column of labels of a bounded size, cut between blocks.
            if (!flow.line && flow.html.size() > kLabelTextLimit && element &&
                IsBlockElement(element->TagName()))
                flow.FlushText();
            continue;
        }
        if (IsControl(*element)) {
            if (QWidget* control = MakeControl(browser, *element))
                flow.AddInlineWidget(control);
            continue;
        }
        // The block goes straight into the column, so pending text has to be placed first or it
        // would appear below the block instead of above it.
        flow.EndLine();
        RenderBlock(browser, *element, out);
    }
    flow.EndLine();
}

// Reached for elements that hold widgets and for a body that is a frame set. Tables and lists of
// text alone do not come here; they stay rich text in AppendRichText.
void PageRenderer::RenderBlock(BrowserC& browser, HtmlElement& element, QVBoxLayout* out) {
    const std::u16string& tag = element.TagName();
    if (element.Kind() == ElementKind::kFrameSet) {
        // The presence of the attribute alone decides: with cols the frames stand side by side,
        // without it they are stacked. The sizes it lists are not read.
        const bool columns = element.HasAttribute(u"cols");
        auto* box = new QWidget();
        QBoxLayout* layout = columns ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                     : static_cast<QBoxLayout*>(new QVBoxLayout(box));
        layout->setContentsMargins(0, 0, 0, 0);
        // Frames take the page's whole height.
        out->addWidget(box, 100);
        HtmlDocument* document = element.Document();
        const auto& hosts = document ? document->FrameHosts() : std::vector<DocumentHostI*>();
        std::size_t index = 0;
        for (HtmlElement* frame : document->All().Elements()) {
            if (!frame->IsFrameBase())
                continue;
            // An ancestor at any depth counts, so the frames of a nested set go into this same
            // box.
            bool inside = false;
            for (HtmlElement* up = frame->Parent(); up; up = up->Parent())
                inside = inside || up == &element;
            if (inside && index < hosts.size())
                RenderFrame(dynamic_cast<BrowserC*>(hosts[index]), layout);
            // Frames outside the set are counted too, because the hosts are listed for the whole
            // document: if the set holds the second and third of three frames, it uses hosts 1 and
            // 2.
            ++index;
        }
        return;
    }
    if (element.IsFrameBase()) {
        HtmlDocument* document = element.Document();
        // Counts the frames that come before this one in the document, which is its place in the
        // host list: the third frame has two before it and shows hosts[2].
        std::size_t index = 0;
        for (HtmlElement* frame : document->All().Elements()) {
            if (frame == &element)
                break;
            if (frame->IsFrameBase())
                ++index;
        }
        const auto& hosts = document->FrameHosts();
        if (index < hosts.size())
            RenderFrame(dynamic_cast<BrowserC*>(hosts[index]), out);
        return;
    }
    if (tag == u"table") {
        auto* table = new QFrame();
        table->setFrameShape(QFrame::Box);
        auto* grid = new QGridLayout(table);
        grid->setSpacing(2);
        int row = 0;
        std::vector<HtmlElement*> rows;
        // Searching by tag also finds the rows inside THEAD and TBODY, which are not direct
        // children of the table.
        for (HtmlElement* child : element.GetElementsByTagName(u"tr").Elements())
            rows.push_back(child);
        for (HtmlElement* tr : rows) {
            int column = 0;
            for (HtmlElement* cell : tr->Children()) {
                if (cell->TagName() != u"td" && cell->TagName() != u"th")
                    continue;
                auto* cellBox = new QFrame();
                cellBox->setFrameShape(QFrame::StyledPanel);
                auto* cellLayout = new QVBoxLayout(cellBox);
                cellLayout->setContentsMargins(3, 2, 3, 2);
                RenderChildren(browser, *cell, cellLayout);
                // A cell with colspan 2 in column 1 covers columns 1 and 2, and the next one
                // starts at 3. Values below 1 are raised to 1, so that the column always moves on
                // and no two cells of a row start in the same place.
                const int span =
                    std::max(1, IntegerOfText(cell->GetAttribute(u"colspan").value_or(u"1")));
                grid->addWidget(cellBox, row, column, 1, span);
                column += span;
            }
            ++row;
        }
        // Left alignment keeps the table at its natural width; without it the frame would stretch
        // across the whole column.
        out->addWidget(table, 0, Qt::AlignLeft);
        return;
    }
    if (tag == u"ul" || tag == u"ol") {
        int number = 1;
        // Each child element is taken as an item, whatever its tag. The counter moves on only in
        // an ordered list, as the other branch never evaluates it.
        for (HtmlElement* item : element.Children()) {
            auto* row = new QHBoxLayout();
            auto* bullet = new QLabel(tag == u"ol" ? QString::number(number++) + QLatin1Char('.')
                                                   : QStringLiteral("\u2022"));
            // Aligned to the top, the mark stays beside the first line of a tall item, and the
            // fixed width makes the contents of all items start at the same place.
            bullet->setAlignment(Qt::AlignTop | Qt::AlignRight);
            bullet->setFixedWidth(24);
            row->addWidget(bullet);
            auto* content = new QVBoxLayout();
            RenderChildren(browser, *item, content);
            row->addLayout(content, 1);
            out->addLayout(row);
        }
        return;
    }
    // Any other block (paragraph, division, form, heading with a control, ...) is a box of
    // its own content.
    auto* box = new QVBoxLayout();
    box->setSpacing(2);
    RenderChildren(browser, element, box);
    out->addLayout(box);
    if (tag == u"p" || tag == u"form")
        out->addSpacing(kBlockSpacing);
}

// A null frame, or one whose page has no body yet, still gets its sunken box, so the frame's place
// in the page stays visible.
void PageRenderer::RenderFrame(BrowserC* frame, QBoxLayout* out) {
    auto* box = new QFrame();
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    if (frame)
        Render(*frame, layout);
    layout->addStretch(1);
    out->addWidget(box, 1);
}

QLabel* PageRenderer::MakeTextLabel(BrowserC&, const QString& html) {
    auto* label = new TextLabel(html);
    // Stated instead of left to detection: text without tags, such as "a &amp; b", could be taken
    // for plain text and show its entity as it is written.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Allows links to be used but not text to be selected. The label emits linkActivated only as
    // long as it does not open links itself.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [this](const QString& link) { FollowLink(link); });
    return label;
}

// Writes a node and everything below it as HTML. An element that matches no branch adds no tags of
// its own, but its contents still appear.
void PageRenderer::AppendRichText(const HtmlNode& node, QString& html, bool preformatted) {
    if (node.Type() == HtmlNodeType::kComment)
        return;
    if (node.Type() == HtmlNodeType::kText) {
        const auto& text = static_cast<const HtmlTextNode&>(node).Data();
        html += preformatted ? Escaped(text) : Collapsed(text).toHtmlEscaped();
        return;
    }
    const HtmlElement& element = *node.AsElement();
    const std::u16string& tag = element.TagName();
    if (IsHiddenTextContainer(tag) || tag == u"title")
        return;
    if (element.Kind() == ElementKind::kInput)
        return;  // hidden inputs show nothing
    QString open;
    QString close;
    if (element.Kind() == ElementKind::kAnchor && element.Href()) {
        // The element is recorded, not its address, so that following the link is a real click on
        // the anchor in the browser whose page is being rendered.
        m_links.emplace_back(std::const_pointer_cast<HtmlNode>(element.shared_from_this()),
                             m_currentBrowser);
        // The entry was added just above, so the third link of a rendering gets "#2".
        open = QStringLiteral("<a href=\"#%1\">").arg(m_links.size() - 1);
        close = QStringLiteral("</a>");
    } else if (tag == u"table") {
        open = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
        close = QStringLiteral("</table>");
    } else if (tag == u"br" || tag == u"hr") {
        html += QStringLiteral("<%1>").arg(ToQString(tag));
        return;
    } else if (IsRichTextTag(tag)) {
        open = QStringLiteral("<%1>").arg(ToQString(tag));
        close = QStringLiteral("</%1>").arg(ToQString(tag));
    } else if (IsBlockElement(tag)) {
        // Block elements the label does not know become a DIV, so that their text still starts on
        // a new line.
        open = QStringLiteral("<div>");
        close = QStringLiteral("</div>");
    }
    html += open;
    // Passed down to all descendants: text in a B inside PRE keeps its spaces and line ends too.
    const bool pre = preformatted || tag == u"pre" || tag == u"textarea";
    for (const auto& child : element.ChildNodes())
        AppendRichText(*child, html, pre);
    html += close;
}

// Makes the widget without a parent; the layout the caller adds it to takes it over. The handlers
// change the element first and notify the owner second, since the owner counts on the document
// holding the new value.
QWidget* PageRenderer::MakeControl(BrowserC& browser, HtmlElement& element) {
    std::weak_ptr<HtmlNode> weak = element.shared_from_this();
    BrowserC* owner = &browser;
    QWidget* widget = nullptr;
    // Runs an action on the element only if it still exists. The weak pointer keeps a widget from
    // holding a removed element alive, and the browser is held because the action may navigate.
    auto act = [this, weak, owner](auto&& action) {
        auto node = weak.lock();
        if (!node || !node->AsElement())
            return;
        ComPtr<BrowserC> keep(owner);
        action(*node->AsElement());
    };
    // Empty for anything but an INPUT, so the comparisons with type names below cannot match other
    // elements.
    const std::u16string type = element.Kind() == ElementKind::kInput ? element.InputType() : u"";
    if (element.Kind() == ElementKind::kImage) {
        // The alt text stands until a picture replaces it, and stays if none comes. It is escaped
        // because a label may take its text for HTML.
        auto* label = new QLabel(Escaped(element.GetAttribute(u"alt").value_or(u"[image]")));
        widget = label;
        const std::u16string source = element.Src().value_or(u"");
        const QString key = ToQString(source);
        if (auto cached = m_imageCache.find(key); cached != m_imageCache.end()) {
            label->setPixmap(cached->second);
        } else if (!source.empty()) {
            // The label can be deleted while the picture loads. The pointer then turns null, and
            // the picture still goes into the cache.
            QPointer<QLabel> target(label);
            m_imageLoads.push_back(StartLoad(
                source, browser.Services().Loading(), [this, target, key](LoadResult result) {
                    // A failed load or data that is no picture leaves the alt text and caches
                    // nothing, so a later rendering asks for it again.
                    QPixmap pixmap;
                    if (!result.ok ||
                        !pixmap.loadFromData(reinterpret_cast<const uchar*>(result.body.data()),
                                             static_cast<int>(result.body.size())))
                        return;
                    m_imageCache[key] = pixmap;
                    if (target)
                        target->setPixmap(pixmap);
                }));
        }
    } else if (type == u"checkbox" || type == u"radio") {
        QAbstractButton* box = type == u"checkbox"
                                   ? static_cast<QAbstractButton*>(new QCheckBox())
                                   : static_cast<QAbstractButton*>(new QRadioButton());
        // Qt makes radio buttons with the same parent exclude each other, whatever group the page
        // puts them in. With that off, Qt does not uncheck the others by itself.
        box->setAutoExclusive(false);
        box->setChecked(element.Checked());
        // The clicked signal comes from user clicks and not from setChecked, so showing the
        // element's state does not count as a click on it.
        QObject::connect(box, &QAbstractButton::clicked, box, [this, act, owner](bool) {
            act([owner](HtmlElement& e) { ClickElement(*owner, e); });
            m_owner.OnUserAction();
        });
        widget = box;
    } else if (type == u"submit" || type == u"button" || type == u"reset" || type == u"image" ||
               element.TagName() == u"button") {
        QString caption = ToQString(element.Value().value_or(u""));
        // A BUTTON is captioned by the text it contains; its value is not shown.
        if (element.TagName() == u"button")
            caption = ToQString(element.InnerText());
        if (caption.isEmpty())
            caption = type == u"reset" ? QStringLiteral("Reset") : QStringLiteral("Submit");
        auto* button = new QPushButton(caption);
        QObject::connect(button, &QPushButton::clicked, button, [this, act, owner](bool) {
            act([owner](HtmlElement& e) { ClickElement(*owner, e); });
            m_owner.OnUserAction();
        });
        widget = button;
    } else if (element.Kind() == ElementKind::kSelect) {
        auto* combo = new QComboBox();
        for (HtmlElement* option : element.Options())
            combo->addItem(ToQString(option->Text()));
        combo->setCurrentIndex(element.SelectedIndex());
        // The activated signal comes only from a choice by the user, including choosing the
        // current entry again, and not from setCurrentIndex above.
        QObject::connect(combo, &QComboBox::activated, combo, [this, act](int index) {
            act([index](HtmlElement& e) { e.SetSelectedIndex(index); });
            m_owner.OnUserAction();
        });
        widget = combo;
    } else if (element.Kind() == ElementKind::kTextArea) {
        auto* edit = new QPlainTextEdit(ToQString(element.Value().value_or(u"")));
        // Without the attribute the box has 3 rows, and it never has fewer than 2. At a line
        // spacing of 16 pixels, 3 rows make it 3 * 16 + 12 = 60 high.
        const int rows = std::max(2, IntegerOfText(element.GetAttribute(u"rows").value_or(u"3")));
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * rows + 12);
        // This signal also fires when code sets the text, so the first value is passed to the
        // constructor, before the connection exists. It carries no text, hence the read from the
        // widget.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, act, edit] {
            act([edit](HtmlElement& e) { e.SetValue(FromQString(edit->toPlainText())); });
            m_owner.OnUserEdit();
        });
        widget = edit;
    } else {
        // Input types not handled above end up here as a one-line field, unknown ones included.
        auto* edit = new QLineEdit(ToQString(element.Value().value_or(u"")));
        if (type == u"password")
            edit->setEchoMode(QLineEdit::Password);
        const int size = IntegerOfText(element.GetAttribute(u"size").value_or(u"20"));
        // With characters 7 pixels wide on average, the default size of 20 gives 20 * 7 + 12 =
        // 152. Sizes below 4 are raised to 4, so the field stays usable.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * std::max(4, size) + 12);
        // Unlike textChanged, textEdited is not emitted when code sets the text, so only the
        // user's typing is written to the element.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, act](const QString& text) {
            act([&text](HtmlElement& e) { e.SetValue(FromQString(text)); });
            m_owner.OnUserEdit();
        });
        widget = edit;
    }
    widget->setObjectName(ToQString(element.Id()));
    m_controls[&element] = widget;
    return widget;
}

}  // namespace lumexo::host
