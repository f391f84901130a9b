#include "host/window/page_view.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "host/engine/browser.h"
#include "host/engine/page_actions.h"
#include "host/window/page_renderer.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"

namespace lumexo::host {

class PageView::Owner final : public PageRendererOwnerI {
  public:
    explicit Owner(PageView& view) : m_view(view) {}
    // The user's own edit is in the document already and shown by the widget that made it.
    void OnUserEdit() override { m_view.m_shownVersions = m_view.CurrentVersions(); }
    // The widget that reported the action is still on the stack: the rebuild waits a turn.
    void OnUserAction() override { m_view.QueueRebuild(); }

  private:
    PageView& m_view;
};

PageView::PageView(QWidget* parent) : QScrollArea(parent), m_owner(std::make_unique<Owner>(*this)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Base);
    // Before the thread waits, the page shows what the document holds now.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                if (m_browser && CurrentVersions() != m_shownVersions)
                    QueueRebuild();
            });
    Rebuild();
}

PageView::~PageView() = default;

void PageView::Bind(BrowserC* browser) {
    m_browser = ComPtr<BrowserC>(browser);
    Rebuild();
}

PageView::Versions PageView::CurrentVersions() const {
    Versions versions;
    std::vector<BrowserC*> pending;
    if (m_browser)
        pending.push_back(m_browser.Get());
    while (!pending.empty()) {
        BrowserC* browser = pending.back();
        pending.pop_back();
        const HtmlDocument* document = browser->GetDocument();
        versions.emplace_back(document, document ? document->Version() : 0);
        for (const auto& frame : browser->Frames())
            pending.push_back(frame.Get());
    }
    return versions;
}

void PageView::QueueRebuild() {
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        RebuildIfChanged();
    });
}

void PageView::RebuildIfChanged() {
    if (CurrentVersions() != m_shownVersions)
        Rebuild();
}

void PageView::Rebuild() {
    const int scroll = verticalScrollBar()->value();
    auto* page = new QWidget();
    page->setBackgroundRole(QPalette::Base);
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    // The old widgets go after the new ones exist: the old renderer keeps the image loads
    // and links alive until then.
    auto renderer = std::make_unique<PageRenderer>(*m_owner, m_imageCache);
    const bool fills = m_browser && renderer->Render(*m_browser.Get(), layout);
    if (!fills)
        layout->addStretch(1);
    setWidget(page);  // deletes the previous page widget
    m_renderer = std::move(renderer);
    m_shownVersions = CurrentVersions();
    ++m_buildCount;
    verticalScrollBar()->setValue(scroll);
}

bool PageView::ClickElement(std::u16string_view id) {
    if (!m_browser)
        return false;
    RebuildIfChanged();
    PageElement found = FindPageElement(*m_browser.Get(), id);
    if (!found)
        return false;
    if (QWidget* widget = m_renderer->WidgetFor(found.element)) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->click();
            return true;
        }
        widget->setFocus(Qt::MouseFocusReason);
    }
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
    QWidget* widget = m_renderer->WidgetFor(found.element);
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    // Select what is there, so the typing replaces it as a person's would after a select-all.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->selectAll();
    else
        qobject_cast<QPlainTextEdit*>(widget)->selectAll();
    for (char16_t c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(widget, &release);
    }
    if (text.empty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(widget, &erase);
    }
    return true;
}

}  // namespace lumexo::host
