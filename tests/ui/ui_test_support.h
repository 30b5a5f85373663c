// Helpers of the window tests: one application on the offscreen platform for the whole test
// program, dialogs that answer as the test says instead of waiting for a user, and waiting for a
// condition while the window thread goes on.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/view.h"
#include "ui/window_dialogs.h"

namespace docmint::test {

// The application, made on first use on the offscreen platform (kept for the whole program).
inline QApplication &application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "docmint-ui-test";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the window thread's events until `done` holds or `limit` has passed; whether it holds.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 120000) {
    return QTest::qWaitFor(done, limitMs);
}

// Dialogs that record what the window asked and answer from the test's script.
class ScriptedDialogs : public ui::WindowDialogs {
public:
    // Message boxes shown, in order; the answer of a Yes/No/Cancel question.
    std::vector<Message> messages;
    QThread *messageThread = nullptr;  // the thread the last message box was shown on
    Answer questionAnswer = Answer::Cancel;
    // Open dialog, save dialog and folder browser: what they were asked and what they give.
    std::vector<ui::FileDialogRequest> openRequests, saveRequests;
    QStringList filesToOpen;
    std::optional<QString> savePath;
    std::vector<std::pair<QString, QString>> folderRequests;  // prompt, initial folder
    std::optional<QString> folder;
    // Modal dialogs run: their captions. `onModal` may act on the dialog before it "closes".
    std::vector<QString> modalDialogs;
    std::function<int(QDialog &)> onModal;
    // Links and files opened, and the result every opening reports.
    std::vector<QUrl> opened;
    int openResult = ui::kOpenSucceeded;

    Answer showMessage(QWidget *, const Message &message) override {
        messages.push_back(message);
        messageThread = QThread::currentThread();
        return message.buttons == Buttons::YesNoCancel ? questionAnswer : Answer::Ok;
    }
    QStringList chooseFilesToOpen(QWidget *, const ui::FileDialogRequest &request) override {
        openRequests.push_back(request);
        return filesToOpen;
    }
    std::optional<QString> chooseSavePath(QWidget *,
                                          const ui::FileDialogRequest &request) override {
        saveRequests.push_back(request);
        return savePath;
    }
    std::optional<QString> chooseFolder(QWidget *, const QString &prompt,
                                        const QString &initialFolder) override {
        folderRequests.emplace_back(prompt, initialFolder);
        return folder;
    }
    int runModal(QDialog &dialog) override {
        modalDialogs.push_back(dialog.windowTitle());
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    void openUrl(const QUrl &url, QObject *, std::function<void(int)> done) override {
        opened.push_back(url);
        done(openResult);
    }

    // How many messages with exactly this text were shown.
    int count(const std::string &text) const {
        int n = 0;
        for (const Message &message : messages) n += message.text == text;
        return n;
    }
    // Whether a message starting with `prefix` was shown.
    bool shownStartingWith(const std::string &prefix) const {
        for (const Message &message : messages)
            if (message.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

}  // namespace docmint::test
