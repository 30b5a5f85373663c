// "Command line usage": the usage text in a read-only field in a fixed-pitch font, and OK.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace docmint::ui {

class UsageDialog : public QDialog {
    Q_OBJECT
public:
    explicit UsageDialog(QWidget *owner = nullptr);

    QPlainTextEdit *textField() const { return field; }

private:
    QPlainTextEdit *field;
};

}  // namespace docmint::ui
