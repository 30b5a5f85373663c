// The progress bar drawn by the program: a range (0 to 100) and a position. Strictly inside the
// range, the filled part is position / upper × the client width and is painted in bands running
// from yellow at the left towards blue; at either end of the range the bar is empty. No text.
#pragma once

#include <QColor>
#include <QFrame>

namespace docmint::ui {

class BandedProgressBar : public QFrame {
    Q_OBJECT
public:
    // The colours the bands run between; as many bands as the largest difference of one
    // component between them (255).
    static constexpr QRgb kStartColour = 0xFFFF00;  // yellow
    static constexpr QRgb kEndColour = 0x0000FF;    // blue

    explicit BandedProgressBar(QWidget *parent = nullptr);

    void setRange(int lower, int upper);
    void setPosition(int position);
    int position() const { return current; }
    int lower() const { return low; }
    int upper() const { return high; }

    // What one band looks like: its pixels [left, right) and colour, for a client `width`.
    struct Band {
        int left;
        int right;
        QColor colour;
    };
    static int bandCount();
    static Band band(int index, int width);
    // The width filled at `position`, 0 when the bar shows empty.
    static int filledWidth(int position, int lower, int upper, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int low = 0;
    int high = 100;
    int current = 0;
};

}  // namespace docmint::ui
