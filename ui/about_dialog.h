// The about box: the product's name, its web page and the technical support address as links,
// and OK.
#pragma once

#include <QDialog>

namespace docmint::ui {

class HyperlinkControl;
class WindowDialogs;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(QWidget *owner, WindowDialogs &dialogs);

    HyperlinkControl *webLink() const { return web; }
    HyperlinkControl *mailLink() const { return mail; }

private:
    HyperlinkControl *web;
    HyperlinkControl *mail;
};

}  // namespace docmint::ui
