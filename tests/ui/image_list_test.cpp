/*
 * Checks that an image list cuts bitmaps into equal images, treats one colour as transparent, and
 * refuses bitmaps or indexes that do not fit. Results are read back both by rendering over a plain
 * background and by painting onto a QImage.
 */
#include "platform/ui/image_list.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace lumexo {
namespace {

constexpr COLORREF kMask = Rgb(240, 240, 226);

TEST(ImageListTest, MaskColourBecomesTransparent) {
    Bitmap bitmap(4, 4, kMask);
    bitmap.SetPixel(1, 1, Rgb(255, 0, 0));
    ImageList list(4, 4, 0, 50);
    ASSERT_EQ(list.AddMasked(bitmap, kMask), 0);

    const Bitmap overBlack = list.Render(0, Rgb(0, 0, 0));
    EXPECT_EQ(overBlack.Pixel(1, 1), Rgb(255, 0, 0));
    EXPECT_EQ(overBlack.Pixel(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(list.Render(0, kMask), bitmap) << "over the mask colour it is the bitmap again";

    QImage target(6, 6, QImage::Format_RGB32);
    target.fill(QColor(0, 0, 255));
    {
        // The inner scope ends the painter before the target's pixels are read.
        QPainter painter(&target);
        EXPECT_TRUE(list.Draw(painter, 0, QPoint(2, 2)));
        EXPECT_FALSE(list.Draw(painter, 1, QPoint(0, 0)));
    }
    // The image is drawn at (2, 2), so its red pixel (1, 1) lands on (3, 3).
    EXPECT_EQ(target.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(2, 2), QColor(0, 0, 255)) << "transparent pixel";
}

TEST(ImageListTest, WideBitmapsGiveSeveralImagesAndTheListGrowsInSteps) {
    ImageList list(16, 16, 0, 50);
    Bitmap strip(48, 16, Rgb(1, 2, 3));
    // The return value is the index of the first image added: 0 for this strip, which makes 48 /
    // 16 = 3 images, then 3 for the next bitmap.
    EXPECT_EQ(list.AddMasked(strip, kMask), 0);
    EXPECT_EQ(list.ImageCount(), 3);
    EXPECT_EQ(list.Capacity(), 50);
    EXPECT_EQ(list.AddMasked(Bitmap(16, 16), kMask), 3);
    EXPECT_EQ(list.AddMasked(Bitmap(16, 8), kMask), -1) << "too short";
    EXPECT_EQ(list.AddMasked(Bitmap(0, 0), kMask), -1);
    EXPECT_EQ(list.ImageCount(), 4);
    // An index past the end gives an empty bitmap.
    EXPECT_EQ(list.Render(7, kMask).width(), 0);
}

}  // namespace
}  // namespace lumexo
