// A push button drawn by the program: the button face with a raised frame (sunken while pressed),
// a 16 x 16 picture 6 pixels from the left edge, and the text on one line, centred between the
// picture and the right edge. While pressed, picture and text move one pixel right and down;
// disabled, the picture is greyed and the text embossed; focused, a dotted rectangle surrounds the
// text area.
#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace docmint::ui {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    // Distances in pixels.
    static constexpr int kPictureSize = 16;
    static constexpr int kPictureLeft = 6;    // from the left edge
    static constexpr int kPictureMinTop = 4;  // the picture is centred vertically, but no higher
    static constexpr int kTextGap = 6;        // between the picture and the text area, and the
                                              // text area and the right edge
    static constexpr int kFocusInset = 4;     // the focus rectangle from the button's edges

    explicit PictureButton(QWidget *parent = nullptr);

    // The picture, with its 32 x 32 version for a scale factor of 2 where there is one.
    void setPicture(const QIcon &picture);
    const QIcon &picture() const { return image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon image;
};

// A picture of the resources with its key colour (magenta, 0xFF00FF) made transparent, and its
// double-size version (name@2x) added where there is one.
QIcon keyedPicture(const QString &resource);

}  // namespace docmint::ui
