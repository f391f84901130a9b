#pragma once
// Image lists: images of one size kept side by side, added from a bitmap with a mask colour
// (pixels of that colour become transparent) and drawn transparently. Used by the toolbar
// control for its normal and disabled images.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "platform/ui/bitmap.h"

class QPainter;

namespace lumexo {

class ImageList {
  public:
    // Images of cx × cy pixels; `initial` and `grow` are the allocation hints of the original
    // (room for `initial` images, then `grow` more at a time).
    ImageList(int cx, int cy, int initial, int grow);

    // Adds the images of `bitmap` (its width cut into cx-wide images; a bitmap narrower than cx
    // gives one image, padded with transparency); answers the index of the first, -1 when the
    // bitmap is empty or not as tall as the list's images.
    [[nodiscard]] int AddMasked(const Bitmap& bitmap, COLORREF mask);
    int ImageCount() const { return static_cast<int>(m_images.size()); }
    QSize ImageSize() const { return QSize(m_cx, m_cy); }
    // Images allocated so far (grows by `grow` as images are added).
    int Capacity() const { return m_capacity; }

    // The background drawn behind the images; CLR_NONE (the default) draws none.
    void SetBkColor(COLORREF colour) { m_background = colour; }
    COLORREF BkColor() const { return m_background; }

    // Draws image `index` with its top-left corner at `at`; false for a bad index.
    [[nodiscard]] bool Draw(QPainter& painter, int index, QPoint at) const;

    // Image `index` rendered over `background`, as a bitmap of the image size; an empty bitmap
    // for a bad index.
    Bitmap Render(int index, COLORREF background) const;

  private:
    int m_cx;
    int m_cy;
    int m_grow;
    int m_capacity;
    COLORREF m_background = CLR_NONE;
    std::vector<QImage> m_images;  // ARGB, transparent where the mask colour was
};

}  // namespace lumexo
