/*
 * Shows a page laid out by litehtml and keeps real widgets for its form controls and inline
 * frames. PrepareControl makes or refreshes an element's widget and returns its size;
 * PlaceControls later draws the layout without painting, collects the boxes reported to
 * ControlPlaced, and moves the widgets there. Widgets are found by element address, with a weak
 * pointer to tell a dead element from a new one. Pictures and style sheets that arrive late make
 * the view repaint, lay out or build again until Retire is called.
 */
#include "host/window/page_shown.h"

#include <litehtml.h>
#include <litehtml/background.h>

#include <QScrollBar>

#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "host/page/user_agent_css.h"
#include "host/window/page_controls.h"
#include "host/window/page_view.h"
#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

// Each side is replaced separately: an inline frame that names only a width of 400 becomes 400 by
// 150.
constexpr QSize kDefaultFrameSize(300, 150);

// The browser of an inline frame: frames are attached in document order.
BrowserC* FrameBrowserOf(const HtmlElement& frame) {
    HtmlDocument* document = frame.Document();
    if (!document)
        return nullptr;
    std::size_t index = 0;
    for (HtmlElement* each : document->All().Elements()) {
        if (each == &frame)
            break;
        if (each->IsFrameBase())
            ++index;
    }
    const auto& hosts = document->FrameHosts();
    // Null when no host stands at the frame's place in the list or when the host there is not a
    // BrowserC.
    return index < hosts.size() ? dynamic_cast<BrowserC*>(hosts[index]) : nullptr;
}

}  // namespace

// Made on first use and never deleted, so the master style sheet is loaded once. Pages share it,
// so nothing that belongs to one page may be loaded into it.
litehtml::context& SharedLayoutContext() {
    static litehtml::context* context = [] {
        auto* made = new litehtml::context();
        made->load_master_stylesheet(UserAgentStyleSheet());
        return made;
    }();
    return *context;
}

// The callbacks use the view and the document directly, so both must outlive this object.
PageShown::PageShown(PageView& view, BrowserC& browser, HtmlDocument& document)
    : m_view(view),
      m_browser(&browser),
      m_document(document),
      m_images(browser.Services().Loading(),
               [this](PageImages::Change change) {
                   // Loads can still finish after Retire, and a retired page must not make the
                   // view repaint or rebuild.
                   if (m_retired)
                       return;
                   // Only a change of size can move other content, so anything else costs just a
                   // repaint.
                   if (change != PageImages::Change::kSize)
                       m_view.viewport()->update();
                   else if (HasImageInputs())
                       m_view.BuildAgain();  // their boxes take the pictures' sizes
                   else
                       m_view.LayOutAll();
               }),
      m_sheets(browser.Services().Loading(),
               [this] {
                   if (!m_retired)
                       m_view.BuildAgain();
               }),
      m_container(
          m_images,
          PageContainer::Hooks{
              [&document](const QString& url) {
                  return url.isEmpty() ? url : ToQString(document.ResolveUrl(FromQString(url)));
              },
              [&view] {
                  // The visible part in page coordinates: scrolled down by 200, it starts at y
                  // 200.
                  return QRect(QPoint(view.horizontalScrollBar()->value(),
                                      view.verticalScrollBar()->value()),
                               view.viewport()->size());
              },
              [&view](const QString& cursor) {
                  view.viewport()->setCursor(cursor == QLatin1String("pointer")
                                                 ? Qt::PointingHandCursor
                                                 : Qt::ArrowCursor);
              },
              nullptr, [this](const QString& url) { return m_sheets.Text(url.toStdU16String()); }}),
      m_tree(m_container, SharedLayoutContext(), *this) {}

// A widget already destroyed with its parent viewport reads as null here, so nothing is deleted
// twice.
PageShown::~PageShown() {
    // Deleted at once: a nested loop (a script waiting for a page) may never reach the turn
    // that would delete them later. No widget's own handler is on the stack here: views
    // rebuild from a queued turn or after the handler returned.
    for (auto& [element, control] : m_widgets)
        delete control.widget.data();
}

// The colour of the BODY element, or white when there is no layout, no body or a fully transparent
// background. Alpha is not passed on, so a half-transparent colour comes back opaque.
QColor PageShown::CanvasColor() const {
    litehtml::document* layout = Layout();
    if (layout && layout->root()) {
        for (std::size_t i = 0; i < layout->root()->get_children_count(); ++i) {
            litehtml::element::ptr child = layout->root()->get_child(static_cast<int>(i));
            if (std::string_view(child->get_tagName()) != "body")
                continue;
            if (const litehtml::background* background = child->get_background(true)) {
                const litehtml::web_color& color = background->m_color;
                if (color.alpha > 0)
                    return QColor(color.red, color.green, color.blue);
            }
        }
    }
    return Qt::white;
}

bool PageShown::IsControl(const HtmlElement& element) const {
    return IsFormControl(element) || (element.IsFrameBase() && element.TagName() == u"iframe");
}

// Keeps one widget per element from call to call, so a control already on show is updated in place
// instead of being made anew.
QSize PageShown::PrepareControl(HtmlElement& element) {
    Control& control = m_widgets[&element];
    QPointer<QWidget>& widget = control.widget;
    // A new element can be allocated at the address of one that has died and would then find the
    // old one's widget. The stored weak pointer tells them apart, and the stale widget is deleted.
    if (widget && control.element.lock().get() != &element) {
        delete widget.data();
        widget = nullptr;
    }
    control.element = element.shared_from_this();
    if (widget) {
        // The picture may have arrived since the last call, so the hint is asked again; size()
        // would repeat the old box.
        if (auto* image = dynamic_cast<ImageInputButton*>(widget.data()))
            return image->sizeHint();
        if (!dynamic_cast<PageView*>(widget.data()))
            SyncFormControl(widget, element);
        return widget->size();
    }
    if (element.IsFrameBase()) {
        auto* frame = new PageView(m_view.viewport());
        frame->Bind(FrameBrowserOf(element));
        QSize size = kDefaultFrameSize;
        if (auto width = element.GetAttribute(u"width"))
            size.setWidth(std::max(1, IntegerOfText(*width)));
        if (auto height = element.GetAttribute(u"height"))
            size.setHeight(std::max(1, IntegerOfText(*height)));
        frame->resize(size);
        widget = frame;
    } else {
        // An edit needs no reaction, as the document already holds the value. An action queues the
        // rebuild, because the clicked widget's own handler is still running and a rebuild may
        // delete that widget.
        widget = MakeFormControl(*m_browser.Get(), element, m_view.viewport(),
                                 ControlActions{[] {}, [view = &m_view] { view->QueueRebuild(); },
                                                [this](const QString& url) {
                                                    m_images.Request(url);
                                                    return m_images.Picture(url);
                                                }});
    }
    // Its place is not known yet; PlaceControls shows it once the layout has given it a box.
    widget->hide();
    return widget->size();
}

void PageShown::ControlPlaced(const HtmlElement& element, const litehtml::position& box) {
    m_placed[&element] = QRect(box.x, box.y, box.width, box.height);
}

void PageShown::PlaceControls(QPoint scroll) {
    litehtml::document* layout = Layout();
    if (!layout || m_widgets.empty())
        return;
    // Boxes from an earlier pass are dropped first, so an element that is no longer drawn is not
    // found below. The drawing has no painter and serves only to have the boxes reported.
    m_placed.clear();
    m_container.SetPainter(nullptr);
    layout->draw(0, 0, 0, nullptr);
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        QWidget* widget = it->second.widget.data();
        // A widget whose element is gone is deleted, while one whose element exists but was not
        // drawn is only hidden and can be shown again.
        if (!widget || it->second.element.expired()) {
            delete widget;
            it = m_widgets.erase(it);
            continue;
        }
        auto placed = m_placed.find(it->first);
        if (placed == m_placed.end()) {
            // No longer in the page (or not displayed): the widget goes with its element.
            widget->hide();
        } else {
            // Boxes are in page coordinates: one at y 500 with the page scrolled by 200 goes to y
            // 300 in the viewport.
            widget->setGeometry(placed->second.translated(-scroll));
            widget->show();
        }
        ++it;
    }
}

// Silences late loads and hides the widgets at once, but deletes nothing; that is left to the
// destructor.
void PageShown::Retire() {
    m_retired = true;
    for (auto& [element, control] : m_widgets) {
        if (control.widget)
            control.widget->hide();
    }
}

bool PageShown::HasImageInputs() const {
    for (const auto& [element, control] : m_widgets) {
        if (dynamic_cast<ImageInputButton*>(control.widget.data()))
            return true;
    }
    return false;
}

// Null both for an element that never had a widget and for one whose widget has been deleted.
QWidget* PageShown::WidgetFor(const HtmlElement* element) const {
    auto it = m_widgets.find(element);
    return it == m_widgets.end() ? nullptr : it->second.widget.data();
}

std::vector<PageView*> PageShown::FrameViews() const {
    std::vector<PageView*> views;
    for (const auto& [element, control] : m_widgets) {
        if (auto* view = dynamic_cast<PageView*>(control.widget.data()))
            views.push_back(view);
    }
    return views;
}

}  // namespace lumexo::host
