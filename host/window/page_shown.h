#pragma once
// One document as a page view shows it: its images, the layout engine's container and tree,
// and the widgets of its form controls and inline frames with the boxes they were placed on.
// It lives as long as the view shows that document. User-interface thread only.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <map>
#include <memory>
#include <vector>

#include "host/page/draw_index.h"
#include "host/page/layout_tree.h"
#include "host/page/page_container.h"
#include "host/page/page_images.h"
#include "host/page/page_style_sheets.h"
#include "platform/com/com_ptr.h"

namespace lumexo::host {

class BrowserC;
class PageView;

class PageShown final : public ControlFactoryI {
  public:
    PageShown(PageView& view, BrowserC& browser, HtmlDocument& document);
    ~PageShown() override;

    LayoutTree& Tree() { return m_tree; }
    litehtml::document* Layout() const { return m_tree.Document().get(); }
    PageContainer& Container() { return m_container; }
    DrawIndex& Drawing() { return m_drawing; }
    // Whether every image and style sheet the page asked for has answered.
    bool AllResourcesAnswered() const { return m_images.AllAnswered() && m_sheets.AllAnswered(); }
    // The colour of the canvas: the body's background, as browsers paint it edge to edge.
    QColor CanvasColor() const;

    // Hides the page's widgets and stops acting on what arrives for it (images, style sheets):
    // the view shows another page, and deletes this one later.
    void Retire();

    // ControlFactoryI.
    bool IsControl(const HtmlElement& element) const override;
    QSize PrepareControl(HtmlElement& element) override;
    void ControlPlaced(const HtmlElement& element, const litehtml::position& box) override;

    // A draw pass without painting learns where every control goes; then each widget is put
    // on its box (less the scroll offset) and the widgets of elements no longer shown hide.
    bool HasControls() const { return !m_widgets.empty(); }
    void PlaceControls(QPoint scroll);
    QWidget* WidgetFor(const HtmlElement* element) const;
    std::vector<PageView*> FrameViews() const;

  private:
    bool HasImageInputs() const;

    PageView& m_view;
    ComPtr<BrowserC> m_browser;
    HtmlDocument& m_document;
    PageImages m_images;
    PageStyleSheets m_sheets;
    PageContainer m_container;
    LayoutTree m_tree;
    DrawIndex m_drawing;
    struct Control {
        std::weak_ptr<HtmlNode> element;  // an address is reused once its element is gone
        QPointer<QWidget> widget;
    };
    std::map<const HtmlElement*, Control> m_widgets;
    std::map<const HtmlElement*, QRect> m_placed;
    bool m_retired = false;
};

// The engine's context with the browser's own style sheet, shared by every view.
litehtml::context& SharedLayoutContext();

}  // namespace lumexo::host
