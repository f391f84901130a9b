#pragma once
// Drawing a long page for the cost of what is drawn. The layout engine's draw visits the whole
// tree for every paint, whatever the rectangle, so a paint grew with the page's length. The
// index keeps how far down and up each child of the body reaches (its whole subtree, floats and
// overflow included); a draw has the engine skip the children that lie wholly outside the
// rectangle, for that draw only. A child holding a positioned element may be drawn anywhere
// and is never skipped. User-interface thread only.

#include <litehtml.h>

#include <vector>

namespace lumexo::host {

class DrawIndex {
  public:
    // The tree or its layout changed: the index is taken again at the next draw.
    void Invalidate() { m_stale = true; }
    // Draws the part of `layout` within `clip` (page coordinates).
    void Draw(litehtml::document& layout, litehtml::uint_ptr hdc, const litehtml::position& clip);

  private:
    struct Reach {
        litehtml::element* element = nullptr;
        int top = 0;
        int bottom = 0;
        bool anywhere = false;  // holds a positioned element
    };
    void Take(litehtml::document& layout);

    std::vector<Reach> m_children;
    bool m_stale = true;
};

}  // namespace lumexo::host
