// Dialog units: the window layouts are given in units of the dialog's font, a horizontal unit
// being a quarter of the font's average character width and a vertical unit an eighth of its
// height, so that a window keeps its proportions whatever font and scale it is shown in. Each
// layout names the font it was made for; standInFont() picks the installed font that stands in
// for it.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace docmint::ui {

// The font that stands in for `family` at `points`: "Arial" and "MS Sans Serif" become
// Liberation Sans, "Courier" becomes Liberation Mono (both metric twins of the fonts the layouts
// were made for); the stated family stays in the list behind it.
QFont standInFont(const QString &family, int points);

class DialogUnits {
public:
    explicit DialogUnits(const QFont &font);

    // Pixels (device-independent) of a horizontal or vertical distance in dialog units, rounded.
    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;

    // The average character width and the character height of the font, in pixels.
    int baseX() const { return base.width(); }
    int baseY() const { return base.height(); }

private:
    QSize base;
};

}  // namespace docmint::ui
