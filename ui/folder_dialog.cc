/*
 * Lets the user pick a folder from a tree that a QFileSystemModel fills. The tree's current index
 * is the selection: a change to it runs selectionChanged(), which sets the status line and the OK
 * button together. setInitialFolder() may preselect a folder before the dialog is shown, and
 * accept() copies the selected path into chosen, which folder() returns afterwards.
 */
#include "ui/folder_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/dialog_units.h"

namespace docmint::ui {

namespace {

// The browser's size in dialog units of its font.
constexpr int kWidthUnits = 212;
constexpr int kHeightUnits = 220;

}  // namespace

CFolderDialog::CFolderDialog(QWidget *owner, const QString &prompt)
    : QDialog(owner),
      model(new QFileSystemModel(this)),
      tree(new QTreeView(this)),
      status(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Browse for Folder"));
    setFont(standInFont(QStringLiteral("Arial"), 8));
    // The dialog's own font must be set before this, as the units are measured from it: with a
    // base of 6 by 14 pixels, 212 by 220 units become 318 by 385 pixels.
    resize(DialogUnits(font()).size(kWidthUnits, kHeightUnits));

    // Only folders of the file system, from its root.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QDir::rootPath());
    tree->setModel(model);
    tree->setRootIndex(model->index(QDir::rootPath()));
    for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
    tree->header()->hide();
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    tree->setObjectName(QStringLiteral("tree"));

    auto *promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName(QStringLiteral("prompt"));
    promptLabel->setWordWrap(true);
    status->setObjectName(QStringLiteral("status"));
    status->setTextFormat(Qt::PlainText);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);  // until a folder is selected
    connect(buttons, &QDialogButtonBox::accepted, this, &CFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFolderDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(promptLabel);
    layout->addWidget(tree, 1);
    layout->addWidget(status);
    layout->addWidget(buttons);

    // The tree gets this selection model in setModel(), so the connection has to come after it; a
    // later setModel() would bring a new one that is not connected.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CFolderDialog::selectionChanged);
}

void CFolderDialog::setInitialFolder(const QString &folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        tree->selectionModel()->clear();
        // Called directly, since clearing emits nothing when no folder was current.
        selectionChanged();
        return;
    }
    const QModelIndex index = model->index(QDir::cleanPath(folder));
    tree->setCurrentIndex(index);
    tree->scrollTo(index);
    selectionChanged();
}

QString CFolderDialog::statusText() const { return status->text(); }

void CFolderDialog::selectionChanged() {
    const QModelIndex current = tree->currentIndex();
    status->setText(current.isValid() ? model->filePath(current) : QString());
    ok->setEnabled(current.isValid());
}

void CFolderDialog::accept() {
    const QModelIndex current = tree->currentIndex();
    if (!current.isValid()) return;  // no folder chosen yet: the browser stays
    // Stored before QDialog::accept() ends the dialog, so that folder() is filled when the caller
    // goes on.
    chosen = model->filePath(current);
    QDialog::accept();
}

}  // namespace docmint::ui
