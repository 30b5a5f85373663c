#include "ui/usage_dialog.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>

#include "frontend/command_line.h"
#include "ui/dialog_units.h"

namespace docmint::ui {

namespace {

// Tab stops every 32 dialog units of the field's font, that is every eight average characters.
constexpr int kTabStopUnits = 32;

}  // namespace

UsageDialog::UsageDialog(QWidget *owner) : QDialog(owner) {
    setFont(standInFont(QStringLiteral("Courier"), 10));
    const DialogUnits units(font());
    setFixedSize(units.size(311, 188));
    setWindowTitle(QStringLiteral("Command line usage"));

    field = new QPlainTextEdit(this);
    field->setObjectName(QStringLiteral("1004"));
    field->setReadOnly(true);
    // Long lines wrap; the field scrolls vertically only.
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setGeometry(units.rect(7, 7, 297, 152));
    field->setTabStopDistance(units.x(kTabStopUnits));
    // The text keeps its line ends for standard output; the field breaks lines at each.
    QString usage = QString::fromStdString(usageText());
    usage.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    field->setPlainText(usage);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(units.rect(130, 166, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

}  // namespace docmint::ui
