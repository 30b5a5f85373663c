/*
 * Draws a label as a link, opens its target through WindowDialogs and reports the outcome. The
 * setters store a value and call attach(), which brings target, text, font, tool tip and size into
 * line. A click runs open(), whose result comes back through a callback to finishOpening(); that
 * marks the link visited or shows the text of hyperlinkFailureMessage(), then emits opened(). The
 * flags isHovering and wasVisited decide the colour at the next paint.
 */
#include "ui/hyperlink_control.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "ui/window_dialogs.h"

namespace docmint::ui {

// Codes without a case get their number in the text: 7 gives "Unknown Error (7) occurred."
// finishOpening() passes results of 32 and below, as larger ones mean success.
QString hyperlinkFailureMessage(int result) {
    const char *reason = nullptr;
    switch (result) {
        case 0:
            reason = "The operating system is out\nof memory or resources.";
            break;
        case 2:
            reason = "The specified file was not found.";
            break;
        case 3:
            reason = "The specified path was not found.";
            break;
        case 5:
            reason = "The operating system denied\naccess to the specified file.";
            break;
        case 8:
            reason = "There was not enough memory to complete the operation.";
            break;
        case 11:
            reason = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
            break;
        case 26:
            reason = "A sharing violation occurred. ";
            break;
        case 27:
            reason = "The filename association is\nincomplete or invalid.";
            break;
        case 28:
            reason = "The DDE transaction could not\nbe completed because the request timed out.";
            break;
        case 29:
            reason = "The DDE transaction failed.";
            break;
        case 30:
            reason =
                "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
                "being processed.";
            break;
        case 31:
            reason = "There is no application associated\nwith the given filename extension.";
            break;
        case 32:
            reason = "The specified dynamic-link library was not found.";
            break;
        default:
            break;
    }
    const QString because = reason ? QString::fromLatin1(reason)
                                   : QStringLiteral("Unknown Error (%1) occurred.").arg(result);
    return QStringLiteral("Unable to open hyperlink:\n\n") + because;
}

HyperlinkControl::HyperlinkControl(WindowDialogs &dialogs, QWidget *parent)
    : QLabel(parent), dialogs(dialogs) {
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QString HyperlinkControl::linkTarget() const { return target.isEmpty() ? text() : target; }

void HyperlinkControl::setLinkTarget(const QString &newTarget) {
    target = newTarget;
    attach();
}

void HyperlinkControl::setUnderline(bool on) {
    underline = on;
    attach();
}

void HyperlinkControl::setFitToText(bool on) {
    fit = on;
    attach();
}

// Text and target fill each other when one is empty. The target is stored here, so once attach()
// has run with a text, a later setText() changes what is shown but not what is opened.
void HyperlinkControl::attach() {
    if (target.isEmpty()) target = text();
    if (text().isEmpty()) setText(target);
    QFont linkFont = font();
    linkFont.setUnderline(underline);
    setFont(linkFont);
    setToolTip(target);
    fitToText();
    update();
}

void HyperlinkControl::fitToText() {
    if (!fit) return;
    // The control keeps its place by its alignment: the left, the centre or the right edge
    // horizontally, the top or the centre vertically.
    const QSize wanted = fontMetrics().size(Qt::TextSingleLine, text());
    QRect area = geometry();
    const Qt::Alignment align = alignment();
    // With a left edge of 10, a width of 100 and a text 60 wide, AlignRight gives 109 + 1 - 60 =
    // 50, since QRect::right() is the last pixel inside; AlignHCenter gives 59 - 30 = 29.
    int left = area.left();
    if (align & Qt::AlignHCenter)
        left = area.center().x() - wanted.width() / 2;
    else if (align & Qt::AlignRight)
        left = area.right() + 1 - wanted.width();
    int top = area.top();
    if (align & Qt::AlignVCenter) top = area.center().y() - wanted.height() / 2;
    setGeometry(left, top, wanted.width(), wanted.height());
}

// Hovering wins over visited, so a visited link also shows the highlight under the mouse.
QColor HyperlinkControl::textColour() const {
    if (isHovering) return palette().color(QPalette::Active, QPalette::Highlight);
    return QColor(wasVisited ? kVisitedColour : kLinkColour);
}

// Takes the place of QLabel's own painting, so that the pen follows textColour().
void HyperlinkControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColour());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

void HyperlinkControl::enterEvent(QEnterEvent *event) {
    isHovering = true;
    update();
    QLabel::enterEvent(event);
}

void HyperlinkControl::leaveEvent(QEvent *event) {
    isHovering = false;
    update();
    QLabel::leaveEvent(event);
}

void HyperlinkControl::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged off the control and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    QLabel::mouseReleaseEvent(event);
}

void HyperlinkControl::open() {
    dialogs.openUrl(QUrl(linkTarget()), this, [this](int result) { finishOpening(result); });
}

void HyperlinkControl::finishOpening(int result) {
    // A failure leaves wasVisited as it was, so a link opened before keeps its visited colour.
    if (result > 32) {
        wasVisited = true;
        update();
    } else {
        QApplication::beep();
        dialogs.showMessage(window(), {hyperlinkFailureMessage(result).toStdString(), kProgramTitle,
                                       Buttons::Ok, Icon::Warning});
    }
    emit opened(result);
}

}  // namespace docmint::ui
