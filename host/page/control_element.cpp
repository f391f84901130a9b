#include "host/page/control_element.h"

namespace lumexo::host {

ControlElement::ControlElement(const std::shared_ptr<litehtml::document>& doc,
                               QSize natural,
                               PlacedCallback onPlaced)
    : litehtml::html_tag(doc), m_natural(natural), m_onPlaced(std::move(onPlaced)) {}

void ControlElement::get_content_size(litehtml::size& sz, int) {
    sz.width = m_natural.width();
    sz.height = m_natural.height();
}

int ControlElement::render(int x, int y, int maxWidth, bool) {
    const int parentWidth = maxWidth;
    calc_outlines(parentWidth);
    m_pos.move_to(x, y);
    // A width or height in the page's style wins over the widget's own size.
    m_pos.width =
        m_css_width.is_predefined() ? m_natural.width() : m_css_width.calc_percent(parentWidth);
    int height = m_natural.height();
    if (!m_css_height.is_predefined() && m_css_height.units() != litehtml::css_units_percentage)
        height = static_cast<int>(m_css_height.val());
    m_pos.height = height;
    calc_auto_margins(parentWidth);
    m_pos.x += content_margins_left();
    m_pos.y += content_margins_top();
    return m_pos.width + content_margins_left() + content_margins_right();
}

void ControlElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
    // Borders and background of the box (a frame's inset border), then where the widget goes.
    html_tag::draw(hdc, x, y, clip);
    litehtml::position box = m_pos;
    box.x += x;
    box.y += y;
    if (m_onPlaced)
        m_onPlaced(box);
}

}  // namespace lumexo::host
