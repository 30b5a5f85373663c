// What the window asks of the desktop: message boxes, the file and folder dialogs, running a
// modal dialog, and opening links and documents with the desktop's programs. The window and its
// dialogs reach all of these through this interface, so that tests can answer in place of a
// user; DesktopDialogs is the real one.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "frontend/view.h"

class QDialog;
class QWidget;

namespace docmint::ui {

// A file dialog as the window asks for it.
struct FileDialogRequest {
    QString title;               // empty: the dialog's own
    QString filter;              // "Label|pattern|Label|pattern||"
    QString defaultExtension;    // without the dot; added to a name typed without one
    QString folder;              // the folder shown first
    QString initialName;         // the name proposed (save dialog)
    bool confirmReplace = true;  // save dialog: ask before a file is replaced
};

// Results of opening a link, as the shell reports them: above 32 the link was opened; below,
// the reason it was not (hyperlinkFailureReason() gives the text).
inline constexpr int kOpenSucceeded = 33;
inline constexpr int kFileNotFound = 2;
inline constexpr int kNoAssociation = 31;  // no program for this kind of link

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // A message box over `parent`; the button chosen (Ok for a box with only OK).
    virtual Answer showMessage(QWidget *parent, const Message &message) = 0;
    // The open dialog with several files selectable: the files chosen, in the dialog's order;
    // empty when cancelled.
    virtual QStringList chooseFilesToOpen(QWidget *parent, const FileDialogRequest &request) = 0;
    // The save dialog: the path confirmed, or nothing when cancelled.
    virtual std::optional<QString> chooseSavePath(QWidget *parent,
                                                  const FileDialogRequest &request) = 0;
    // The folder browser with its prompt: the folder chosen, or nothing when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt,
                                                const QString &initialFolder) = 0;
    // Runs a modal dialog; its result (QDialog::Accepted or Rejected).
    virtual int runModal(QDialog &dialog) = 0;
    // Opens a link or a local file with the desktop's program for it. `done` is called once, on
    // the window thread, with the result (kOpenSucceeded, or a reason code) unless `context` is
    // gone by then.
    virtual void openUrl(const QUrl &url, QObject *context, std::function<void(int)> done) = 0;
};

// The desktop's own dialogs and programs.
class DesktopDialogs : public WindowDialogs {
public:
    Answer showMessage(QWidget *parent, const Message &message) override;
    QStringList chooseFilesToOpen(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<QString> chooseSavePath(QWidget *parent,
                                          const FileDialogRequest &request) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &prompt,
                                        const QString &initialFolder) override;
    int runModal(QDialog &dialog) override;
    void openUrl(const QUrl &url, QObject *context, std::function<void(int)> done) override;
};

// The name filters of a file dialog from a filter in the form "Label|pattern|...||". Patterns
// match either case of an extension; "*.*" matches every file.
QStringList nameFilters(const QString &filter);

}  // namespace docmint::ui
