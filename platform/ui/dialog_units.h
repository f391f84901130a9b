#pragma once
// Dialog units: dialog layouts are given in units of the dialog font, a quarter of its average
// character width horizontally and an eighth of its height vertically, so dialogs keep their
// proportions with any font.

#include <QFont>
#include <QRect>

namespace lumexo {

struct DialogBaseUnits {
    int width = 0;   // average character width in pixels
    int height = 0;  // character height in pixels
};

// The font dialogs use: a sans-serif face at 8 points.
QFont DialogFont();

// The average width of the 52 Latin letters (rounded to nearest) and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// x × width ÷ 4 and y × height ÷ 8, rounded to the nearest pixel as the original MulDiv.
int DialogXToPixels(int x, const DialogBaseUnits& units);
int DialogYToPixels(int y, const DialogBaseUnits& units);
// A rectangle given as left, top, width and height in dialog units.
QRect DialogRectToPixels(const QRect& dialogUnits, const DialogBaseUnits& units);

}  // namespace lumexo
