// A text that is a link: drawn in the link colour, in the visited colour once it has been
// opened, in the highlight colour while the mouse is over it; a hand cursor and a tool tip with
// the target. A click opens the target with the desktop's program for it; when that fails, a
// warning says why.
#pragma once

#include <QLabel>
#include <QString>

namespace docmint::ui {

class WindowDialogs;

class HyperlinkControl : public QLabel {
    Q_OBJECT
public:
    static constexpr QRgb kLinkColour = 0x0000EE;
    static constexpr QRgb kVisitedColour = 0x551A8B;

    HyperlinkControl(WindowDialogs &dialogs, QWidget *parent = nullptr);

    // The target; without one, the text is the target. Without a text, the target is shown.
    void setLinkTarget(const QString &target);
    QString linkTarget() const;
    void setUnderline(bool on);
    // Whether the control is resized to its text when text or target change (on at start).
    void setFitToText(bool on);

    bool visited() const { return wasVisited; }
    bool hovering() const { return isHovering; }
    // The colour the text is drawn in now.
    QColor textColour() const;

    // Opens the target, as a click does.
    void open();

signals:
    void opened(int result);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void attach();
    void fitToText();
    void finishOpening(int result);

    WindowDialogs &dialogs;
    QString target;
    bool underline = true;
    bool fit = true;
    bool isHovering = false;
    bool wasVisited = false;
};

// "Unable to open hyperlink:" and the reason for a failed open's result, as the message says it.
QString hyperlinkFailureMessage(int result);

}  // namespace docmint::ui
