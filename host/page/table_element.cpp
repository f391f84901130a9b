#include "host/page/table_element.h"

#include <litehtml/table.h>

#include <algorithm>

namespace lumexo::host {

int TableElement::render(int x, int y, int maxWidth, bool secondPass) {
    m_laidOutWidth = maxWidth;
    return el_table::render(x, y, maxWidth, secondPass);
}

// The width the table's layout offered each cell for its widest content: the table's content
// width less the spacing between its columns, as the table's own layout computes it.
int TableElement::ContentCap() const {
    int width = m_laidOutWidth;
    if (!m_css_width.is_predefined())
        width = calc_width(m_laidOutWidth) - m_padding.width() - m_borders.width();
    else if (width)
        width -= content_margins_left() + content_margins_right();
    int spacing = 0;
    if (m_border_collapse == litehtml::border_collapse_separate) {
        spacing = m_border_spacing_x * (m_grid->cols_count() + 1);
    } else if (m_grid->cols_count()) {
        spacing -= std::min(border_left(), m_grid->column(0).border_left);
        spacing -= std::min(border_right(), m_grid->column(m_grid->cols_count() - 1).border_right);
        for (int col = 1; col < m_grid->cols_count(); ++col)
            spacing -=
                std::min(m_grid->column(col).border_left, m_grid->column(col - 1).border_right);
    }
    return width - spacing;
}

bool TableElement::LayOutCell(const litehtml::element::ptr& changed) {
    if (m_laidOutWidth < 0 || !m_grid || m_grid->cols_count() < 2)
        return false;
    // A table whose container shrinks to its content (a cell, a float) passes its widths on.
    for (litehtml::element::ptr up = parent(); up; up = up->parent()) {
        if (up->get_float() != litehtml::float_none ||
            (up->get_display() != litehtml::display_block &&
             up->get_display() != litehtml::display_list_item))
            return false;
    }
    // 1. Where the cell sits; cells spanning rows or columns move their neighbours.
    int row = -1;
    int col = -1;
    for (int r = 0; r < m_grid->rows_count() && row < 0; ++r) {
        for (int c = 0; c < m_grid->cols_count(); ++c) {
            litehtml::table_cell* cell = m_grid->cell(c, r);
            if (cell && cell->el == changed) {
                row = r;
                col = c;
                break;
            }
        }
    }
    if (row < 0)
        return false;
    litehtml::table_cell& cell = *m_grid->cell(col, row);
    if (cell.colspan > 1 || cell.rowspan > 1)
        return false;
    // 2. The cell's narrowest and widest content, as the table's layout measures them.
    litehtml::table_column& column = m_grid->column(col);
    int minWidth = 0;
    int maxWidth = 0;
    if (!column.css_width.is_predefined() &&
        column.css_width.units() != litehtml::css_units_percentage)
        return false;  // fixed widths are measured against the table's own width
    minWidth = changed->render(0, 0, 1);
    maxWidth = changed->render(0, 0, ContentCap());
    // 3. The column keeps its width when the cell neither sets nor gave up its extremes, or
    // when it takes a share of a table of a given width that covers the narrowest content
    // before and after.
    int otherMin = 0;
    int otherMax = 0;
    for (int r = 0; r < m_grid->rows_count(); ++r) {
        if (r == row)
            continue;
        const litehtml::table_cell* other = m_grid->cell(col, r);
        if (other && other->colspan <= 1) {
            otherMin = std::max(otherMin, other->min_width);
            otherMax = std::max(otherMax, other->max_width);
        }
    }
    const int newMin = std::max(otherMin, minWidth);
    const bool sameExtremes =
        newMin == column.min_width && std::max(otherMax, maxWidth) == column.max_width;
    const bool sameShare = !m_css_width.is_predefined() &&
                           column.css_width.units() == litehtml::css_units_percentage &&
                           !column.css_width.is_predefined() && newMin <= column.width &&
                           column.min_width <= column.width;
    if (!sameExtremes && !sameShare)
        return false;
    column.min_width = newMin;
    column.max_width = std::max(otherMax, maxWidth);
    cell.min_width = minWidth;
    cell.max_width = maxWidth;
    // 4. The row's cells at their widths; the row keeps its height or the table moves.
    int rowHeight = 0;
    for (int c = 0; c < m_grid->cols_count(); ++c) {
        litehtml::table_cell* each = m_grid->cell(c, row);
        if (!each || !each->el)
            continue;
        if (each->rowspan > 1)
            return false;
        const int span = std::min(c + each->colspan - 1, m_grid->cols_count() - 1);
        const int width = m_grid->column(span).right - m_grid->column(c).left;
        each->el->render(m_grid->column(c).left, 0, width);
        each->el->get_position().width =
            width - each->el->content_margins_left() - each->el->content_margins_right();
        rowHeight = std::max(rowHeight, each->el->height());
    }
    litehtml::table_row& tableRow = m_grid->row(row);
    const bool sameHeight = rowHeight == tableRow.height;
    // 5. Back in the row's band, aligned as the table aligns them (also when the caller now
    // lays out the whole page, which measures them again anyway).
    for (int c = 0; c < m_grid->cols_count(); ++c) {
        litehtml::table_cell* each = m_grid->cell(c, row);
        if (!each || !each->el)
            continue;
        litehtml::position& pos = each->el->get_position();
        pos.y = tableRow.top + each->el->content_margins_top();
        pos.height = tableRow.bottom - tableRow.top - each->el->content_margins_top() -
                     each->el->content_margins_bottom();
        each->el->apply_vertical_align();
    }
    return sameHeight;
}

}  // namespace lumexo::host
