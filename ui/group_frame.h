// A group box as the layouts were made for: an etched frame whose top line runs through the
// middle of the title, the title on the window's background. The controls it frames are its
// siblings, placed by dialog units; it takes no mouse input.
#pragma once

#include <QString>
#include <QWidget>

namespace docmint::ui {

class GroupFrame : public QWidget {
    Q_OBJECT
public:
    GroupFrame(const QString &title, QWidget *parent);
    QString title() const { return text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text;
};

}  // namespace docmint::ui
