#include "platform/ui/dialog_units.h"

#include <QFontMetrics>

namespace lumexo {
namespace {

// The original MulDiv: a × b ÷ c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long numerator = static_cast<long long>(a) * b;
    long long denominator = c;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const long long half = denominator / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator
                                           : -((-numerator + half) / denominator));
}

}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int total = metrics.horizontalAdvance(letters);
    // (total / 26 + 1) / 2: the average over 52 letters, rounded to nearest.
    return DialogBaseUnits{(total / 26 + 1) / 2, metrics.height()};
}

int DialogXToPixels(int x, const DialogBaseUnits& units) {
    return MulDiv(x, units.width, 4);
}

int DialogYToPixels(int y, const DialogBaseUnits& units) {
    return MulDiv(y, units.height, 8);
}

QRect DialogRectToPixels(const QRect& dialogUnits, const DialogBaseUnits& units) {
    return QRect(DialogXToPixels(dialogUnits.x(), units), DialogYToPixels(dialogUnits.y(), units),
                 DialogXToPixels(dialogUnits.width(), units),
                 DialogYToPixels(dialogUnits.height(), units));
}

}  // namespace lumexo
