#pragma once
// An element the browser shows as a widget of its own (a form control, a frame): the layout
// engine gives it a box of the widget's size, or of the size the page's style asks for, and
// draws nothing there; each draw pass reports the box in page coordinates so the view can
// place the widget on it. User-interface thread only.

#include <litehtml.h>
#include <litehtml/html_tag.h>

#include <QSize>
#include <functional>

namespace lumexo::host {

class ControlElement final : public litehtml::html_tag {
  public:
    using PlacedCallback = std::function<void(const litehtml::position& box)>;

    ControlElement(const std::shared_ptr<litehtml::document>& doc,
                   QSize natural,
                   PlacedCallback onPlaced);

    bool is_replaced() const override { return true; }
    int line_height() const override { return height(); }
    int render(int x, int y, int maxWidth, bool secondPass = false) override;
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;
    void get_content_size(litehtml::size& sz, int maxWidth) override;
    // The widget draws its own content; the element keeps no children.
    bool appendChild(const litehtml::element::ptr&) override { return false; }

  private:
    QSize m_natural;
    PlacedCallback m_onPlaced;
};

}  // namespace lumexo::host
