#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

#include <cmath>

namespace docmint::ui {

QFont standInFont(const QString &family, int points) {
    QFont font;
    const bool fixedPitch = family.compare("Courier", Qt::CaseInsensitive) == 0;
    font.setFamilies(
        {fixedPitch ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"),
         family});
    font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    font.setFixedPitch(fixedPitch);
    font.setPointSize(points);
    return font;
}

DialogUnits::DialogUnits(const QFont &font) {
    // The average width is taken over the 52 letters of the Latin alphabet, rounded as the
    // dialog manager of the layouts' platform does: (width / 26 + 1) / 2.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base = QSize((letters / 26 + 1) / 2, metrics.height());
}

int DialogUnits::x(int units) const { return static_cast<int>(std::lround(units * baseX() / 4.0)); }
int DialogUnits::y(int units) const { return static_cast<int>(std::lround(units * baseY() / 8.0)); }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    // Edges are converted, not sizes, so that neighbouring controls stay flush.
    const int l = x(left), t = y(top);
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

QSize DialogUnits::size(int width, int height) const { return QSize(x(width), y(height)); }

}  // namespace docmint::ui
