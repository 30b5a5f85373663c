/*
 * Paints a progress bar as a row of colour bands. setRange() and setPosition() store their values
 * without clamping; paintEvent() asks filledWidth() how far to fill, draws the bands from the left
 * until that width is passed, and covers the rest with the button colour. The band arithmetic is
 * static and uses no widget state.
 */
#include "ui/progress_bar.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace docmint::ui {

namespace {

int component(QRgb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

BandedProgressBar::BandedProgressBar(QWidget *parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void BandedProgressBar::setRange(int lower, int upper) {
    low = lower;
    high = upper;
    update();
}

void BandedProgressBar::setPosition(int position) {
    if (position == current) return;
    current = position;
    update();
}

int BandedProgressBar::bandCount() {
    int most = 0;
    for (int shift : {16, 8, 0})
        most =
            std::max(most, std::abs(component(kEndColour, shift) - component(kStartColour, shift)));
    return most;
}

BandedProgressBar::Band BandedProgressBar::band(int index, int width) {
    const int bands = bandCount();
    // The width stays fractional and each edge is truncated on its own, so a band starts where the
    // previous one ends. At width 510, band 10 covers [20, 22) in colour (245, 245, 10); below 255
    // pixels some bands are empty.
    const double bandWidth = static_cast<double>(width) / bands;
    auto at = [&](int shift) {
        const int start = component(kStartColour, shift);
        return start + index * (component(kEndColour, shift) - start) / bands;
    };
    return {static_cast<int>(index * bandWidth), static_cast<int>((index + 1) * bandWidth),
            QColor(at(16), at(8), at(0))};
}

int BandedProgressBar::filledWidth(int position, int lower, int upper, int width) {
    if (position <= lower || position >= upper || upper <= 0) return 0;
    // Widened so that the product cannot overflow int; 50 of 100 at width 300 gives 150.
    return static_cast<int>(static_cast<long long>(position) * width / upper);
}

void BandedProgressBar::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);  // the frame
    // The widget is painted off screen and shown in one piece by the window system's backing
    // store, so the bands never flicker.
    QPainter painter(this);
    const QRect client = contentsRect();
    const QColor face = palette().color(QPalette::Button);
    const int filled = filledWidth(current, low, high, client.width());
    int painted = 0;
    if (filled > 0) {
        for (int i = 0; i < bandCount(); ++i) {
            const Band b = band(i, client.width());
            painter.fillRect(client.left() + b.left, client.top(), b.right - b.left,
                             client.height(), b.colour);
            painted = b.right;
            // The band that passes the filled width is drawn whole: at width 510 and position 50
            // of 100, filled is 255 but the paint ends at 256.
            if (b.right > filled) break;
        }
    }
    painter.fillRect(client.left() + painted, client.top(), client.width() - painted,
                     client.height(), face);
}

}  // namespace docmint::ui
