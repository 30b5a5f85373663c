/*
 * Lays out a small fixed-size dialog whose positions and sizes are all in dialog units, which the
 * units object turns into pixels from the dialog's font. The dialog is the parent of each control
 * and so deletes them; only the two links are kept as members, for the accessors.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "frontend/view.h"
#include "ui/dialog_units.h"
#include "ui/group_frame.h"
#include "ui/hyperlink_control.h"
#include "ui/product_links.h"

namespace docmint::ui {

AboutDialog::AboutDialog(QWidget *owner, WindowDialogs &dialogs) : QDialog(owner) {
    // The font has to be set before the units are made, since they are computed from it.
    setFont(standInFont(QStringLiteral("Arial"), 8));
    const DialogUnits units(font());
    setFixedSize(units.size(207, 129));
    setWindowTitle(QString::fromUtf8(kProgramTitle));

    auto *name = new QLabel(QString::fromUtf8(kProgramTitle), this);
    name->setObjectName(QStringLiteral("1031"));
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(units.rect(7, 12, 193, 10));

    // The links below are siblings of this frame, not its children, so their coordinates count
    // from the dialog's corner: the frame spans 32 to 92 and the links start at 50 and 70.
    auto *group = new GroupFrame(QStringLiteral("Web"), this);
    group->setGeometry(units.rect(7, 32, 193, 60));

    web = new HyperlinkControl(dialogs, this);
    web->setObjectName(QStringLiteral("1020"));
    web->setGeometry(units.rect(20, 50, 166, 10));
    web->setText(QString::fromUtf8(kProductWebPage));
    web->setLinkTarget(QString::fromUtf8(kProductWebPage));
    web->setUnderline(false);

    mail = new HyperlinkControl(dialogs, this);
    mail->setObjectName(QStringLiteral("1021"));
    mail->setGeometry(units.rect(20, 70, 166, 10));
    mail->setText(QStringLiteral("Email: ") + QString::fromUtf8(kSupportAddress));
    mail->setLinkTarget(QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress));
    mail->setUnderline(false);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(units.rect(78, 104, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace docmint::ui
