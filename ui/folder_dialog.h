// The folder browser: a prompt above a tree of the file system's folders, a status line with the
// path of the selected folder, OK and Cancel.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace docmint::ui {

class CFolderDialog : public QDialog {
    Q_OBJECT
public:
    CFolderDialog(QWidget *owner, const QString &prompt);

    // The folder selected when the browser opens; empty selects nothing.
    void setInitialFolder(const QString &folder);
    // The folder chosen with OK; empty before.
    QString folder() const { return chosen; }
    // What the status line shows.
    QString statusText() const;

    void accept() override;

private:
    void selectionChanged();

    QFileSystemModel *model;
    QTreeView *tree;
    QLabel *status;
    QPushButton *ok;
    QString chosen;
};

}  // namespace docmint::ui
