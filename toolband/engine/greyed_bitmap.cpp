#include "toolband/engine/greyed_bitmap.h"

namespace lumexo {

Bitmap MakeGreyedBitmap(const Bitmap& bitmap, COLORREF maskColor) {
    Bitmap greyed = bitmap;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const COLORREF colour = bitmap.Pixel(x, y);
            if (colour == maskColor)
                continue;
            const int gray = static_cast<int>(0.299 * RedOf(colour) + 0.587 * GreenOf(colour) +
                                              0.114 * BlueOf(colour));
            const int value = static_cast<int>(gray + (255 - gray) * 0.25);
            greyed.SetPixel(x, y, Rgb(value, value, value));
        }
    }
    return greyed;
}

}  // namespace lumexo
