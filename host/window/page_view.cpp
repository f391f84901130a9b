/*
 * Shows one browser's document in a scrollable widget and keeps the two in step. Rebuild attaches
 * a listener that fills a shared log of changed nodes; when the event loop is about to wait and
 * the log holds something, RebuildIfChanged is queued, patches the layout tree and lays out one
 * table cell or the whole page. A frameset page has no layout of its own: a splitter of child
 * views stands in for it. Mouse events and the calls that click or type by id run the other way,
 * from a point or an id to a document element, and what they change comes back through the log.
 */
#include "host/window/page_view.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>

#include "host/engine/browser.h"
#include "host/engine/page_actions.h"
#include "host/window/page_shown.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/element_kind.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

// More changed nodes than this before the view looks are taken as a new page.
constexpr std::size_t kMostTrackedChanges = 256;
// Pixels moved by one single step of either scroll bar.
constexpr int kScrollStep = 20;

// The link or clickable element at or above `element`.
HtmlElement* ClickableAt(HtmlElement* element) {
    // An anchor counts only with an href, while an onclick attribute makes any kind of element
    // count. A click on bold text inside a link climbs from the bold element to the anchor; with
    // nothing clickable up to the root, or a null start, the result is null.
    for (HtmlElement* up = element; up; up = up->Parent()) {
        if ((up->Kind() == ElementKind::kAnchor && up->Href()) || up->HasAttribute(u"onclick"))
            return up;
    }
    return nullptr;
}

// Stricter than ClickableAt: an element with only an onclick has no address to show, so hovering
// passes it by and looks further up for an anchor.
HtmlElement* LinkAt(HtmlElement* element) {
    for (HtmlElement* up = element; up; up = up->Parent()) {
        if (up->Kind() == ElementKind::kAnchor && up->Href())
            return up;
    }
    return nullptr;
}

}  // namespace

PageView::PageView(QWidget* parent)
    : QAbstractScrollArea(parent), m_changes(std::make_shared<Changes>()) {
    SetWindowClassName(this, u"Internet Explorer_Server");
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and hovering over links
    // would go unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // paintEvent fills all it is asked to paint with the canvas, so the window underneath
    // need not fill that area of the backing store first (most of the window).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    // Before the thread waits, the page shows what the document holds now.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // The test keeps an idle loop idle: queueing without a change would start a new
                // turn before each wait, and the thread would never sleep.
                if (HasChanges())
                    QueueRebuild();
            });
}

PageView::~PageView() {
    // The document can outlive the view, so the view takes its listener off before it goes.
    Attach(nullptr);
}

void PageView::SetStatusSink(std::function<void(std::u16string_view)> sink) {
    m_statusSink = std::move(sink);
}

void PageView::Bind(BrowserC* browser) {
    m_browser = ComPtr<BrowserC>(browser);
    Rebuild();
}

// Moves the view from one document to another and starts an empty change log. The old pointer is
// compared with the browser's present document before it is used, because m_document does not own
// what it points to.
void PageView::Attach(HtmlDocument* document) {
    // A document that was replaced is gone with its listener; only a living one is told.
    if (m_document && m_browser && m_browser->GetDocument() == m_document)
        m_document->SetChangeListener(nullptr);
    m_document = document;
    m_changes = std::make_shared<Changes>();
    if (!document)
        return;
    // The listener holds the log weakly and never the view itself. Once m_changes is replaced, a
    // listener left behind on an earlier document finds no log and does nothing.
    std::weak_ptr<Changes> changes = m_changes;
    document->SetChangeListener([changes](const HtmlNode* node) {
        auto log = changes.lock();
        if (!log || log->whole)
            return;
        // A null node means that the change can't be pinned to one place. Entries are not checked
        // for duplicates, so 256 reports about the same node fill the log as well; the next one
        // drops the list and sets `whole`, after which further reports are ignored.
        if (!node || log->nodes.size() >= kMostTrackedChanges) {
            log->whole = true;
            log->nodes.clear();
            return;
        }
        log->nodes.push_back(std::const_pointer_cast<HtmlNode>(node->shared_from_this()));
    });
}

bool PageView::HasChanges() const {
    // With no browser, a document still attached counts as a change, so that the rebuild lets go
    // of it.
    if (!m_browser)
        return m_document != nullptr;
    return m_browser->GetDocument() != m_document || m_changes->whole || !m_changes->nodes.empty();
}

void PageView::QueueRebuild() {
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild runs, so that a change made during it can queue another turn.
        m_rebuildQueued = false;
        RebuildIfChanged();
    });
}

// Starts from the top: attach to the present document, set the old page aside, drop the old
// frameset, then show a page, a frameset or nothing. The build count goes up in all three cases.
void PageView::Rebuild() {
    HtmlDocument* document = m_browser ? m_browser->GetDocument() : nullptr;
    Attach(document);
    RetireShown();
    if (m_frameset)
        delete m_frameset.data();
    // The link belonged to the old page. A new element could come to lie at the same address and
    // be taken for the link already hovered.
    m_hoveredLink = nullptr;
    ++m_buildCount;
    // A document may have no body yet; the view then stays blank, and the next logged change leads
    // back here because m_shown is null.
    if (!document || !document->Body()) {
        UpdateScrollBars();
        viewport()->update();
        return;
    }
    if (document->Body()->Kind() == ElementKind::kFrameSet) {
        ShowFrameset();
        return;
    }
    m_shown = std::make_unique<PageShown>(*this, *m_browser.Get(), *document);
    m_shown->Tree().Build(*document);
    LayOutAll();
}

void PageView::RetireShown() {
    if (!m_shown)
        return;
    // Taking a long page's tree apart costs about as much as building it: that waits for a
    // later turn, after the next page was shown. Until then the old page holds still.
    m_shown->Retire();
    m_retired.push_back(std::move(m_shown));
    // Several pages may be set aside within one turn; the first timer to fire deletes them all,
    // and the later ones find the list empty.
    QTimer::singleShot(0, this, [this] { m_retired.clear(); });
}

void PageView::RebuildIfChanged() {
    if (!HasChanges())
        return;
    // Patching needs a tree of this same document. Framesets and pages without a body have no
    // m_shown, so each change to them builds from the top.
    if (!m_browser || m_browser->GetDocument() != m_document || !m_shown) {
        Rebuild();
        return;
    }
    // Nodes that died since they were logged are left out; the others are held by shared pointers
    // so that they stay alive while the tree is patched.
    std::vector<std::shared_ptr<HtmlNode>> nodes;
    for (const auto& weak : m_changes->nodes) {
        if (auto node = weak.lock())
            nodes.push_back(std::move(node));
    }
    const bool whole = m_changes->whole;
    // The log is emptied before Apply, so that a change reported while it runs is kept for the
    // next round instead of being wiped afterwards.
    m_changes->nodes.clear();
    m_changes->whole = false;
    m_shown->Drawing().Invalidate();
    switch (m_shown->Tree().Apply(*m_document, nodes, whole)) {
        case LayoutTree::Patch::kNone:
            return;
        case LayoutTree::Patch::kRebuilt:
            ++m_buildCount;
            LayOutAll();
            return;
        case LayoutTree::Patch::kSubtree:
            // LayOutCell tries the cheap way first and returns false when the change may move more
            // than the cell's row; then the whole page is laid out.
            if (m_shown->Tree().LayOutCell()) {
                // Nothing outside the cell's row moved; only new widgets need their places.
                if (m_shown->Tree().PatchMadeControls())
                    PlaceControls();
                viewport()->update();
            } else {
                LayOutAll();
            }
            return;
    }
}

void PageView::BuildAgain() {
    if (!m_shown || !m_document)
        return;
    if (!m_browser || m_browser->GetDocument() != m_document) {
        QueueRebuild();  // another page replaces this one: it is built from the top
        return;
    }
    // The build below reads the whole document, so the changes logged up to here are covered by it
    // and need no patch of their own.
    m_changes->nodes.clear();
    m_changes->whole = false;
    m_shown->Tree().Build(*m_document);
    ++m_buildCount;
    LayOutAll();
}

// The order matters: rendering gives the page its size, the size gives the scroll ranges, and
// setting a range can pull the scroll position back, which PlaceControls then reads.
void PageView::LayOutAll() {
    if (!m_shown || !m_shown->Layout())
        return;
    // Remembered so that resizeEvent can tell a change of width, which needs a new layout, from
    // one of height. The engine is given at least 1 pixel, even when the viewport has no width
    // yet.
    m_layoutWidth = viewport()->width();
    m_shown->Layout()->render(std::max(1, m_layoutWidth));
    m_shown->Drawing().Invalidate();
    ++m_fullLayoutCount;
    // A new range can make a scroll bar appear and narrow the viewport. resizeEvent then sees a
    // width other than m_layoutWidth and lays the page out again from within this call.
    UpdateScrollBars();
    PlaceControls();
    viewport()->update();
    // This closes a loop: the timer appends a part and calls LayOutAll, which queues the next one
    // until the tree has no more parts.
    if (m_shown->Tree().HasMoreParts())
        QueueNextPart();
}

bool PageView::HasMoreParts() const {
    return m_shown && m_shown->Tree().HasMoreParts();
}

void PageView::QueueNextPart() {
    // A timer of the event loop rather than a posted call: it fires once per turn, after the
    // window system's events of that turn, so that input and painting come between parts.
    if (!m_nextPart) {
        m_nextPart = new QTimer(this);
        m_nextPart->setSingleShot(true);
        m_nextPart->setInterval(0);
        connect(m_nextPart, &QTimer::timeout, this, [this] {
            // A page built again since starts its parts anew; one that was replaced has none.
            if (m_shown && m_shown->Tree().AppendNextPart())
                LayOutAll();
        });
    }
    // A timer already waiting is left alone, so several layouts in one turn still add only one
    // part.
    if (!m_nextPart->isActive())
        m_nextPart->start();
}

void PageView::ShowFrameset() {
    // A frame page: its frames share the area as the frameset's rows or columns divide it.
    HtmlElement* frameset = m_document->Body();
    auto* splitter =
        new QSplitter(frameset->HasAttribute(u"cols") ? Qt::Horizontal : Qt::Vertical, viewport());
    splitter->setChildrenCollapsible(false);
    for (const auto& host : m_document->FrameHosts()) {
        auto* frame = new PageView(splitter);
        // Each frame is a full PageView that builds its own page, so a frameset within a frame
        // nests by the same path. A host that is not a BrowserC casts to null, and its view stays
        // empty.
        frame->Bind(dynamic_cast<BrowserC*>(host));
    }
    splitter->setGeometry(viewport()->rect());
    splitter->show();
    m_frameset = splitter;
    UpdateScrollBars();
}

std::vector<PageView*> PageView::FrameViews() const {
    if (m_frameset) {
        std::vector<PageView*> views;
        for (QObject* child : m_frameset->children()) {
            // The splitter's children include its drag handles; the cast leaves only the views.
            if (auto* view = dynamic_cast<PageView*>(child))
                views.push_back(view);
        }
        return views;
    }
    return m_shown ? m_shown->FrameViews() : std::vector<PageView*>();
}

void PageView::UpdateScrollBars() {
    litehtml::document* layout = m_shown ? m_shown->Layout() : nullptr;
    const int width = layout ? layout->width() : 0;
    const int height = layout ? layout->height() : 0;
    // The range is the part of the page that does not fit: a page 1500 high in a viewport 600 high
    // scrolls from 0 to 900. A page that fits, or no layout at all, gives 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void PageView::PlaceControls() {
    if (m_shown && m_shown->HasControls())
        m_shown->PlaceControls(
            QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QColor canvas = m_shown ? m_shown->CanvasColor() : palette().color(QPalette::Base);
    // This fill comes before the early return because the viewport is declared opaque: Qt clears
    // nothing beneath it, so a view without a layout must still cover the area.
    painter.fillRect(event->rect(), canvas);
    litehtml::document* layout = m_shown ? m_shown->Layout() : nullptr;
    if (!layout)
        return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The engine draws in page coordinates. With the page scrolled down by 500, an exposed area at
    // y 0 becomes a clip at y 500, and the painter is shifted by -500 to bring it back.
    const QRect area = event->rect().translated(scroll);
    painter.translate(-scroll);
    const litehtml::position clip(area.x(), area.y(), area.width(), area.height());
    m_shown->Container().SetPainter(&painter);
    m_shown->Drawing().Draw(*layout, PageContainer::Handle(&painter), clip);
    // The painter lives on this function's stack, so the container must not keep its address after
    // the draw.
    m_shown->Container().SetPainter(nullptr);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_frameset)
        m_frameset->setGeometry(viewport()->rect());
    // Line breaks depend on the width alone: going from 800x600 to 800x700 needs only new scroll
    // ranges.
    if (m_shown && viewport()->width() != m_layoutWidth)
        LayOutAll();
    else
        UpdateScrollBars();
}

void PageView::scrollContentsBy(int dx, int dy) {
    // Scrolling moves what is painted and the widgets on it; nothing is laid out again.
    viewport()->scroll(dx, dy);
}

bool PageView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                OnClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            // The status text is cleared only if a link was under the pointer, so that leaving the
            // view does not wipe a text set for another reason.
            if (m_hoveredLink && m_statusSink)
                m_statusSink(u"");
            m_hoveredLink = nullptr;
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

HtmlElement* PageView::ElementAt(QPoint point) const {
    litehtml::document* layout = m_shown ? m_shown->Layout() : nullptr;
    if (!layout || !layout->root())
        return nullptr;
    // The engine wants both positions, on the page and in the viewport. At a vertical scroll of
    // 500, viewport point (10, 20) is page point (10, 520).
    const QPoint page =
        point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    litehtml::element::ptr hit =
        layout->root()->get_element_by_point(page.x(), page.y(), point.x(), point.y());
    return hit ? m_shown->Tree().ModelElement(hit.get()) : nullptr;
}

void PageView::OnMouseMove(QPoint point) {
    litehtml::document* layout = m_shown ? m_shown->Layout() : nullptr;
    if (!layout)
        return;
    const QPoint page =
        point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    litehtml::position::vector redraw;
    // True means that hover styles changed something visible. The whole viewport is repainted, and
    // the boxes in `redraw` are not used.
    if (layout->on_mouse_over(page.x(), page.y(), point.x(), point.y(), redraw))
        viewport()->update();
    HtmlElement* link = LinkAt(ElementAt(point));
    // Moves within the same link end here, so onmouseover fires once on entry and not for every
    // pixel.
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    viewport()->setToolTip(link ? ToQString(link->GetAttribute(u"title").value_or(u""))
                                : QString());
    if (!link) {
        if (m_statusSink)
            m_statusSink(u"");
        return;
    }
    // The page's own handler may set the status text; without one it shows the address.
    ComPtr<BrowserC> keep(m_browser);
    if (!link->FireEvent(u"onmouseover") && m_statusSink)
        m_statusSink(link->Href().value_or(u""));
}

void PageView::OnClick(QPoint point) {
    HtmlElement* target = ClickableAt(ElementAt(point));
    if (!target || !m_browser)
        return;
    ComPtr<BrowserC> keep(m_browser);
    if (!host::ClickElement(*m_browser.Get(), *target))
        Trace(u"page view: the element clicked is no longer in the page");
    // Queued rather than run here, so that the tree is not changed while the mouse event is still
    // being handled.
    QueueRebuild();
}

QString PageView::ShownText() const {
    litehtml::document* layout = m_shown ? m_shown->Layout() : nullptr;
    if (!layout || !layout->root())
        return {};
    litehtml::tstring text;
    layout->root()->get_text(text);
    return QString::fromStdString(text);
}

bool PageView::ClickElement(std::u16string_view id) {
    if (!m_browser)
        return false;
    // Brings widgets and tree up to date first, so that an element added a moment ago already has
    // its widget when it is looked up.
    RebuildIfChanged();
    PageElement found = FindPageElement(*m_browser.Get(), id);
    if (!found)
        return false;
    PageView* owner = this;
    QWidget* widget = m_shown ? m_shown->WidgetFor(found.element) : nullptr;
    for (PageView* frame : FrameViews()) {
        // An element of a frame's page has its widget in that frame's view, so the frames are
        // searched when this page has none for it.
        if (!widget && frame->m_shown)
            widget = frame->m_shown->WidgetFor(found.element);
        if (widget && !owner)
            owner = frame;
    }
    if (widget) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // The widget's own click signal does the work here, so the element is not clicked a
            // second time below.
            button->click();
            return true;
        }
        widget->setFocus(Qt::MouseFocusReason);
    }
    // The element may belong to a frame, so the click goes to the browser it was found in, and
    // that one is kept alive while page code runs.
    ComPtr<BrowserC> keep(found.browser);
    const bool clicked = host::ClickElement(*found.browser, *found.element);
    RebuildIfChanged();
    return clicked;
}

bool PageView::TypeIntoElement(std::u16string_view id, std::u16string_view text) {
    if (!m_browser)
        return false;
    RebuildIfChanged();
    PageElement found = FindPageElement(*m_browser.Get(), id);
    if (!found)
        return false;
    QWidget* widget = m_shown ? m_shown->WidgetFor(found.element) : nullptr;
    for (PageView* frame : FrameViews()) {
        if (!widget && frame->m_shown)
            widget = frame->m_shown->WidgetFor(found.element);
    }
    // Only these two widget kinds take typing. A missing widget casts to null and is refused here
    // too, which makes the calls below valid.
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    // Select what is there, so the typing replaces it as a person's would after a select-all.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->selectAll();
    else
        qobject_cast<QPlainTextEdit*>(widget)->selectAll();
    for (char16_t c : text) {
        // Key code 0 carries no key meaning; the edit widgets insert the text that the event
        // brings.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(widget, &release);
    }
    // With no text there is no key press to replace the selection, so a Delete key removes it:
    // typing an empty text empties the field.
    if (text.empty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(widget, &erase);
    }
    return true;
}

}  // namespace lumexo::host
