/*
 * Checks the conversion of dialog units to pixels, first with fixed base units so that the
 * arithmetic stands alone, then with base units measured from the dialog font.
 */
#include "platform/ui/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace lumexo {
namespace {

TEST(DialogUnitsTest, ConversionRoundsToNearestLikeMulDiv) {
    const DialogBaseUnits units{6, 13};
    struct {
        int dialogUnits;
        int expectedX;  // du × 6 ÷ 4
        int expectedY;  // du × 13 ÷ 8
    } kCases[] = {
        {0, 0, 0}, {1, 2, 2},    {2, 3, 3},    {3, 5, 5},
        {4, 6, 7}, {50, 75, 81}, {-3, -5, -5}, {186, 279, 302},
    };
    // Halves round away from zero: 3 units across give 4.5 and become 5, while -3 gives -4.5 and
    // becomes -5.
    for (const auto& c : kCases) {
        EXPECT_EQ(DialogXToPixels(c.dialogUnits, units), c.expectedX) << c.dialogUnits;
        EXPECT_EQ(DialogYToPixels(c.dialogUnits, units), c.expectedY) << c.dialogUnits;
    }
    // Position and size are converted separately: 7 gives 10.5, so 11, and height 14 gives 22.75,
    // so 23.
    EXPECT_EQ(DialogRectToPixels(QRect(7, 8, 50, 14), units), QRect(11, 13, 75, 23));
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFontsLetters) {
    const QFont font = DialogFont();
    const QFontMetrics metrics(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    const double average = metrics.horizontalAdvance(QStringLiteral(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           52.0;
    // The width is a whole number, so it may differ from the true average by half a pixel, plus a
    // little floating-point error.
    EXPECT_NEAR(units.width, average, 0.5 + 1e-9);
    EXPECT_EQ(units.height, metrics.height());
    EXPECT_GT(units.width, 0);

    // A bigger font gives bigger dialogs.
    QFont bigger = font;
    bigger.setPointSize(16);
    EXPECT_GT(DialogXToPixels(100, BaseUnitsOf(bigger)), DialogXToPixels(100, units));
}

}  // namespace
}  // namespace lumexo
