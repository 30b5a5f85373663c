/*
 * Paints a push button by hand and loads icons whose key colour becomes transparent. An icon from
 * keyedPicture() can go to setPicture(), which stores it and schedules a repaint; paintEvent()
 * then draws face, picture, text and focus mark, in that order, from the button's current state.
 * sizeHint() and paintEvent() share the distance constants, so a layout change in one needs a
 * matching change in the other.
 */
#include "ui/picture_button.h"

#include <QBitmap>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>

#include "ui/resources.h"

namespace docmint::ui {

namespace {

// The key colour of the pictures: pixels of exactly this colour are not drawn.
constexpr QRgb kKeyColour = 0xFF00FF;

// A picture with its own alpha channel is left unmasked; one that fails to load comes back null.
QPixmap keyed(const QString &path) {
    QPixmap pixmap(path);
    if (!pixmap.isNull() && !pixmap.hasAlphaChannel())
        pixmap.setMask(pixmap.createMaskFromColor(QColor(kKeyColour), Qt::MaskInColor));
    return pixmap;
}

}  // namespace

QIcon keyedPicture(const QString &resource) {
    initResources();
    QIcon icon;
    const QPixmap normal = keyed(resource);
    if (!normal.isNull()) icon.addPixmap(normal);
    const int dot = resource.lastIndexOf('.');
    const QString doubled = resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
    if (QFile::exists(doubled)) {
        QPixmap large = keyed(doubled);
        // Its 32 pixels then count as 16 logical ones, the same size as the normal picture.
        large.setDevicePixelRatio(2.0);
        icon.addPixmap(large);
    }
    return icon;
}

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background first, so paintEvent() must cover every pixel; the face
    // brush does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureButton::setPicture(const QIcon &picture) {
    image = picture;
    update();
}

QSize PictureButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The & marks the mnemonic and is not drawn as a character, so it must not add width.
    return QSize(
        kPictureLeft + kPictureSize + 2 * kTextGap + metrics.horizontalAdvance(text().remove('&')),
        std::max(kPictureSize + 2 * kPictureMinTop, metrics.height() + 2 * kFocusInset));
}

void PictureButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QPalette &colours = palette();
    const QRect area = rect();
    const bool pressed = isDown();

    // The face and its frame: raised, or sunken while pressed.
    qDrawWinButton(&painter, area, colours, pressed, &colours.brush(QPalette::Button));

    const int shift = pressed ? 1 : 0;
    const int top = std::max(kPictureMinTop, (height() - kPictureSize) / 2);
    const QRect pictureArea(kPictureLeft + shift, top + shift, kPictureSize, kPictureSize);
    image.paint(&painter, pictureArea, Qt::AlignCenter,
                isEnabled() ? QIcon::Normal : QIcon::Disabled);

    const int textLeft = pictureArea.right() + 1 + kTextGap;
    // Adding shift back keeps the width constant, so pressing only moves the text: at width 100
    // the area is 66 wide, from x = 28, or from 29 while pressed.
    const QRect textArea(textLeft, shift, width() - kTextGap - textLeft + shift, height());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (isEnabled()) {
        painter.setPen(colours.color(QPalette::Active, QPalette::ButtonText));
        painter.drawText(textArea, flags, text());
    } else {
        // Embossed: once in the window colour one pixel right and down, then in grey.
        painter.setPen(colours.color(QPalette::Active, QPalette::Base));
        painter.drawText(textArea.translated(1, 1), flags, text());
        painter.setPen(colours.color(QPalette::Disabled, QPalette::Text));
        painter.drawText(textArea, flags, text());
    }

    // The half-pixel offsets centre the one-pixel pen on whole pixels.
    if (hasFocus()) {
        // A dotted rectangle kFocusInset pixels inside the edges, right of the picture.
        const QRectF focus(QPointF(kPictureLeft + kPictureSize + 2 + 0.5, kFocusInset + 0.5),
                           QPointF(width() - kFocusInset - 0.5, height() - kFocusInset - 0.5));
        QPen pen(colours.color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(focus);
    }
}

}  // namespace docmint::ui
