/*
 * Puts the program's messages, file and folder choices and links before the user through Qt. The
 * message, file and folder methods build a dialog on the stack, block in exec() and turn the
 * outcome into a plain value, with an empty list or nullopt for a cancelled choice. Opening a URL
 * does not wait: its result arrives later through the callback.
 */
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/desktop_open.h"
#include "ui/folder_dialog.h"
#include "ui/window_dialogs.h"

namespace docmint::ui {

namespace {

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// One pattern of a filter, matching either case of an extension ("*.pdf" also finds "A.PDF");
// "*.*" is every file, as on the platform the filters were written for.
QStringList patternsOf(const QString &patterns) {
    QStringList result;
    for (const QString &pattern : patterns.split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // In Qt's wildcards "*.*" needs a dot in the name, so a file such as README would be
        // hidden.
        if (trimmed == QStringLiteral("*.*")) {
            result << QStringLiteral("*");
            continue;
        }
        // "*.pdf" gives "*.pdf" and "*.PDF"; a pattern without letters, such as "*.1", is the same
        // both ways and is added once.
        for (const QString &variant : {trimmed.toLower(), trimmed.toUpper()})
            if (!result.contains(variant)) result << variant;
    }
    return result;
}

}  // namespace

// Takes label and pattern fields in turn: "Word (*.doc)|*.doc||" splits into four parts, gives
// "Word (*.doc *.DOC)" and stops at the empty third. A last label without patterns is dropped.
QStringList nameFilters(const QString &filter) {
    QStringList result;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // the "||" that ends the list
        // The dialog reads the patterns from the label's parentheses, so the label keeps its
        // words and gets the patterns that apply.
        QString label = parts[i];
        // Only parentheses at the very end go, so "Text (old) (*.txt)" keeps "Text (old)".
        label.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        result << label + QStringLiteral(" (") + patternsOf(parts[i + 1]).join(' ') + ')';
    }
    return result;
}

Answer DesktopDialogs::showMessage(QWidget *parent, const Message &message) {
    const bool question = message.buttons == Buttons::YesNoCancel;
    QMessageBox box(
        boxIcon(message.icon), QString::fromStdString(message.title),
        QString::fromStdString(message.text),
        question ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok,
        parent);
    box.setTextFormat(Qt::PlainText);  // paths and names are shown as they are
    if (question) box.setDefaultButton(QMessageBox::Yes);
    // The modality and the flag are set before exec() shows the box, as changing a window flag
    // hides a window already shown.
    if (message.systemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        // OK lands here, as does closing a box that has only that button; for a question, an
        // unexpected result counts as Cancel, never as consent.
        default:
            return question ? Answer::Cancel : Answer::Ok;
    }
}

QStringList DesktopDialogs::chooseFilesToOpen(QWidget *parent, const FileDialogRequest &request) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(nameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> DesktopDialogs::chooseSavePath(QWidget *parent,
                                                      const FileDialogRequest &request) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    // Qt asks before replacing a file unless told not to, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmReplace);
    if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
    // The list is checked for being empty because first() needs an element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> DesktopDialogs::chooseFolder(QWidget *parent, const QString &prompt,
                                                    const QString &initialFolder) {
    CFolderDialog dialog(parent, prompt);
    dialog.setInitialFolder(initialFolder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.folder();
}

// The caller keeps the dialog and gets its result code once it closes.
int DesktopDialogs::runModal(QDialog &dialog) { return dialog.exec(); }

// The callback runs from the event loop, never inside this call, and is dropped if the context
// object is destroyed first.
void DesktopDialogs::openUrl(const QUrl &url, QObject *context, std::function<void(int)> done) {
    openWithDesktop(url, context, std::move(done));
}

}  // namespace docmint::ui
