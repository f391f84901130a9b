#pragma once
// A table of the layout engine that can lay out one of its cells again on its own: when the
// cell's new content leaves every column width and its row's height as they were, nothing
// else of the page moves, so the rest of the table and page keep their layout.
// User-interface thread only.

#include <litehtml.h>
#include <litehtml/el_table.h>

namespace lumexo::host {

class TableElement final : public litehtml::el_table {
  public:
    explicit TableElement(const std::shared_ptr<litehtml::document>& doc) : el_table(doc) {}

    int render(int x, int y, int maxWidth, bool secondPass = false) override;

    // `cell` is a cell of this table whose content changed since the table was laid out.
    // True when it was laid out again in place; false when the table (and so the page) must
    // be laid out again.
    [[nodiscard]] bool LayOutCell(const litehtml::element::ptr& cell);

  private:
    int ContentCap() const;
    int m_laidOutWidth = -1;  // the width the last layout was given; -1 before any
};

}  // namespace lumexo::host
