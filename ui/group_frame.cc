#include "ui/group_frame.h"

#include <QPainter>
#include <QtWidgets/qdrawutil.h>

namespace docmint::ui {

namespace {

// The title's distance from the frame's left edge and the gap on each side of it, in pixels.
constexpr int kTitleIndent = 6;
constexpr int kTitleGap = 2;

}  // namespace

GroupFrame::GroupFrame(const QString &title, QWidget *parent) : QWidget(parent), text(title) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineTop = metrics.height() / 2;
    qDrawShadeRect(&painter, rect().adjusted(0, lineTop, 0, 0), palette(), true, 1, 0);
    if (text.isEmpty()) return;
    const QRect title(kTitleIndent, 0, metrics.horizontalAdvance(text) + 2 * kTitleGap,
                      metrics.height());
    painter.fillRect(title, palette().brush(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(title, Qt::AlignCenter | Qt::TextSingleLine, text);
}

}  // namespace docmint::ui
