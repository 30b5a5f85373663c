#include "ui/desktop_open.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "ui/window_dialogs.h"

extern char **environ;

namespace docmint::ui {

namespace {

// xdg-open's exit statuses that tell more than "failed".
constexpr int kOpenerDone = 0;
constexpr int kOpenerFileMissing = 2;

// Watches one opener process until it ends; lives under the application object, so that it
// outlasts the dialog that asked and reaps the process when it ends.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, int pidfd, QObject *context, std::function<void(int)> done)
        : QObject(QCoreApplication::instance()),
          pid(pid),
          pidfd(pidfd),
          context(context),
          done(std::move(done)),
          notifier(pidfd, QSocketNotifier::Read, this) {
        connect(&notifier, &QSocketNotifier::activated, this, &OpenerWatch::ended);
        QTimer::singleShot(kHandlerSettleTime, this, [this] { report(kOpenSucceeded); });
    }
    ~OpenerWatch() override { ::close(pidfd); }

private:
    void ended() {
        notifier.setEnabled(false);
        int status = 0;
        const bool reaped = ::waitpid(pid, &status, WNOHANG) == pid;
        const int code = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        report(code == kOpenerDone          ? kOpenSucceeded
               : code == kOpenerFileMissing ? kFileNotFound
                                            : kNoAssociation);
        deleteLater();
    }

    void report(int result) {
        if (reported) return;
        reported = true;
        if (context) done(result);
    }

    pid_t pid;
    int pidfd;
    QPointer<QObject> context;
    std::function<void(int)> done;
    QSocketNotifier notifier;
    bool reported = false;
};

void reportLater(QObject *context, std::function<void(int)> done, int result) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

}  // namespace

void openWithDesktop(const QUrl &url, QObject *context, std::function<void(int)> done,
                     const char *program) {
    QByteArray argument;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (!QFileInfo::exists(path)) return reportLater(context, std::move(done), kFileNotFound);
        // Absolute, so that the opener never reads a name such as "https:x.doc" as a web address
        // or "-x.doc" as an option of its own.
        argument = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    } else {
        argument = url.toString(QUrl::FullyEncoded).toUtf8();
    }

    // The target is one argument of the opener, never part of a command line a shell reads.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The opener and the program it starts run as programs started from the desktop do: with no
    // signal blocked (the converter blocks those its cleanup takes) and every signal's action the
    // default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *argv[] = {const_cast<char *>(program), argument.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return reportLater(context, std::move(done), kNoAssociation);

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A kernel without process descriptors: the opener has started, which is all that can
        // be known without waiting; a thread of its own reaps it.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return reportLater(context, std::move(done), kOpenSucceeded);
    }
    new OpenerWatch(pid, pidfd, context, std::move(done));
}

}  // namespace docmint::ui
