#include "platform/ui/image_list.h"

#include <QPainter>
#include <algorithm>

namespace lumexo {

ImageList::ImageList(int cx, int cy, int initial, int grow)
    : m_cx(std::max(cx, 1)),
      m_cy(std::max(cy, 1)),
      m_grow(std::max(grow, 1)),
      m_capacity(std::max(initial, 0)) {}

int ImageList::AddMasked(const Bitmap& bitmap, COLORREF mask) {
    if (bitmap.width() <= 0 || bitmap.height() < m_cy)
        return -1;
    const int count = std::max(1, bitmap.width() / m_cx);
    const int first = ImageCount();
    for (int image = 0; image < count; ++image) {
        QImage pixels(m_cx, m_cy, QImage::Format_ARGB32);
        pixels.fill(Qt::transparent);
        for (int y = 0; y < m_cy; ++y) {
            for (int x = 0; x < m_cx; ++x) {
                const int source = image * m_cx + x;
                if (source >= bitmap.width())
                    continue;
                const COLORREF colour = bitmap.Pixel(source, y);
                if (colour == mask)
                    continue;
                pixels.setPixel(x, y, qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)));
            }
        }
        m_images.push_back(std::move(pixels));
    }
    while (m_capacity < ImageCount())
        m_capacity += m_grow;
    return first;
}

bool ImageList::Draw(QPainter& painter, int index, QPoint at) const {
    if (index < 0 || index >= ImageCount())
        return false;
    if (m_background != CLR_NONE) {
        painter.fillRect(QRect(at, QSize(m_cx, m_cy)),
                         QColor(RedOf(m_background), GreenOf(m_background), BlueOf(m_background)));
    }
    painter.drawImage(at, m_images[static_cast<std::size_t>(index)]);
    return true;
}

Bitmap ImageList::Render(int index, COLORREF background) const {
    if (index < 0 || index >= ImageCount())
        return Bitmap(0, 0);
    Bitmap out(m_cx, m_cy, background);
    const QImage& image = m_images[static_cast<std::size_t>(index)];
    for (int y = 0; y < m_cy; ++y) {
        for (int x = 0; x < m_cx; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 0)
                out.SetPixel(x, y, Rgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    }
    return out;
}

}  // namespace lumexo
